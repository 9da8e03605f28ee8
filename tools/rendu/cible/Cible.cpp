#include "Cible.h"

#include <cmath>
#include <limits>

namespace rendu
{

Verdict juger (const Cible& cible, const belvane::autoreglage::Mesure& integree, double crete)
{
    Verdict v;

    if (integree.valide)
    {
        v.ecart = integree.integree - cible.lufs;
        v.sonieOk = std::abs (*v.ecart) <= cible.tolerance;
    }

    if (cible.dbtp.has_value())
    {
        // Silence has no peak, and is under any limit.
        v.creteAuDessus = std::isfinite (crete) ? crete - *cible.dbtp : -std::numeric_limits<double>::infinity();
        v.creteOk = *v.creteAuDessus <= 0.0;
    }

    return v;
}

} // namespace rendu
