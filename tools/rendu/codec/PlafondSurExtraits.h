#pragma once

#include "Codec.h"
#include "Extraits.h"

#include "ostral/Reglages.h"

#include <vector>

namespace rendu
{

// Where a render held under the ceiling after the listeners' codecs starts: the engine's ceiling
// under which a tenth of the input (its Extraits, faded in and out at their joins so that the
// cuts are not clicks), rendered with `reglages` after `abaissementDb` and decoded by each codec
// as a file of `bits` would be, stays under `plafond`. From `reglages.plafond` down by what the
// worst decode went over and `marge` more, `essais` times at most, never under `plancher`. A tenth
// of the cost of a whole render checked; the renders that follow are checked whole. Without
// excerpts (a short input), the ceiling asked. Throws ErreurCodec.
float plafondSurExtraits (const Extraits& extraits, double frequence, ostral::Reglages reglages, double abaissementDb,
                          int bits, bool flottant, const std::vector<Codec>& codecs, int travaux, double plafond,
                          float plancher, double marge = 0.1, int essais = 4);

} // namespace rendu
