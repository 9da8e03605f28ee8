#pragma once

#include "Codec.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace rendu
{

// A written file through each codec, encoded and decoded in the process, `travaux` at a time
// (each codec reads the file itself, on a thread of its own). In the codecs' order. Throws
// ErreurCodec, or ErreurFichier when the file cannot be read.
std::vector<MesureCodec> mesurerCodecs (const juce::File& fichier, const std::vector<Codec>& codecs, int travaux);

// The same for audio in memory, as a file of that depth would hold it.
std::vector<MesureCodec> mesurerCodecs (const juce::AudioBuffer<float>& audio, double frequence, int bits, bool flottant,
                                        const std::vector<Codec>& codecs, int travaux);

// The worst of them against a ceiling: the codec whose decode peaks highest, and by how much it
// is over the ceiling (dB, negative when under); nothing without codecs.
struct PireCodec
{
    const MesureCodec* mesure = nullptr;
    double exces = -HUGE_VAL;
};
PireCodec pireCodec (const std::vector<MesureCodec>& mesures, double plafond);

} // namespace rendu
