#include "RechercheCible.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace rendu
{

namespace
{
    constexpr double marge = belvane::autoreglage::margeEcrasement;   // dB over the rule still kept, as Auto keeps it
    constexpr double pasMin = 0.005; // dB: a bracket this narrow has nothing left to try

    double auCentieme (double x) { return std::floor (x * 100.0 + 1.0e-6) / 100.0; }

    // Where the line through two trials meets the target.
    std::optional<double> secante (const Essai& a, const Essai& b, double cible)
    {
        const double pente = (b.sonie - a.sonie) / (b.gain - a.gain);

        if (! std::isfinite (pente) || pente <= 0.01)
            return std::nullopt;
        return a.gain + (cible - a.sonie) / pente;
    }
}

// The state of the search between trials.
struct RechercheCible::Encadrement
{
    std::optional<Essai> bas;     // the highest gain within the rule that reads under the target
    std::optional<Essai> haut;    // the lowest gain that reads over it, or removes too much
    std::optional<Essai> avant;   // the trial before the last, for a secant outside a bracket
    double plafond;               // the gain the rule allows at most, as far as estimated
};

bool RechercheCible::permis (const Essai& essai) const noexcept
{
    return essai.ecrasement <= ecrasementMax + marge;
}

bool RechercheCible::prefere (const Essai& essai, const Essai* autre) const noexcept
{
    return permis (essai) && (autre == nullptr || std::abs (essai.sonie - cible) < std::abs (autre->sonie - cible));
}

RechercheCible::Issue RechercheCible::chercher (double premier) const
{
    Issue issue;
    std::optional<Essai> meilleur;      // within the rule, closest to the target
    std::optional<Essai> moinsEcrase;   // for a search where no trial was within it
    Encadrement e { {}, {}, {}, gainMax };
    double g = arrondi (std::clamp (premier, gainMin, gainMax));

    for (issue.essais = 1; issue.essais <= essaisMax; ++issue.essais)
    {
        const Essai essai = essayer (g);
        const bool permis = this->permis (essai);
        const double ecart = essai.sonie - cible;

        if (! moinsEcrase || essai.ecrasement < moinsEcrase->ecrasement)
            moinsEcrase = essai;
        if (prefere (essai, meilleur ? &*meilleur : nullptr))
            meilleur = essai;

        if (permis && std::abs (ecart) <= tolerance)
        {
            issue.atteinte = true;
            break;
        }

        if (! permis)
        {
            // What is removed follows the gain about dB for dB: back by the excess.
            e.plafond = std::min (e.plafond, auCentieme (g - (essai.ecrasement - ecrasementMax)));
            if (! e.haut || g < e.haut->gain)
                e.haut = essai;
        }
        else if (ecart < 0.0)
        {
            if (! e.bas || g > e.bas->gain)
                e.bas = essai;
        }
        else if (! e.haut || g < e.haut->gain)
        {
            e.haut = essai;
        }

        const auto suivant = prochainGain (e, essai);
        e.avant = essai;

        if (! suivant.has_value())
            break;
        g = *suivant;
    }

    issue.essais = std::min (issue.essais, essaisMax);
    issue.retenu = meilleur ? *meilleur : *moinsEcrase;

    if (! issue.atteinte && issue.retenu.sonie < cible)
    {
        issue.auMaximum = issue.retenu.gain >= gainMax - pasMin;
        issue.limitee = ! issue.auMaximum && e.haut && ! this->permis (*e.haut);
    }

    return issue;
}

std::optional<double> RechercheCible::prochainGain (const Encadrement& e, const Essai& dernier) const
{
    const double bas = e.bas ? e.bas->gain : gainMin;
    const double haut = e.haut ? e.haut->gain : gainMax;
    const bool parLaRegle = e.haut && ! permis (*e.haut);

    // Too quiet at the top; too loud at the bottom; or a bracket with nothing left in it, a
    // tenth of a dB when the rule closes it, as Auto's gains go.
    if ((e.bas && bas >= gainMax - pasMin) || (e.haut && ! parLaRegle && haut <= gainMin + pasMin)
        || haut - bas <= (parLaRegle ? 0.1 + pasMin : pasMin))
        return std::nullopt;

    // The secant through the bracket when there is one, else through the last two trials, else a
    // step by the slope known beforehand; under the rule's estimate.
    std::optional<double> s;

    if (e.bas && e.haut && std::isfinite (e.bas->sonie) && std::isfinite (e.haut->sonie))
        s = secante (*e.bas, *e.haut, cible);
    else if (e.avant && std::isfinite (e.avant->sonie) && std::isfinite (dernier.sonie))
        s = secante (*e.avant, dernier, cible);

    if (! s.has_value())
        s = std::isfinite (dernier.sonie) ? dernier.gain + (cible - dernier.sonie) / penteInitiale : dernier.gain + 20.0;

    // When the rule closes the bracket: no further than where what is removed reaches the limit
    // (on the line between the ends, or estimated from the excess), and at least a tenth of a dB
    // past the best gain within it, the precision sought there.
    if (parLaRegle && e.bas)
    {
        const double pente = (e.haut->ecrasement - e.bas->ecrasement) / (haut - bas);
        const double limite = pente > 0.01 ? bas + (ecrasementMax - e.bas->ecrasement) / pente : e.plafond;
        s = std::max (std::min (*s, limite), bas + 0.1);
    }
    else if (parLaRegle)
    {
        s = std::min (*s, e.plafond);
    }

    // Inside the bracket, a little off its ends: the same end again would teach nothing. With
    // one end only, up to the other bound itself: the highest gain may be the answer.
    const double bord = std::min (0.01, (haut - bas) / 4.0);
    double g;

    if (e.bas && e.haut)
        g = *s > bas + bord && *s < haut - bord ? *s : (bas + haut) / 2.0;
    else if (e.bas)
        g = std::clamp (*s, bas + bord, haut);
    else
        g = std::clamp (*s, bas, haut - bord);

    // A gain the Input can take; the nearest one not tried yet, inside the bracket.
    g = arrondi (g);
    if (g > 0.0 && pas > 0.0)
    {
        const auto dedans = [&] (double x) { return (! e.bas || x > bas + pasMin) && (! e.haut || x < haut - pasMin) && x <= gainMax + pasMin; };

        if (! dedans (g))
        {
            const double haute = arrondi (g + pas), basse = arrondi (g - pas);
            g = dedans (haute) && (! dedans (basse) || std::abs (haute - *s) < std::abs (basse - *s)) ? haute : basse;

            if (! dedans (g))
                return std::nullopt;
        }
    }

    return g;
}

double RechercheCible::arrondi (double gain) const noexcept
{
    return gain > 0.0 && pas > 0.0 ? std::round (gain / pas) * pas : gain;
}

} // namespace rendu
