#pragma once

#include "Reechantillonneur.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace belvane
{

// Integrated loudness of one or two channels, offline, after ITU-R BS.1770: the audio is brought
// to 48 kHz times a power of two, K-weighted by two biquads, cut into 400 ms blocks every
// 100 ms, and gated at -70 LUFS and at a relative gate the caller chooses.
//
// Prepared, fed and read on one (worker) thread; never on the audio thread.
class Analyseur
{
public:
    // A rate of 0 or less counts as 48000; the channel count is limited to 1 or 2.
    void preparer (double frequence, int canaux);

    // Feeds n samples; canal1 may be null (then channel 0 stands for both in a two-channel
    // analyser). The second channel may be weighted on a helper thread that ends before this
    // returns. The result is the same however the input is cut between calls.
    void ajouter (const float* canal0, const float* canal1, int n);

    // When set (before `preparer`), receives the mean square over the channels of every 10 ms
    // slice of weighted audio, in order, on the thread that calls `ajouter`: the finer steps
    // a loudness report reads momentary and short-term values from.
    std::function<void (double carreMoyen)> surTranche;
    double dureeTranche() const noexcept { return (double) T / r; }   // seconds

    // Mean squares of every 400 ms block, in order.
    const std::vector<double>& blocs() const noexcept { return listeBlocs; }

    double frequenceAnalyse() const noexcept { return r; }
    bool reechantillonne() const noexcept { return reechantillonnage; }
    int canauxAnalyses() const noexcept { return canaux; }

    // The gated loudness (LUFS) of a list of block mean squares, for a relative gate in LU;
    // -inf when no block passes the absolute gate of -70 LUFS.
    static double gating (const std::vector<double>& blocs, double porteRelative);

    // The mean of the mean squares whose loudness is above the absolute gate of -70 LUFS;
    // nothing when none is.
    static std::optional<double> moyenneAuDessusDuSeuil (const std::vector<double>& carresMoyens);

    // Loudness of a mean square, in LUFS.
    static double lufs (double carreMoyen) noexcept;

    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        // One step, direct form I, in double.
        double filtrer (double x) noexcept
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // The two stages of K-weighting at this rate: ITU-R BS.1770's coefficients at 48 kHz, the
    // same filters by the bilinear transform elsewhere.
    static void ponderationK (double frequence, Biquad& etage1, Biquad& etage2);

    const Biquad& etage (int canal, int numero) const noexcept { return filtres[canal][numero]; }
    const Reechantillonneur& reechantillonneur (int canal) const noexcept { return reechantillonneurs[canal]; }

private:
    double frequenceEntree = 48000.0;
    bool reechantillonnage = false;
    Reechantillonneur reechantillonneurs[2];
    std::vector<float> reechantillonnes[2];

    double r = 48000.0;     // analysis rate
    int canaux = 1;
    Biquad filtres[2][2];   // per channel: high shelf, then high-pass
    int64_t B = 0, H = 0, R = 0;   // block length, hop and ring length, samples at r
    std::vector<float> anneaux[2];  // K-weighted samples, the last R
    int64_t ecriture = 0;            // shared write index in the rings
    std::vector<double> listeBlocs;
    int64_t avantBloc = 0;           // samples until the next block ends: B first, then H
    int64_t T = 0;                   // slice length, samples at r
    int64_t avantTranche = 0;        // samples until the next slice ends

    int morceauMax = 1;              // input samples per piece

    // Resamples and K-weights n input samples of channel c into its ring from `ecriture` on;
    // returns how many it wrote.
    int ponderer (int c, const float* entree, int n);

    // preparer's first step: `r` and the resamplers.
    void choisirFrequenceDAnalyse();

    // Moves the write index on by n weighted samples, taking the blocks that end on the way.
    void avancer (int n);

    // The mean square over both channels of the `longueur` samples that end at `ecriture`.
    double carreMoyen (int64_t longueur) const noexcept;
};

} // namespace belvane
