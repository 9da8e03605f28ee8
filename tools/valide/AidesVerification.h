#pragma once

#include "ostral/Parametres.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// What the validator's checks share: driving an instance, reading its parameters, making and
// judging audio, what Ostral's latency must be.
// [message thread] but FilAudio's own thread.
namespace aides
{

// The five parameters by the names a host shows.
inline const char* const nomsOstral[] = { ostral::parametres::tous[0].nom, ostral::parametres::tous[1].nom,
                                          ostral::parametres::tous[2].nom, ostral::parametres::tous[3].nom,
                                          ostral::parametres::tous[4].nom };

// Releases, prepares, and lets the plug-in settle (see appliquer).
void preparer (juce::AudioPluginInstance&, double frequence, int taille);

// Lets the plug-in and its wrapper settle: asynchronous host notifications (a VST3 latency
// change) are delivered, and parameter changes an LV2 plug-in receives as messages are applied
// by processing one short silent block.
void appliquer (juce::AudioPluginInstance& p);

juce::AudioProcessorParameter* parametreNomme (juce::AudioPluginInstance& p, const juce::String& nom);
float valeurTexte (juce::AudioProcessorParameter& p, float normalisee);
std::vector<float> valeursNormalisees (juce::AudioPluginInstance& p);
int canaux (juce::AudioPluginInstance& p);

// Loud noise with a short fade-in, the same in every run.
void remplirBruit (juce::AudioBuffer<float>& b, int canauxAudio, float niveau, uint32_t graine);

// Runs the audio through the plug-in in blocks of `taille`, in place; `avant` runs before each
// block with its first sample index.
void traiter (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& audio, int taille,
              const std::function<void (int)>& avant = {});

// No NaN, infinity or subnormal in the output; what was found otherwise.
juce::String sainement (const juce::AudioBuffer<float>& audio);

// True peak from sample `debut` on, dBTP, by the independent reference meter.
double cretePointe (const juce::AudioBuffer<float>& audio, int debut);

// Ostral's latency at a rate.
int latenceAttendue (double frequence);

// Processes loud noise on a thread of its own, as a host's audio thread, until destroyed;
// remembers whether any output was not finite.
class FilAudio
{
public:
    FilAudio (juce::AudioPluginInstance& p, int taille);
    ~FilAudio() { arreter(); }

    juce::String arreter();

    // Heap allocations and frees inside processBlock so far.
    size_t allocationsVues() const { return allocations.load(); }

private:
    std::atomic<bool> arret { false }, nonFini { false };
    std::atomic<size_t> allocations { 0 };
    std::thread fil;
};

} // namespace aides
