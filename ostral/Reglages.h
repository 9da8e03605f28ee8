#pragma once

#include "Parametres.h"

namespace ostral
{

// The five settings in parameter units, copied from the parameters once per host block.
// The engine clamps every field itself, so any value is safe to pass.
struct Reglages
{
    float entree = parametres::entree.defaut;         // input gain, dB
    float plafond = parametres::plafond.defaut;       // true-peak ceiling, dBTP
    float caractere = parametres::caractere.defaut;   // 0 = all clipper, 100 = all limiter
    float douceur = parametres::douceur.defaut;       // clipper knee width, 0 = hard
    bool delta = parametres::delta.defaut > 0.5f;     // output only what is removed
};

} // namespace ostral
