#pragma once

// The engine's 129-tap dot products, computed for runs of consecutive samples at once.
// Every sum still runs tap by tap from tap 0 in single precision, exactly like the plain
// sequential definition, so the results are the same to the bit; only the order in which the
// independent sums progress changes, which lets them share vector registers.
namespace ostral::produits
{
    constexpr int taps = 129;
    constexpr int bloc = 8;   // samples per vector

    // y[i] = sum over j of ligne[j] * x[i - j], for i = 0 .. m - 1.
    // x is read from x[-128] to x[m + 31]; y is written up to y[m + 31].
    void uneLigne (const float* ligne, const float* x, float* y, int m) noexcept;

    // The same for eight rows given transposed (coefs[8 j + q] is tap j of row q):
    // y[q * pas + i] for q = 0 .. 7. x is read up to x[m + 15]; y is written up to y[q * pas + m + 15].
    void huitLignes (const float* coefs, const float* x, float* y, int pas, int m) noexcept;
}
