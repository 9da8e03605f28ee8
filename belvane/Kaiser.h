#pragma once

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
}
