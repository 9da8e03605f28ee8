/*
 * Wraps each format's lireBrut: frames are decoded into a buffer with all the file's channels,
 * then those the caller has room for are copied, with unusable samples silenced.
 */
#include "LectureAudio.h"

#include <algorithm>
#include <cmath>

namespace rendu
{

int LectureAudio::lire (juce::AudioBuffer<float>& bloc, int premier, int64_t debut, int n)
{
    if (n <= 0 || canauxLus <= 0 || debut < 0)
        return 0;

    tampon.setSize (canauxLus, n, false, false, true);
    const int lus = std::clamp (lireBrut (tampon.getArrayOfWritePointers(), debut, n), 0, n);

    for (int c = 0; c < std::min (canauxLus, bloc.getNumChannels()); ++c)
    {
        auto* d = bloc.getWritePointer (c, premier);
        const auto* s = tampon.getReadPointer (c);

        for (int k = 0; k < lus; ++k)
        {
            const bool mesurable = std::abs (s[k]) <= echantillonMax;   // false for NaN too
            // Counts only channels copied out, and counts again when a span is read twice.
            nonFinisVus += mesurable ? 0 : 1;
            d[k] = mesurable ? s[k] : 0.0f;
        }
    }

    return lus;
}

} // namespace rendu
