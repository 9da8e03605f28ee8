#pragma once

#include <algorithm>
#include <cmath>

// Kaiser-windowed sincs, the interpolators' and converters' one kernel: the engine's peak search
// and output, the reports' true-peak meter and the loudness analyser's resampler all build their
// tables from `point`.
namespace belvane::kaiser
{
    // Modified Bessel function of order 0, by its power series (at most 79 terms): the Kaiser
    // window's shape. For the windows here (β up to 12) the series stops after about 30 terms,
    // long before its cap.
    inline double besselI0 (double x)
    {
        double somme = 1.0, terme = 1.0;

        for (int i = 2; i <= 158; i += 2)
        {
            const double r = x / i;
            terme *= r * r;
            somme += terme;

            if (terme < 1.0e-14 * somme)
                break;
        }

        return somme;
    }

    // The kernel at `distance` samples from its centre: a sinc cut at `coupure` times the Nyquist
    // frequency, windowed over `demiLargeur` samples on each side by a Kaiser window of shape
    // `beta` (`i0Beta`: besselI0 (beta), computed once by the caller); 0 beyond the window.
    // Tables normalise their rows themselves.
    inline double point (double distance, double demiLargeur, double coupure, double beta, double i0Beta)
    {
        const double r = distance / demiLargeur;
        if (std::abs (r) > 1.0)
            return 0.0;

        constexpr double pi = 3.14159265358979323846;
        const double a = coupure * distance;
        const double sinc = std::abs (a) < 1.0e-12 ? 1.0 : std::sin (pi * a) / (pi * a);
        return sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
    }
}
