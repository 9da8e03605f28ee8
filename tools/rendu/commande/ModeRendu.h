#pragma once

#include "Demande.h"
#include "RenduCible.h"

#include <juce_core/juce_core.h>

namespace commande
{

// The verdict of a render to a target and what its search did, as JSON, the same document in
// every language.
juce::var cibleEnJson (const Demande& d, const rendu::Visee& v, const rendu::Verdict& verdict, bool album);

// The render of one file (or of the demo sound), to the target when one is given, after Auto's
// decision when it is asked; with Auto alone, the decision. The report; 3 when a target is
// missed, 1 when Auto could not decide.
int rendreUnFichier (Demande& d, const juce::File& ici);

} // namespace commande
