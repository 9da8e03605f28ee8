#pragma once

#include <vector>

// An independent true-peak meter for the tests and the benchmarks: 16× interpolation with a long
// Kaiser-windowed sinc (64 samples either side, full band), sharing nothing with the engine's own
// estimator.
class CreteReference
{
public:
    CreteReference();

    // Largest interpolated magnitude over samples debut .. fin - 1 of `x` (linear).
    float mesurer (const std::vector<float>& x, int debut, int fin) const;

    // The same over the whole of `x` as a player reconstructs it: with silence before and after
    // it, where a signal cut loud rings.
    float mesurerEntoure (const float* x, int n) const;

    static constexpr int facteur = 16;
    static constexpr int demiLargeur = 64;

private:
    std::vector<float> coefficients;   // facteur rows of 2 × demiLargeur taps
};
