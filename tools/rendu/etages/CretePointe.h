#pragma once

#include "Forme.h"

#include "belvane/MesureCrete.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace rendu
{

// True peak of a stream in dBTP, as every report of the renderer gives it: the samples and three
// points between each two (belvane::MesureCrete), overall, per channel, and where the highest is.
class CretePointe
{
public:
    explicit CretePointe (int canaux);

    // Samples premier … premier + n − 1 of each channel of `bloc`; blocks of any length, in order.
    void ajouter (const juce::AudioBuffer<float>& bloc, int premier, int n);

    // Lets the last samples' neighbourhoods through, then gives the peak (−inf for silence); once.
    double finir();

    // After finir: the peak of channel c in dBTP (−inf for silence), and where in the stream
    // the highest peak lies, in samples from its start (with its fraction).
    double canal (int c) const;
    double position() const noexcept { return mesure.position(); }

    // Before any sample: the peak of every span of `pas` samples is kept too; after finir, span
    // k's in dBTP (−inf for silence).
    void suivrePas (double pas) { mesure.suivrePas (pas); }
    std::vector<double> picsParPas() const;

private:
    int canaux;
    belvane::MesureCrete mesure;
};

} // namespace rendu
