#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace rendu
{

// Integer output: every sample brought to the file's depth once, last, after the processor. The
// rounding error of a plain rounding follows the music (distortion at low levels); a dither of
// triangular density (TPDF, two uniform draws of one step each) makes it a steady noise instead,
// and the shaped one pushes that noise towards the top of the band, where the ear is less keen
// (error feedback through the 3-tap filter of Wannamaker's F-weighting, designed for 44.1 kHz and
// close at 48). The samples are first lowered by what the dither may add at most, twice over for
// what lies between them, so that the written true peak stays under the ceiling. Digital silence
// stays silence: a channel's run of exact zeros is written as zeros once it has lasted
// `silenceMin` samples (from the start of the file, at once), unless asked otherwise.
//
// [one worker thread]
class Tramage
{
public:
    enum class Genre { aucun, tpdf, forme };

    // `plafond`: the ceiling the input respects, linear; `tramerSilences`: dither digital silence too.
    Tramage (int bits, Genre genre, int canaux, double plafond, bool tramerSilences = false);

    // About a millisecond: shorter runs of zeros are the waveform's own, dithered with the rest.
    static constexpr int silenceMin = 64;

    // Channels 0 … canaux − 1 of `bloc`, samples premier … premier + n − 1, into `ecrits` (n per
    // channel): the step k as the float k / 2^(bits − 1), which it is exactly.
    void quantifier (const juce::AudioBuffer<float>& bloc, int premier, int n, juce::AudioBuffer<float>& ecrits);

    // The most the dither and the rounding add to a sample, in steps.
    double ajoutMax() const noexcept;

private:
    static constexpr std::array<double, 3> filtre { 1.623, -0.982, 0.109 };

    int bits;
    Genre genre;
    bool tramerSilences;
    double echelle;                                // steps per unit
    double reduction = 1.0;                        // the gain that makes room for the dither
    std::vector<std::array<double, 3>> erreurs;    // per channel, the last errors, newest first
    std::vector<int> zeros;                        // per channel, the exact zeros in a row so far (to silenceMin)
    // xorshift64*, one per channel: the same file twice is the same file, however the output
    // comes in blocks.
    std::vector<uint64_t> hasards;

    static double uniforme (uint64_t& hasard) noexcept;   // in [−0.5, 0.5)
};

} // namespace rendu
