#pragma once

#include "CretePointe.h"
#include "Etage.h"
#include "Rapport.h"
#include "SortieMesuree.h"
#include "Source.h"

#include "belvane/autoreglage/Mesure.h"
#include "ostral/Reglages.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace rendu
{

// A render, as a chain of stages over one stream (Etage): the input read ahead on another thread;
// its true peak measured; the plug-in's processor in host blocks of `tailleBloc` samples, the
// latency taken out (output sample k lines up with input sample k, both of the same length),
// after an optional plain lowering (`abaissementDb`, 0 or less, as a fader would: the Input knob
// stops at 0 dB, a mix louder than its target needs less); the output handed on to another
// thread; its two ends held under the ceiling (Bords, but with Delta); then `sortie`, the
// caller's end of the chain (dither, measures, file), on that thread. Memory does not grow with
// the length. The report's output peak is `sortie`'s to measure (SortieMesuree: `ecrit`).
Rapport rendre (const Source& entree, const ostral::Reglages& reglages, Etage& sortie,
                const std::function<void (double)>& progression = {}, int tailleBloc = 1024,
                double abaissementDb = 0.0);

// A render's report about what was written: the true peak of the samples themselves.
inline Rapport ecrit (Rapport rapport, const SonieEcrite& sonie)
{
    rapport.creteSortie = sonie.crete;
    return rapport;
}

// The same into a function, the output's true peak in the report.
Rapport rendre (const Source& entree, const ostral::Reglages& reglages, const Ecriture& ecrire,
                const std::function<void (double)>& progression = {}, int tailleBloc = 1024,
                double abaissementDb = 0.0);

// The same into a buffer, for inputs that fit in memory.
Rapport rendre (const juce::AudioBuffer<float>& entree, double frequence, const ostral::Reglages& reglages,
                juce::AudioBuffer<float>& sortie, const std::function<void (double)>& progression = {});

// Where the offline Auto listens: the start, in samples, of the `secondes`-long window of highest
// integrated loudness (BS.1770, gated), searched every half second. 0 for a shorter file or one
// where nothing passes the gates.
int64_t partieLaPlusForte (const Source& audio, double secondes = 6.0);

// The integrated loudness of the whole source, as the Auto decision measures it.
belvane::autoreglage::Mesure mesurer (const Source& audio);

// True peak of a whole buffer, in dBTP (−inf for silence).
double cretePointe (const juce::AudioBuffer<float>& audio);

// Loud, dense demo material: drums, bass and chords with bright transients.
juce::AudioBuffer<float> sonDeDemo (double frequence, double secondes = 8.0);

} // namespace rendu
