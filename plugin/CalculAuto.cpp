/*
 * Picks an Input gain by trying gains on a captured passage, then words the outcome in French for
 * the user. The 0 dB trial gives both the peak that bounds the gain and the low end of a secant
 * search on loudness; a second stage then lowers the gain found if too much is crushed. The
 * parameter values and the message come from the final G and its trial E, so any change to G must
 * be followed by a new trial.
 */
#include "EssaisAuto.h"
#include "PluginProcessor.h"

#include "belvane/autoreglage/Mesure.h"

#include <cmath>
#include <cstdio>
#include <sstream>

// The Auto decision: the input gain that brings the output to -10 LUFS without crushing more
// than 8 dB, with ceiling -1 dBTP, Clip / Limit 50, Soft 30 and Delta off.
namespace
{
    // The literals hold UTF-8 bytes, which juce::String's plain const char* constructor does not
    // accept beyond ASCII.
    juce::String u8 (const char* texte) { return juce::String (juce::CharPointer_UTF8 (texte)); }

    // |x| with n decimals (n = 0: as a stream prints a double), decimal comma, and a sign when
    // the figure is not zero: "+" or U+2212.
    juce::String signe (double x, int n)
    {
        std::string t;

        if (n == 1)
        {
            char tampon[64];
            std::snprintf (tampon, sizeof tampon, "%.1f", std::abs (x));
            t = tampon;
        }
        else
        {
            std::ostringstream flux;
            flux << std::abs (x);
            t = flux.str();
        }

        auto texte = juce::String (t).replaceCharacter ('.', ',');

        // The sign depends on the rounded text, not on x: -0.04 at one decimal gives "0,0" without
        // a minus.
        if (! texte.containsAnyOf ("123456789"))
            return texte;

        return (x > 0 ? juce::String ("+") : x < 0 ? u8 ("\xe2\x88\x92") : juce::String()) + texte;
    }

    juce::String virgule (double x)
    {
        char tampon[64];
        std::snprintf (tampon, sizeof tampon, "%.1f", x);
        return juce::String (tampon).replaceCharacter ('.', ',');
    }

    double auDixieme (double x) { return std::round (x * 10.0) / 10.0; }
}

belvane::autoreglage::Resultat OstralProcessor::calculerAuto (const juce::AudioBuffer<float>& capture, double frequence,
                                                              const std::function<void (double)>& surEssai)
{
    using belvane::autoreglage::Resultat;

    // Half a second is the minimum: 24000 samples at 48 kHz. The early returns carry a message and
    // no values.
    if (capture.getNumChannels() == 0 || frequence <= 0.0 || capture.getNumSamples() < (int) (0.5 * frequence))
        return Resultat { {}, {}, u8 ("je n'ai presque rien entendu : lance la lecture d'un passage où ça joue, puis clique sur Auto") };

    EssaisAuto essais (capture, frequence);
    essais.surEssai = surEssai;

    const auto M = belvane::autoreglage::mesurer (capture, frequence);
    const auto E0 = essais.essayer (0.0);

    if (! std::isfinite (E0.sonie) || ! M.valide || ! std::isfinite (M.integree))
        return Resultat { {}, {}, u8 ("je n'ai pas entendu assez de son pour mesurer le volume : lance la lecture d'un passage où ça joue, puis clique sur Auto") };

    // 1. Upper bound: the gain at which the pre-clip peak reaches +7 dB.
    const double h = 7.0 - E0.crete;
    // Rounded down to the tenth so the bound is not passed: a peak of -6.35 dB gives h = 13.35 and
    // gMax = 13.3. The 1.0e-6 keeps a tenth stored slightly low from losing a whole step.
    const double gMax = h < 0.0 ? 0.0 : std::floor (std::min (h, 24.0) * 10.0 + 1.0e-6) / 10.0;
    double G = 0.0;
    bool limite = false;

    // Either reading is enough to leave the gain at 0, but only the capture's own loudness selects
    // the "Déjà à" message at the end.
    if (M.integree >= -10.05 || E0.sonie >= -10.0)
    {
        G = 0.0;
    }
    else if (const auto eMax = essais.essayer (gMax); eMax.sonie <= -10.0)
    {
        G = gMax;
        limite = true;
    }
    else
    {
        // Secant search between 0 and the bound, midpoint when the secant leaves the bracket.
        double lo = 0.0, lLo = E0.sonie, hi = gMax, lHi = eMax.sonie;
        // The first guess assumes one dB of gain adds one dB of loudness: -16.3 LUFS at 0 dB gives
        // 6.3 dB.
        const double d = auDixieme (-10.0 - lLo);
        double g = d < 0.0 ? 0.0 : std::min (gMax, d);

        for (int passe = 1; passe <= 10; ++passe)
        {
            const double L = essais.essayer (g).sonie;

            if (std::abs (L + 10.0) < 0.05)
            {
                G = g;
                break;
            }

            // The bracket keeps lo on the quiet side of the target and hi at or above it, taking
            // loudness to rise with gain.
            if (L < -10.0)
            {
                lo = g;
                lLo = L;
            }
            else
            {
                hi = g;
                lHi = L;
            }

            // The ends are one tenth apart, so nothing is left to try between them. The nearer one
            // wins, the lower gain on a tie: -10.06 at 5.2 dB beats -9.93 at 5.3 dB.
            if (hi - lo <= 0.100000001)
            {
                G = std::abs (lLo + 10.0) <= std::abs (lHi + 10.0) ? lo : hi;
                break;
            }

            // With -16 LUFS at 0 dB and -8 at 12 dB, this gives 6 * 12 / 8 = 9.0 dB. The floor of
            // 1.0e-6 avoids dividing by zero on a flat bracket.
            double s = auDixieme (lo + (-10.0 - lLo) * (hi - lo) / std::max (lHi - lLo, 1.0e-6));

            // An unmeasurable trial (-inf) makes the secant meaningless: bisect instead.
            if (! std::isfinite (s) || s <= lo + 1.0e-9 || s >= hi - 1.0e-9)
                s = auDixieme ((lo + hi) / 2.0);

            if (s <= lo + 1.0e-9)
                s = lo + 0.1;
            if (s >= hi - 1.0e-9)
                s = hi - 0.1;

            g = s;

            // The last candidate is kept without a trial in this loop; the one just below measures
            // it.
            if (passe == 10)
                G = g;
        }
    }

    // 6. Crush limit: lower the gain while more than 8 dB would be removed.
    auto E = essais.essayer (G);

    if (G > 0.0)
    {
        // The peak is counted from the -1 dBTP ceiling, hence the + 1.0: a peak of 8.3 with 7.6 dB
        // removed gives X = 9.3.
        double X = std::max (E.crete + 1.0, E.ecrasement);

        if (X > 8.05)
        {
            // The excess over 8 dB comes off the gain: G = 12.0 and X = 9.3 give 10.7, then 10.6,
            // because subtracting 1.0e-6 pushes an exact tenth one step lower.
            double gPrime = std::floor ((G - (X - 8.0)) * 10.0 - 1.0e-6) / 10.0;
            E = essais.essayer (std::max (gPrime, 0.0));
            limite = true;

            if (gPrime <= 0.0)
            {
                G = 0.0;
            }
            else
            {
                G = gPrime;

                // Crushing need not fall dB for dB with the gain, so up to three more corrections
                // follow, each measured afresh.
                for (int encore = 0; encore < 3; ++encore)
                {
                    X = std::max (E.crete + 1.0, E.ecrasement);
                    if (X <= 8.05)
                        break;

                    gPrime = std::floor ((G - (X - 8.0)) * 10.0 - 1.0e-6) / 10.0;
                    G = std::max (gPrime, 0.0);
                    E = essais.essayer (G);

                    if (gPrime <= 0.0)
                        break;
                }
            }
        }
    }

    Resultat r;
    // The keys must match the parameter ids, and the values are in raw parameter units.
    r.valeurs = { { "entree", (float) G }, { "plafond", -1.0f }, { "caractere", 50.0f }, { "douceur", 30.0f }, { "delta", 0.0f } };

    const double X = std::max (E.crete + 1.0, E.ecrasement);
    const auto queue = ", plafond " + signe (-1.0, 0) + " dBTP, "
                       + (X >= 0.05 ? virgule (X) + u8 (" dB écrasés au plus") : u8 ("aucune crête écrasée"));

    // The order matters: the +24 dB case is a special case of the limited one after it. A limited
    // result no lower than -10.5 LUFS gets the ordinary line.
    if (M.integree >= -10.05)
        r.message = u8 ("Déjà à ") + signe (M.integree, 1) + " LUFS, plus fort que " + signe (-10.0, 0)
                    + u8 (" : Input laissé à 0 dB") + queue
                    + (X > 8.05 ? u8 (" \xe2\x80\x94 c'est trop : baisse le son avant Ostral") : juce::String());
    else if (limite && E.sonie < -10.5 && G >= 23.95)
        r.message = u8 ("Input +24 dB (au maximum) \xe2\x86\x92 ") + signe (E.sonie, 1)
                    + u8 (" LUFS : ton mix arrive très bas, monte-le avant Ostral") + queue;
    else if (limite && E.sonie < -10.5)
        r.message = "Input +" + virgule (G) + u8 (" dB \xe2\x86\x92 ") + signe (E.sonie, 1) + " LUFS : pour " + signe (-10.0, 0)
                    + u8 (" il faudrait écraser plus de 8 dB \xe2\x80\x94 monte plutôt la colle de Dorvinca ou baisse les crêtes de la batterie");
    else
        r.message = "Input +" + virgule (G) + u8 (" dB \xe2\x86\x92 ") + signe (E.sonie, 1) + " LUFS" + queue;

    return r;
}
