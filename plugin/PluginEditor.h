#pragma once

#include "PluginProcessor.h"
#include "editeur/Dessin.h"

#include "belvane/theme/Suivi.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's window: a painted metal panel with four knobs, the Delta switch, the Auto button,
// the meters screen and the ghost-peak screen. Everything here runs on the message thread; the
// engine's meters are read by atomic exchange, the parameters through attachments.
class OstralEditor final : public juce::AudioProcessorEditor,
                           private juce::Timer
{
public:
    class Bouton;
    class BoutonAuto;
    class BoutonDelta;
    class AfficheurSonie;

    // The animated state of one bar gauge.
    struct Jauge
    {
        float niveau = -60.0f;   // dB shown: jumps up at once, falls at a fixed rate
        float crete = -60.0f;    // dB held, the readout above the bar
        float depuis = 0.0f;     // s since `crete` was last raised

        // One step of a level gauge (IN, OUT) towards the new level L in dB, or of a reduction
        // gauge (CLIP, LIMIT) towards the new reduction L in dB.
        void suivreNiveau (float l, float dt) noexcept;
        void suivreReduction (float l, float dt) noexcept;

    private:
        void tenir (float l, float dt) noexcept;
    };

    explicit OstralEditor (OstralProcessor&);
    ~OstralEditor() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void appliquerTheme (bool sombre);

    // Advances the four gauges by one step of `secondes` (clamped by the caller).
    void avancer (double secondes);

    // The animation step between two readings of the clock, in seconds: a stall counts for
    // 0.2 s at most, a clock that went back for nothing.
    static double pasEntre (double avantMs, double maintenantMs) noexcept;

    // The status line's text, from what it shows.
    static juce::String texteStatut (bool delta, float clip, float limit, int exposant, int latence, double frequence);

    // The screens' readouts: a held level («+1,2», "—" at −59 dB and below), a held reduction
    // («−2,3», "0" below 0.05 dB), the overshoot line («sur 2 dépassements du plafond»).
    static juce::String texteNiveau (float crete);
    static juce::String texteReduction (float crete);
    static juce::String texteDepassements (int nombre);

    // The two screens' regions, for the timer's repaints and for tests.
    juce::Rectangle<int> zoneDesMesures() const noexcept { return zoneMesures; }
    juce::Rectangle<int> zoneDesPics() const noexcept { return zonePics; }

    // The knobs in creation order.
    Bouton& bouton (int i) const noexcept;
    BoutonDelta& delta() const noexcept { return *boutonDelta; }
    BoutonAuto& autoBouton() const noexcept { return *boutonAuto; }
    AfficheurSonie& sonie() const noexcept { return *afficheurSonie; }

    // The tests read the gauges' state, which nothing else needs.
    friend struct InterieurDeLEditeur;

private:
    void timerCallback() override;
    void pasDAnimation();
    void peindreFond (juce::Graphics&);
    void dessinerFond (juce::Graphics&) const;
    void peindrePanneau (juce::Graphics&) const;
    void peindreGrain (juce::Graphics&) const;
    void peindreRails (juce::Graphics&) const;
    void peindreImpression (juce::Graphics&) const;
    void peindreVis (juce::Graphics&, float cx, float cy) const;
    void dessinerMesures (juce::Graphics&, juce::Rectangle<float> m) const;
    void dessinerJauge (juce::Graphics&, juce::Rectangle<float> z, float x, const Jauge&, bool reduction,
                        juce::Colour couleur, const char* nom, float plafond, float haut) const;
    void dessinerPics (juce::Graphics&, juce::Rectangle<float> g) const;
    void peindreStatut (juce::Graphics&) const;

    OstralProcessor& processeur;
    std::unique_ptr<Bouton> boutonEntree, boutonPlafond, boutonCaractere, boutonDouceur;
    std::unique_ptr<BoutonDelta> boutonDelta;
    std::unique_ptr<BoutonAuto> boutonAuto;
    std::unique_ptr<AfficheurSonie> afficheurSonie;
    juce::String messageAuto;
    juce::LookAndFeel_V4 lafBulles;
    juce::TooltipWindow bulles { this, 500 };
    double derniereHeure = 0.0;
    Jauge jaugeIn, jaugeOut, jaugeClip, jaugeLimit;
    juce::Rectangle<int> zoneEntete, zonePanneau, zoneMesures, zonePics, zoneStatut, zoneMessage;
    belvane::theme::Suivi suivi;
    int tempsTheme = 0;

    // The background, the header and the panel change only with the palette and the size: drawn
    // once into an image at the screen's pixel scale, then copied at every paint. Emptied by a
    // new size; redrawn for another palette or scale.
    juce::Image fondEnCache;
    float echelleDuFond = 0.0f;
    const Palette* paletteDuFond = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstralEditor)
};
