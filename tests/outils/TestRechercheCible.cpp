#include "RechercheCible.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <set>

// The target search on model curves: loudness that rises dB for dB with the gain until a limiter
// bends it, and what is removed, that grows with the gain past a point. Each case says where the
// answer lies and how many trials a whole-file search may spend to find it.
namespace
{
    struct Modele
    {
        const char* nom;
        double base;        // output loudness at gain 0, before any limiting, LUFS
        double coude;       // gain where the limiter starts to bend the curve, dB
        double pente;       // LU per dB well past the bend
        double liberte;     // gain where the removal reaches 8 dB
        double cible;
        double premier;     // the first guess
        double penteConnue; // the slope the first step may use
        int essaisMax;      // trials allowed for this case
        enum { atteinte, limitee, auMaximum } issue;
    };

    double sonie (const Modele& m, double g)
    {
        // A soft bend from slope 1 to `pente` around `coude`.
        const double x = g - m.coude;
        const double courbe = x < -20.0 ? x : x > 20.0 ? m.pente * x : x - (1.0 - m.pente) * std::log1p (std::exp (x));
        return m.base + m.coude + courbe;
    }

    // What is removed: a staircase, as the blocks' maxima make it, 8 dB at `liberte`.
    double ecrasement (const Modele& m, double g)
    {
        return std::max (0.0, std::floor ((g - m.liberte) * 20.0) / 20.0 + 8.0);
    }
}

TEST (RechercheCible, TrouveLeGainOuDitPourquoiPas)
{
    const Modele cas[] = {
        // A mix in reach, the first guess from the input alone (slope 1): a few trials.
        { "dans les cordes", -20.0, 2.0, 0.6, 14.0, -14.0, 6.0, 1.0, 4, Modele::atteinte },
        // The same from a gain near the answer (8,67 dB) and the slope there, as the excerpts
        // give them: one trial, two at most.
        { "avec les extraits", -20.0, 2.0, 0.6, 14.0, -14.0, 8.7, 0.6, 2, Modele::atteinte },
        // Already louder than the target: lowered.
        { "plus fort que la cible", -8.0, 5.0, 0.5, 12.0, -14.0, -6.0, 1.0, 2, Modele::atteinte },
        // The rule stops the gain 4 dB short of what the target needs.
        { "trop à écraser", -20.0, 0.0, 0.5, 4.0, -14.0, 6.0, 1.0, 7, Modele::limitee },
        // Nothing near the target even at the top of the Input.
        { "trop bas", -60.0, 30.0, 1.0, 40.0, -14.0, 46.0, 1.0, 3, Modele::auMaximum },
    };

    // Any gain, and gains above 0 in the Input's tenths of a dB (one more trial allowed).
    for (const double pas : { 0.0, 0.1 })
    for (const auto& m : cas)
    {
        SCOPED_TRACE (juce::String (m.nom) + ", pas " + juce::String (pas));
        rendu::RechercheCible r;
        r.cible = m.cible;
        r.penteInitiale = m.penteConnue;
        r.pas = pas;
        std::set<double> essayes;

        r.essayer = [&] (double g)
        {
            EXPECT_GE (g, r.gainMin);
            EXPECT_LE (g, r.gainMax + 1.0e-9);
            EXPECT_TRUE (essayes.insert (std::round (g * 1000.0)).second) << "gain " << g << " tried twice";
            if (pas > 0.0 && g > 0.0)
            {
                EXPECT_NEAR (g / pas, std::round (g / pas), 1.0e-6) << g;
            }
            return rendu::Essai { g, sonie (m, g), ecrasement (m, g) };
        };

        const auto issue = r.chercher (m.premier);
        const auto& e = issue.retenu;
        EXPECT_LE (issue.essais, m.essaisMax + (pas > 0.0 ? 1 : 0));
        EXPECT_EQ (issue.essais, (int) essayes.size());
        EXPECT_TRUE (r.permis (e)) << "removes " << e.ecrasement;
        EXPECT_EQ (issue.atteinte, m.issue == Modele::atteinte);
        EXPECT_EQ (issue.limitee, m.issue == Modele::limitee);
        EXPECT_EQ (issue.auMaximum, m.issue == Modele::auMaximum);

        if (m.issue == Modele::atteinte)
        {
            EXPECT_NEAR (e.sonie, m.cible, r.tolerance);
        }
        if (m.issue == Modele::limitee)
        {
            // The highest gain within the rule, to a tenth of a dB.
            EXPECT_LE (e.gain, m.liberte + 0.1);
            EXPECT_GE (e.gain, m.liberte - 0.1);
        }
        if (m.issue == Modele::auMaximum)
        {
            EXPECT_NEAR (e.gain, r.gainMax, 1.0e-9);
        }
    }
}

TEST (RechercheCible, UnEssaiSansSonieMesurable)
{
    // Under some gain the output is all under the gates: no loudness, no secant; the search goes
    // on up and lands.
    rendu::RechercheCible r;
    r.cible = -14.0;
    r.essayer = [] (double g)
    {
        return rendu::Essai { g, g < 10.0 ? -std::numeric_limits<double>::infinity() : -24.0 + g, 0.0 };
    };

    const auto issue = r.chercher (0.0);
    EXPECT_TRUE (issue.atteinte);
    EXPECT_NEAR (issue.retenu.gain, 10.0, 0.1);
    EXPECT_LE (issue.essais, 4);
}
