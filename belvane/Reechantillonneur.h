#pragma once

#include <cstdint>
#include <vector>

namespace belvane
{

// Converts one channel by a rational factor L/M with a Kaiser-windowed polyphase sinc of 64 taps
// per phase. Output n is the band-limited input at time n·M/L, produced once 32 input samples
// beyond that time have arrived; there is no delay and no flush.
//
// Offline only: prepared, fed, read, on one thread.
class Reechantillonneur
{
public:
    // L and M at least 1, reduced, at most 1024 each.
    void preparer (int haut, int bas);

    // Consumes n input samples and appends every output that became computable.
    void traiter (const float* entree, int n, std::vector<float>& sortie);

    // Coefficient k of phase j at [j · 64 + k], the oldest sample's first.
    const std::vector<float>& coefficientsDesPhases() const noexcept { return coefficients; }

    int facteurHaut() const noexcept { return L; }
    int facteurBas() const noexcept { return M; }

    static constexpr int tapsParPhase = 64;

private:
    int L = 1, M = 1;
    std::vector<float> coefficients;   // L phases of 64 taps, phase-major, oldest sample first
    std::vector<double> coefficientsDoubles;   // the same values, widened once
    std::vector<double> coefficientsParLot;    // the same for four outputs from each n mod L
    std::vector<float> historique;     // every sample twice, so the last 64 are contiguous
    int position = 0;                  // write position in the first half of historique
    int64_t consommes = 0;             // input samples written so far
    int64_t produits = 0;              // output samples produced so far

    // Work space of one call: the input widened after the last 63 samples of the history, and
    // for each output the input it waits for and its phase.
    std::vector<double> lineaire;
    std::vector<int> finFenetre, phases;

    // The outputs of one call, from its windows and phases, vector lanes where the windows'
    // steps allow.
    void sommer (int nombre, int64_t premiereSortie, float* sortie) const noexcept;
};

} // namespace belvane
