#pragma once

#include "ostral/Moteur.h"

namespace ostral
{

// What the tests read inside the engine, as its friend: the interpolation table (row `phase`
// estimates the signal phase/16 of a sample after the history's tap 64; 129 taps, tap 0 for the
// newest sample), its norm, and the lookahead length.
struct InterieurDuMoteur
{
    static const float* ligneNoyau (const Moteur& m, int phase) { return m.noyau[phase]; }
    static float normeDuNoyau (const Moteur& m) { return m.normeNoyau; }
    static int32_t longueurAnticipation (const Moteur& m) { return m.anticipation; }
};

} // namespace ostral
