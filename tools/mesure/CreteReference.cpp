/*
 * Measures the peak of a signal between its samples as well as on them, by interpolating `facteur`
 * points per sample with a windowed sinc. The constructor computes one set of weights per
 * fractional position; mesurer applies them to a range, and mesurerEntoure first surrounds the
 * signal with silence.
 */
#include "CreteReference.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Modified Bessel function of order zero by its power series, each term made from the last:
    // for x = 2 they are 1, 1, 0.25… It shapes the Kaiser window below.
    double i0 (double x)
    {
        double somme = 1.0, terme = 1.0;
        for (int k = 1; k < 200; ++k)
        {
            terme *= (x / (2.0 * k)) * (x / (2.0 * k));
            somme += terme;
            if (terme < 1.0e-17 * somme)
                break;
        }
        return somme;
    }
}

CreteReference::CreteReference()
{
    constexpr double beta = 12.0;
    const double pi = std::acos (-1.0);
    const int taps = 2 * demiLargeur;
    coefficients.resize ((size_t) (facteur * taps));

    for (int r = 0; r < facteur; ++r)
        for (int m = 0; m < taps; ++m)
        {
            // Tap m weighs sample n + m - (demiLargeur - 1) for the point n + r / facteur.
            const double t = (double) r / facteur - (m - (demiLargeur - 1));
            // At t = 0 the quotient would be 0 / 0; its limit is 1.
            const double sinc = std::abs (t) < 1.0e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
            const double u = t / demiLargeur;
            const double fenetre = std::abs (u) >= 1.0 ? 0.0 : i0 (beta * std::sqrt (1.0 - u * u)) / i0 (beta);
            coefficients[(size_t) (r * taps + m)] = (float) (sinc * fenetre);
        }
}

float CreteReference::mesurer (const std::vector<float>& x, int debut, int fin) const
{
    const int taps = 2 * demiLargeur;
    // Keeps every tap inside x: with demiLargeur 4 and 100 samples, n runs from 3 to 95 at most.
    // Nearer the ends, only the samples themselves count.
    const int n0 = std::max (debut, demiLargeur - 1);
    const int n1 = std::min (fin, (int) x.size() - demiLargeur);
    float pic = 0.0f;

    for (int n = debut; n < fin; ++n)
        pic = std::max (pic, std::abs (x[(size_t) n]));

    if (n1 <= n0)
        return pic;

    std::vector<double> acc ((size_t) (n1 - n0));

    // Position 0 is skipped: it gives back the samples, already measured above.
    for (int r = 1; r < facteur; ++r)
    {
        std::fill (acc.begin(), acc.end(), 0.0);
        const float* c = coefficients.data() + r * taps;

        for (int m = 0; m < taps; ++m)
        {
            const double cm = c[m];
            const float* xm = x.data() + n0 + m - (demiLargeur - 1);

            for (int i = 0; i < n1 - n0; ++i)
                acc[(size_t) i] += cm * xm[i];
        }

        for (double v : acc)
            pic = std::max (pic, (float) std::abs (v));
    }

    return pic;
}

float CreteReference::mesurerEntoure (const float* x, int n) const
{
    // Wide enough that every interpolated point touched by a real sample is measured, including
    // those before the first and after the last.
    const int marge = 2 * demiLargeur;
    std::vector<float> entoure ((size_t) (n + 2 * marge), 0.0f);
    std::copy (x, x + n, entoure.begin() + marge);
    return mesurer (entoure, 0, (int) entoure.size());
}
