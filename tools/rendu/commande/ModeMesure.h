#pragma once

#include "Demande.h"

namespace commande
{

// --mesure: the loudness report of each file, then of the album they make, with the curves and
// pictures asked; 0 when all are read (and meet the target if there is one), 1 when one could
// not be read, 3 when one misses the target.
int mesurer (const Demande& d, const juce::File& ici);

} // namespace commande
