#include "PluginEditor.h"
#include "editeur/AfficheurSonie.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Painting the editor on the message thread, which the host shares with every other plug-in
// window. "tic" is what each 33 ms timer tick repaints at most (the two screens with their
// margins, the status line and the loudness band with ten minutes of history, with the meters
// moving); "fenetre" is the
// whole window after a theme change, its background drawn afresh. Software rendering into an image, as JUCE renders on
// Linux: the regions asked for since the last paint are painted in one pass, clipped to them.
namespace
{
    void peinture (benchmark::State& etat)
    {
        static const juce::ScopedJuceInitialiser_GUI juce;
        OstralProcessor p;
        p.setRateAndBufferSizeDetails (48000.0, 512);
        p.prepareToPlay (48000.0, 512);
        std::unique_ptr<OstralEditor> e (dynamic_cast<OstralEditor*> (p.createEditor()));

        // A full history in the loudness band: ten minutes of a level that rises and falls.
        juce::AudioBuffer<float> bloc (2, 4800);
        for (int k = 0; k < belvane::HistoriqueSonie::places; ++k)
        {
            const float niveau = 0.05f + 0.3f * (float) (0.5 + 0.5 * std::sin (k / 300.0));
            for (int i = 0; i < bloc.getNumSamples(); ++i)
                for (int c = 0; c < 2; ++c)
                    bloc.setSample (c, i, niveau * (float) std::sin (2.0 * M_PI * 440.0 * i / 48000.0));
            p.sonometre().ecrire (bloc.getArrayOfReadPointers(), 2, bloc.getNumSamples());
            p.sonometre().avancer();
        }
        e->sonie().suivre();
        juce::Image image (juce::Image::ARGB, e->getWidth(), e->getHeight(), true);
        const bool fenetre = etat.range (0) != 0;
        juce::RectangleList<int> regions;
        for (const auto& r : { e->zoneDesMesures().expanded (4), e->zoneDesPics().expanded (4),
                               juce::Rectangle<int> { 22, 432, e->getWidth() - 44, 20 }, e->sonie().getBounds() })
            regions.add (r);
        int tic = 0;

        for (auto _ : etat)
        {
            // Meters that move every tick, above and below the ceiling.
            const float phase = (float) (tic++ % 30) / 30.0f;
            p.moteur().picEntree = 0.5f + phase;
            p.moteur().picSortie = 0.4f + 0.5f * phase;
            p.moteur().clipDb = 6.0f * phase;
            p.moteur().limitDb = 3.0f * (1.0f - phase);
            e->avancer (0.033);

            juce::Graphics g (image);
            if (fenetre)
            {
                e->appliquerTheme (tic % 2 == 0);
                e->paintEntireComponent (g, false);
                continue;
            }

            g.reduceClipRegion (regions);
            e->paintEntireComponent (g, false);
        }
    }
}

BENCHMARK (peinture)->ArgName ("fenetre")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
