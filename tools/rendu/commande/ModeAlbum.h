#pragma once

#include "Demande.h"

namespace commande
{

// --album: every track with the same settings, or with one Auto decision made where the record
// is loudest, or one gain for the whole record to a target; the report; 1 when a track has no
// output, 3 when the target is missed.
int rendreAlbum (Demande& d, const juce::File& ici);

} // namespace commande
