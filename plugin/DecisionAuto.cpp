#include "DecisionAuto.h"

#include "EssaisAuto.h"

#include "belvane/autoreglage/Ecrasement.h"
#include "belvane/autoreglage/Mesure.h"
#include "ostral/Parametres.h"
#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <cmath>

// The Auto decision: the input gain that brings the output to its target (-10 LUFS) without
// crushing more than 8 dB, with the target's ceiling (-1 dBTP), Clip / Limit 50, Soft 30 and
// Delta off.
namespace
{
    using belvane::texte::signeSiNonNul;
    using belvane::texte::tr;
    using belvane::texte::trf;
    using belvane::texte::virgule;

    double auDixieme (double x) { return std::round (x * 10.0) / 10.0; }

    using Essai = EssaisAuto::Essai;

    constexpr double toleranceCible = 0.05;      // LU: a trial this close ends the search
    constexpr double gainMax = ostral::parametres::entree.maximum;   // dB, the Input parameter's top
    constexpr double presqueMax = gainMax - 0.05;                    // a gain that prints as the top
    using belvane::autoreglage::ecrasementMax;
    constexpr double tropEcrase = ecrasementMax + belvane::autoreglage::margeEcrasement;   // dB: beyond, the gain is lowered
    static_assert (tropEcrase == 8.05, "the rule's 8.05 dB, to the last bit");
    constexpr int passesMax = 10;                // trials of the search

    // The thresholds that follow from the target.
    struct Seuils
    {
        double cible;       // LUFS
        double dejaFort;    // LUFS: a capture this loud is left as it is
        double tropBas;     // LUFS: a limited result this low says why
        double plafond;     // dBTP
        double creteMax;    // dB of pre-clip peak: 8 dB over the ceiling

        explicit Seuils (const ObjectifAuto& o)
            : cible (o.lufs), dejaFort (o.lufs - 0.05), tropBas (o.lufs - 0.5), plafond (o.plafond),
              creteMax (o.plafond + ecrasementMax) {}
    };

    // How far a trial goes past the ceiling: its peak above the ceiling or what the clipper and
    // the limiter removed, whichever is larger.
    double ecrasement (const Seuils& s, const Essai& e) { return belvane::autoreglage::ecrasement (e.crete, s.plafond, e.ecrasement); }

    // The gain at which the pre-clip peak reaches 8 dB over the ceiling, down to a tenth of a dB.
    double borneHaute (const Seuils& s, const Essai& e0)
    {
        const double h = s.creteMax - e0.crete;
        return h < 0.0 ? 0.0 : std::floor (std::min (h, gainMax) * 10.0 + 1.0e-6) / 10.0;
    }

    // Secant search between 0 and the bound for the gain that reads the target, midpoint when
    // the secant leaves the bracket; tenths of a dB, at most ten trials.
    double chercher (const Seuils& seuils, EssaisAuto& essais, double gMax, double l0, double lMax)
    {
        const double cible = seuils.cible;
        double lo = 0.0, lLo = l0, hi = gMax, lHi = lMax;
        const double d = auDixieme (cible - lLo);
        double g = d < 0.0 ? 0.0 : std::min (gMax, d);

        for (int passe = 1; passe <= passesMax; ++passe)
        {
            const double L = essais.essayer (g).sonie;

            if (std::abs (L - cible) < toleranceCible)
                return g;

            if (L < cible)
            {
                lo = g;
                lLo = L;
            }
            else
            {
                hi = g;
                lHi = L;
            }

            if (hi - lo <= 0.100000001)
                return std::abs (lLo - cible) <= std::abs (lHi - cible) ? lo : hi;

            double s = auDixieme (lo + (cible - lLo) * (hi - lo) / std::max (lHi - lLo, 1.0e-6));

            // An unmeasurable trial (-inf) makes the secant meaningless: bisect instead.
            if (! std::isfinite (s) || s <= lo + 1.0e-9 || s >= hi - 1.0e-9)
                s = auDixieme ((lo + hi) / 2.0);

            if (s <= lo + 1.0e-9)
                s = lo + 0.1;
            if (s >= hi - 1.0e-9)
                s = hi - 0.1;

            g = s;
        }

        return g;   // the tenth pass's candidate, untried
    }

    // Lowers G while more than 8 dB would be removed, at most four times; E becomes the trial at
    // the gain kept, and `limite` tells the message that the target was given up.
    void limiterEcrasement (const Seuils& s, EssaisAuto& essais, double& G, Essai& E, bool& limite)
    {
        const auto ecrasement = [&s] (const Essai& e) { return ::ecrasement (s, e); };

        if (! (G > 0.0) || ecrasement (E) <= tropEcrase)
            return;

        const auto abaisse = [&G] (double X) { return std::floor ((G - (X - ecrasementMax)) * 10.0 - 1.0e-6) / 10.0; };
        double gPrime = abaisse (ecrasement (E));
        E = essais.essayer (std::max (gPrime, 0.0));
        limite = true;

        if (gPrime <= 0.0)
        {
            G = 0.0;
            return;
        }

        G = gPrime;

        for (int encore = 0; encore < 3; ++encore)
        {
            const double X = ecrasement (E);
            if (X <= tropEcrase)
                return;

            gPrime = abaisse (X);
            G = std::max (gPrime, 0.0);
            E = essais.essayer (G);

            if (gPrime <= 0.0)
                return;
        }
    }

    // The line the user reads: where the gain landed, and why when it could not reach the target.
    juce::String expliquer (const Seuils& s, double integree, double G, const Essai& E, bool limite)
    {
        const double X = ecrasement (s, E);
        const double cible = s.cible;
        const auto queue = trf (", plafond %1 dBTP, %2", { signeSiNonNul (s.plafond, 0),
                                                           X >= 0.05 ? trf ("%1 dB écrasés au plus", { virgule (X, 1) }) : tr ("aucune crête écrasée") });
        const auto& input = ostral::parametres::entree.nom;

        if (integree >= s.dejaFort)
            return trf ("Déjà à %1 LUFS, plus fort que %2 : %3 laissé à 0 dB", { signeSiNonNul (integree, 1), signeSiNonNul (cible, 0), input })
                   + queue + (X > tropEcrase ? tr (" — c'est trop : baisse le son avant Ostral") : juce::String());

        if (limite && E.sonie < s.tropBas && G >= presqueMax)
            return trf ("%1 +%2 dB (au maximum) → %3 LUFS : ton mix arrive très bas, monte-le avant Ostral",
                        { input, virgule (gainMax, 0), signeSiNonNul (E.sonie, 1) }) + queue;

        if (limite && E.sonie < s.tropBas)
            return trf ("%1 +%2 dB → %3 LUFS : pour %4 il faudrait écraser plus de 8 dB — monte plutôt la colle de Dorvinca ou baisse les crêtes de la batterie",
                        { input, virgule (G, 1), signeSiNonNul (E.sonie, 1), signeSiNonNul (cible, 0) });

        return trf ("%1 +%2 dB → %3 LUFS", { input, virgule (G, 1), signeSiNonNul (E.sonie, 1) }) + queue;
    }
}

belvane::autoreglage::Resultat calculerAuto (const juce::AudioBuffer<float>& capture, double frequence,
                                             const std::function<void (double)>& surEssai, const ObjectifAuto& objectif)
{
    const Seuils seuils (objectif);

    using belvane::autoreglage::Resultat;

    if (capture.getNumChannels() == 0 || frequence <= 0.0 || capture.getNumSamples() < (int) (0.5 * frequence))
        return Resultat { {}, {}, tr ("je n'ai presque rien entendu : lance la lecture d'un passage où ça joue, puis clique sur Auto") };

    EssaisAuto essais (capture, frequence);
    essais.surEssai = surEssai;

    const auto M = belvane::autoreglage::mesurer (capture, frequence);
    const auto E0 = essais.essayer (0.0);

    if (! std::isfinite (E0.sonie) || ! M.valide || ! std::isfinite (M.integree))
        return Resultat { {}, {}, tr ("je n'ai pas entendu assez de son pour mesurer le volume : lance la lecture d'un passage où ça joue, puis clique sur Auto") };

    // Already loud enough; or even the bound falls short; or the search.
    const double gMax = borneHaute (seuils, E0);
    double G = 0.0;
    bool limite = false;

    if (M.integree < seuils.dejaFort && E0.sonie < seuils.cible)
    {
        if (const auto eMax = essais.essayer (gMax); eMax.sonie <= seuils.cible)
        {
            G = gMax;
            limite = true;
        }
        else
        {
            G = chercher (seuils, essais, gMax, E0.sonie, eMax.sonie);
        }
    }

    auto E = essais.essayer (G);
    limiterEcrasement (seuils, essais, G, E, limite);

    using namespace ostral::parametres;
    Resultat r;
    r.valeurs = { { entree.id, (float) G }, { plafond.id, (float) seuils.plafond }, { caractere.id, caractere.defaut },
                  { douceur.id, douceur.defaut }, { delta.id, 0.0f } };
    r.message = expliquer (seuils, M.integree, G, E, limite);
    return r;
}
