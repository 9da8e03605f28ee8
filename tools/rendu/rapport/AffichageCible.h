#pragma once

#include "RenduCible.h"

#include <juce_core/juce_core.h>

namespace rendu
{

// What the target search did, in the Auto message's voice, one line: where the gain landed, the
// loudness it gave over the whole file (or album), and why when it fell short; what was lowered
// (the mix, or the ceiling under the asked `plafond`, dBTP).
juce::String viseeEnTexte (const Visee& visee, double cible, double plafond, bool album);

// The search as JSON: {"gain_db", "entree_db", "abaissement_db", "rendus", "atteinte", …}.
juce::var viseeEnJson (const Visee& visee);

// What the written file measures, as the render report ends: «  Fichier écrit : intégrée … ».
juce::String sonieEcriteEnTexte (const SonieEcrite& sonie, double crete);

} // namespace rendu
