#pragma once

#include "belvane/autoreglage/Ecrasement.h"

#include <functional>
#include <limits>
#include <optional>

namespace rendu
{

// What one whole render at a gain gave.
struct Essai
{
    double gain = 0.0;         // dB: the Input above 0, a plain lowering before the engine below 0
    double sonie = -std::numeric_limits<double>::infinity();   // integrated loudness out, LUFS
    double ecrasement = 0.0;   // dB removed at most, as Auto counts it
};

// The search for the gain whose output reads a target loudness, without removing more than
// Auto's 8 dB. The output's loudness rises with the gain, so the search brackets the target and
// closes in by secant, by bisection when the secant leaves the bracket; trials may be whole
// renders, so the first guess and the steps aim at few of them. What is removed grows about
// dB for dB with the gain: a trial that removes too much gives the gain to come back to, and
// where the rule stops the gain, it is found to a tenth of a dB.
//
// [one worker thread] `essayer` is called in turn, never at once.
struct RechercheCible
{
    double cible = -14.0;        // LUFS
    double tolerance = 0.1;      // LU: a trial this close is kept
    double gainMin = -60.0, gainMax = 24.0;
    double ecrasementMax = belvane::autoreglage::ecrasementMax;   // dB
    int essaisMax = 12;
    double penteInitiale = 1.0;  // LU per dB: the first step's, before two trials give one
    double pas = 0.0;            // dB: the step of the gains above 0 (the Input's); 0, any gain
    std::function<Essai (double gain)> essayer;

    struct Issue
    {
        Essai retenu;              // the closest trial within the rule (or the least crushed one)
        bool atteinte = false;     // within the tolerance
        bool limitee = false;      // the rule stopped the gain short of the target
        bool auMaximum = false;    // the gain reached its top and the output is still too quiet
        int essais = 0;
    };

    // `premier`: the first guess.
    Issue chercher (double premier) const;

    // Whether `essai` is within the rule, and whether it is closer to the target than `autre`:
    // the search keeps the trial this says; a caller holding the trials' outputs keeps the same.
    bool permis (const Essai& essai) const noexcept;
    bool prefere (const Essai& essai, const Essai* autre) const noexcept;

private:
    struct Encadrement;

    double arrondi (double gain) const noexcept;

    // The gain to try next, or nothing when the search is over.
    std::optional<double> prochainGain (const Encadrement& e, const Essai& dernier) const;
};

} // namespace rendu
