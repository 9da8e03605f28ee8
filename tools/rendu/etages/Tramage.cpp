/*
 * Brings float samples to integer steps, channel by channel, with optional dither and error
 * feedback. The constructor fixes the gain that leaves room for the dither, and quantifier applies
 * it. Past errors, runs of zeros and random states persist between calls, so the result does not
 * depend on how the stream is cut into blocks.
 */
#include "Tramage.h"

#include <algorithm>
#include <cmath>

namespace rendu
{

Tramage::Tramage (int b, Genre g, int canaux, double plafond, bool tramerSilences_)
    : bits (b), genre (g), tramerSilences (tramerSilences_), echelle (std::ldexp (1.0, b - 1)),
      erreurs ((size_t) canaux, { 0.0, 0.0, 0.0 }), zeros ((size_t) canaux, silenceMin)
{
    // The generator would stay at zero for ever from a zero state; an odd constant times c + 1
    // gives each channel a distinct, non-zero seed.
    for (int c = 0; c < canaux; ++c)
        hasards.push_back (0x9e3779b97f4a7c15ull * (uint64_t) (c + 1));

    // At 16 bits with TPDF and a ceiling of 1.0, the margin is 2 × 1.5 / 32768, a gain of about
    // 0.99991.
    if (plafond > 0.0)
        reduction = std::max (0.0, (plafond - 2.0 * ajoutMax() / echelle) / plafond);
}

double Tramage::ajoutMax() const noexcept
{
    // Rounding: half a step; TPDF: one more; shaped: the fed-back errors too.
    const double tpdf = genre == Genre::aucun ? 0.5 : 1.5;
    // The filter's absolute taps sum to 2.714, so the shaped kind adds at most 1.5 + 2.714 × 1.5 =
    // 5.571 steps.
    double somme = 0.0;
    for (double h : filtre)
        somme += std::abs (h);
    return genre == Genre::forme ? tpdf + somme * tpdf : tpdf;
}

double Tramage::uniforme (uint64_t& hasard) noexcept
{
    hasard ^= hasard >> 12;
    hasard ^= hasard << 25;
    hasard ^= hasard >> 27;
    return (double) ((hasard * 0x2545f4914f6cdd1dull) >> 11) * 0x1.0p-53 - 0.5;
}

void Tramage::quantifier (const juce::AudioBuffer<float>& bloc, int premier, int n, juce::AudioBuffer<float>& ecrits)
{
    const int canaux = (int) erreurs.size();
    const double haut = echelle - 1.0, bas = -echelle;
    ecrits.setSize (canaux, n, false, false, true);

    for (int c = 0; c < canaux; ++c)
    {
        const float* x = bloc.getReadPointer (c, premier);
        auto& e = erreurs[(size_t) c];
        auto& hasard = hasards[(size_t) c];
        auto& zerosDeSuite = zeros[(size_t) c];
        float* y = ecrits.getWritePointer (c);

        for (int i = 0; i < n; ++i)
        {
            if (! tramerSilences)
            {
                // The count stops at silenceMin, so it cannot overflow; the 64th zero in a row is
                // the first written as silence.
                zerosDeSuite = x[i] == 0.0f ? std::min (zerosDeSuite + 1, silenceMin) : 0;
                if (zerosDeSuite == silenceMin)
                {
                    // The draws are spent all the same: the music's dither does not depend on
                    // the silences before it.
                    if (genre != Genre::aucun)
                        uniforme (hasard), uniforme (hasard);
                    e = { 0.0, 0.0, 0.0 };
                    y[i] = 0.0f;
                    continue;
                }
            }

            double v = (double) x[i] * reduction * echelle;

            if (genre == Genre::forme)
                v -= filtre[0] * e[0] + filtre[1] * e[1] + filtre[2] * e[2];

            const double bruit = genre == Genre::aucun ? 0.0 : uniforme (hasard) + uniforme (hasard);
            const double q = std::clamp (std::round (v + bruit), bas, haut);

            // The error is taken after the clamp and includes the dither; both are fed back into
            // the next three samples.
            if (genre == Genre::forme)
                e = { q - v, e[0], e[1] };

            y[i] = (float) (q / echelle);
        }
    }
}

} // namespace rendu
