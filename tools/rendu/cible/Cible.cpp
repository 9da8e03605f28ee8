/*
 * Judges measured loudness, true peak and codec decodes against a delivery target. Loudness has to
 * be measurable to pass, whereas a missing peak limit leaves the peak check passed.
 */
#include "Cible.h"

#include "ostral/Parametres.h"

#include <cmath>
#include <limits>

namespace rendu
{

double plafondDesCodecs (const std::optional<Cible>& cible)
{
    return cible.has_value() && cible->dbtp.has_value() ? *cible->dbtp : (double) ostral::parametres::plafond.defaut;
}

Verdict juger (const Cible& cible, const belvane::autoreglage::Mesure& integree, double crete, const std::vector<MesureCodec>& codecs)
{
    Verdict v;

    if (integree.valide)
    {
        // Signed, negative when too quiet: −14.8 against −14 gives −0.8, which passes a tolerance
        // of 1, as a gap of exactly 1 would.
        v.ecart = integree.integree - cible.lufs;
        v.sonieOk = std::abs (*v.ecart) <= cible.tolerance;
    }

    if (cible.dbtp.has_value())
    {
        // Silence has no peak, and is under any limit.
        v.creteAuDessus = std::isfinite (crete) ? crete - *cible.dbtp : -std::numeric_limits<double>::infinity();
        v.creteOk = *v.creteAuDessus <= 0.0;
    }

    if (const auto pire = pireCodec (codecs, plafondDesCodecs (cible)); pire.mesure != nullptr)
    {
        v.codecsAuDessus = pire.exces;
        v.pireCodec = pire.mesure->codec;
        v.codecsOk = pire.exces <= 0.0;
    }

    return v;
}

} // namespace rendu
