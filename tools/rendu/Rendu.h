#pragma once

#include "CretePointe.h"
#include "belvane/autoreglage/Mesure.h"
#include "ostral/Reglages.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <functional>
#include <memory>

class OstralProcessor;

namespace rendu
{

// What a render did, as the report prints it.
struct Rapport
{
    double frequence = 0.0;
    int canaux = 0;
    int64_t echantillons = 0;   // processed: the input's real length
    int latence = 0;
    double creteEntree = 0.0;   // true peak of the input, dBTP
    double creteSortie = 0.0;   // true peak of the output, dBTP
    float clipMax = 0.0f;       // largest clipper reduction, dB
    float limitMax = 0.0f;      // largest limiter reduction, dB
    double picEntree = 0.0;     // largest oversampled peak into the clipper, after the gains, dB
    double ecrasement = 0.0;    // dB removed at most, as Auto counts it (see `ecrasementDuBloc`)
    int depassements = 0;       // ceiling overshoot events
    int picsFantomes = 0;       // of those, between samples only
};

// The input of a streaming render: its shape, and a reader that fills channels 0 … canaux − 1
// of `bloc` with n samples taken from position `debut` of the input and says how many it gave.
// `echantillons` is the length the input claims; a damaged one may end sooner, where a read
// gives fewer than asked, and everything stops there.
struct Source
{
    double frequence = 48000.0;
    int canaux = 2;
    int64_t echantillons = 0;
    std::function<int (juce::AudioBuffer<float>& bloc, int64_t debut, int n)> lire;
};

// Reads the whole source in pieces, the next one decoded on another thread while `traiter` has
// this one (channels 0 … canaux − 1, n samples); stops where the source ends and says how many
// samples there were.
int64_t parcourir (const Source& audio, const std::function<void (const juce::AudioBuffer<float>& piece, int n)>& traiter);

// The plug-in's processor as the offline tools run it: no companion link, the source's channel
// layout, the given settings (or the defaults), prepared for host blocks of `tailleBloc`.
std::unique_ptr<OstralProcessor> processeurHorsLigne (double frequence, int canaux, int tailleBloc,
                                                      const ostral::Reglages& reglages = {});

// A buffer in memory as a source.
Source depuisTampon (const juce::AudioBuffer<float>& tampon, double frequence);

// Receives the output in order, block by block: samples premier … premier + n − 1 of each
// channel of `bloc`.
using Ecriture = std::function<void (const juce::AudioBuffer<float>& bloc, int premier, int n)>;

// Runs the source (one or two channels) through the plug-in's processor with the given settings,
// in host blocks of `tailleBloc` samples, and hands the output on with the latency removed:
// output sample k lines up with input sample k, and both have the same length. Memory does not
// grow with the length. `abaissementDb` (0 or less) lowers the input before the processor, as a
// fader would: the Input knob stops at 0 dB, a mix louder than its target needs less.
Rapport rendre (const Source& entree, const ostral::Reglages& reglages, const Ecriture& ecrire,
                const std::function<void (double)>& progression = {}, int tailleBloc = 1024,
                double abaissementDb = 0.0);

// What a block removed, as Auto counts it: the clipper's reduction of the block plus the deeper
// of the limiter's reductions of it and of the next (the limiter acts ahead of its peaks), dB.
inline double ecrasementDuBloc (float clip, float limit, float limitSuivant) noexcept
{
    return (double) clip + (double) std::max (limit, limitSuivant);
}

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
