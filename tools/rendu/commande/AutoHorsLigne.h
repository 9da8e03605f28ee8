#pragma once

#include "Source.h"

#include "DecisionAuto.h"
#include "ostral/Reglages.h"

#include <juce_core/juce_core.h>

#include <iostream>
#include <optional>

// The Auto button, offline: what it would decide on a file.
namespace commande
{

// What the offline Auto decided, and what it heard.
struct DecisionHorsLigne
{
    std::optional<ostral::Reglages> reglages;   // none when Auto could not decide
    juce::String message;                       // the line the window would show, in the user's language
    double de = 0.0, a = 0.0;                   // the span heard, seconds
};

// The Auto button's run on the file from `debutEcoute` (samples) on, as if the user had started
// playback there and clicked, aiming at `objectif`.
DecisionHorsLigne decider (const rendu::Source& entree, int64_t debutEcoute, const ObjectifAuto& objectif);

// Its line and the span it heard, `pourquoi` after it («, la partie la plus forte»).
void afficherDecision (const DecisionHorsLigne& d, const juce::String& pourquoi, std::ostream& flux = std::cout);

// The same as JSON: {"message": "…", "ecoute_debut_s": 12.3, "ecoute_fin_s": 18.3}.
juce::var decisionEnJson (const DecisionHorsLigne& d);

} // namespace commande
