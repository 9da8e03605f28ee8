/*
 * Drives a hosted JUCE plug-in from test code and measures what comes out. A run starts with
 * preparer, which sets rate and block size and pushes one silent block through; noise is then
 * generated, processed in place block by block, and judged for finite values or peak level.
 * FilAudio does the processing on its own thread instead, gathering allocation counts and a
 * non-finite flag until it is stopped. The expected latency is computed apart from the plug-in, so
 * the two can be compared.
 */
#include "AidesVerification.h"

#include "CompteurAllocations.h"
#include "CreteReference.h"

#include <algorithm>
#include <cmath>

namespace aides
{

void appliquer (juce::AudioPluginInstance& p)
{
    // Never more than the plug-in was prepared for: a VST3 plug-in may rely on it.
    const int taille = std::max (1, std::min (32, p.getBlockSize()));
    juce::AudioBuffer<float> silence (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), taille);
    silence.clear();
    juce::MidiBuffer midi;
    p.processBlock (silence, midi);
    // Dispatches pending messages for 20 ms, so this must be called on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

juce::AudioProcessorParameter* parametreNomme (juce::AudioPluginInstance& p, const juce::String& nom)
{
    // The first match wins; names are compared after getName's limit of 100 characters.
    for (auto* param : p.getParameters())
        if (param->getName (100) == nom)
            return param;

    return nullptr;
}

float valeurTexte (juce::AudioProcessorParameter& p, float normalisee)
{
    // Parses the leading number of the displayed text, so "12.5 dB" gives 12.5 and text without a
    // number gives 0.
    return p.getText (normalisee, 64).getFloatValue();
}

std::vector<float> valeursNormalisees (juce::AudioPluginInstance& p)
{
    std::vector<float> v;
    // A name the plug-in lacks is skipped, so the result can be shorter than nomsOstral and later
    // values move up.
    for (auto* nom : nomsOstral)
        if (auto* param = parametreNomme (p, nom))
            v.push_back (param->getValue());
    return v;
}

int canaux (juce::AudioPluginInstance& p)
{
    return std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
}

void remplirBruit (juce::AudioBuffer<float>& b, int canauxAudio, float niveau, uint32_t graine)
{
    b.clear();
    for (int c = 0; c < canauxAudio; ++c)
        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            // The generator carries on from one channel to the next, so channels differ, while the
            // same seed repeats the same signal.
            graine = graine * 1664525u + 1013904223u;
            // The top 24 bits map to -1 up to just under 1, and a 256-sample ramp fades each
            // channel in: sample 64 is scaled by 0.25.
            b.setSample (c, k, niveau * std::min (1.0f, (float) k / 256.0f) * ((float) (graine >> 8) / 8388608.0f - 1.0f));
        }
}

void traiter (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& audio, int taille, const std::function<void (int)>& avant)
{
    juce::AudioBuffer<float> bloc (audio.getNumChannels(), taille);
    juce::MidiBuffer midi;

    for (int debut = 0; debut < audio.getNumSamples(); debut += taille)
    {
        // The last block may be shorter: 1000 samples at 512 give 512, then 488. A taille of zero
        // would never advance.
        const int n = std::min (taille, audio.getNumSamples() - debut);
        if (avant)
            avant (debut);
        // The final true keeps the existing allocation when the block shrinks.
        bloc.setSize (audio.getNumChannels(), n, false, false, true);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            bloc.copyFrom (c, 0, audio, c, debut, n);
        p.processBlock (bloc, midi);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.copyFrom (c, debut, bloc, c, 0, n);
    }
}

// An empty string means no fault was found. Channels are scanned in turn, so the reported sample
// need not be the earliest in time.
juce::String sainement (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int k = 0; k < audio.getNumSamples(); ++k)
        {
            const float v = audio.getSample (c, k);
            if (! std::isfinite (v))
                return "non-finite output at sample " + juce::String (k);
            if (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL)
                return "subnormal output at sample " + juce::String (k);
        }
    return {};
}

double cretePointe (const juce::AudioBuffer<float>& audio, int debut)
{
    static const CreteReference mesure;
    float pic = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const std::vector<float> canal (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples());
        pic = std::max (pic, mesure.mesurer (canal, debut, (int) canal.size()));
    }
    // The floor keeps log10 away from zero; silence reads -240 dB.
    return 20.0 * std::log10 (std::max (pic, 1.0e-12f));
}

// The thread starts during construction and holds p by reference, so p must outlive it.
FilAudio::FilAudio (juce::AudioPluginInstance& p, int taille)
    : fil ([this, &p, taille]
      {
          juce::AudioBuffer<float> b (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), taille);
          juce::MidiBuffer midi;
          uint32_t graine = 1;

          while (! arret)
          {
              remplirBruit (b, 2, 1.0f, graine++);
              {
                  // Scoped to processBlock alone, so generating the noise is not counted.
                  const SurveillanceAllocations surveillance;
                  p.processBlock (b, midi);
                  allocations += surveillance.allocations() + surveillance.liberations();
              }
              for (int k = 0; k < taille; ++k)
                  if (! std::isfinite (b.getSample (0, k)))
                      nonFini = true;
          }
      })
{
}

juce::String FilAudio::arreter()
{
    arret = true;
    // Joining before nonFini is read lets the last block count; joinable makes a second call
    // harmless.
    if (fil.joinable())
        fil.join();
    return nonFini ? "non-finite output" : juce::String();
}

// Ostral's latency at a rate, written out here from the framework's oversampling figures and
// not taken from the engine, on purpose: a change of the engine's latency must show up as a
// failure here, not follow silently.
namespace
{
    struct LatenceAttendue
    {
        double jusqua;        // Hz: the highest rate of the row
        int surechantillonneur;   // whole samples of the oversampler's latency at that factor
    };

    // Rows must stay in ascending order, as the first that fits is taken; the huge last limit
    // ensures the search finds one.
    constexpr LatenceAttendue latences[] = {
        { 50000.0, 64 },    // ×8, three half-band stages: 64.25 samples
        { 100000.0, 59 },   // ×4, two: 59.5
        { 200000.0, 49 },   // ×2, one: 49
        { 1.0e12, 0 },      // none
    };

    constexpr int interpolateur = 129;   // the output interpolator's taps, its centre and the lookahead's delay past it
}

int latenceAttendue (double frequence)
{
    const auto& ligne = *std::find_if (std::begin (latences), std::end (latences),
                                       [frequence] (const LatenceAttendue& l) { return frequence <= l.jusqua; });

    // The lookahead: 1.5 ms, at least 8 samples.
    return ligne.surechantillonneur + std::max (8, (int) std::lround (0.0015 * frequence)) + interpolateur;
}

void preparer (juce::AudioPluginInstance& p, double frequence, int taille)
{
    p.releaseResources();
    // Must precede appliquer, which sizes its block from getBlockSize.
    p.setRateAndBufferSizeDetails (frequence, taille);
    p.prepareToPlay (frequence, taille);
    appliquer (p);
}

} // namespace aides
