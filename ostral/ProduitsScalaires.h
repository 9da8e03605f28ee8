#pragma once

#include <cstdint>

// The engine's 129-tap dot products, computed for runs of consecutive samples at once.
// Every sum still runs tap by tap from tap 0 in single precision, exactly like the plain
// sequential definition, so the results are the same to the bit; only the order in which the
// independent sums progress changes, which lets them share vector registers.
namespace ostral::produits
{
    constexpr int taps = 129;

    // y[i] = sum over j of ligne[j] * x[i - j], for i = 0 .. m - 1.
    // x is read from x[-128] to x[m + 63]; y is written up to y[m + 63].
    void uneLigne (const float* ligne, const float* x, float* y, int m) noexcept;

    // The same for eight rows given transposed (coefs[8 j + q] is tap j of row q):
    // y[q * pas + i] for q = 0 .. 7. x is read up to x[m + 15]; y is written up to y[q * pas + m + 15].
    void huitLignes (const float* coefs, const float* x, float* y, int pas, int m) noexcept;

    // For each sample i = 0 .. m - 1, the best of eight rows already computed (y[q * pas + i] as
    // huitLignes writes them): meilleur[i] = the largest |y|, phase[i] = its row, the first one
    // winning ties.
    void meilleureLigne (const float* y, int pas, float* meilleur, int32_t* phase, int m) noexcept;

    // The two neighbours of each sample's chosen row among eight others given transposed (coefs as
    // for huitLignes, followed by eight readable floats): apres[i] uses row phase[i] on x[i - j];
    // avant[i] uses row phase[i] - 1 on x[i - j], or row 7 on x[i - j - 1] when phase[i] is 0.
    // x is read from x[-129] to x[m + 31]; phase up to phase[m + 31]; apres and avant are
    // written up to index m + 31.
    void lignesVoisines (const float* coefs, const float* x, const int32_t* phase,
                         float* apres, float* avant, int m) noexcept;
}
