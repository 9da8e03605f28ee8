#pragma once

namespace ostral
{

// The five settings in parameter units, copied from the parameters once per host block.
// The engine clamps every field itself, so any value is safe to pass.
struct Reglages
{
    float entree = 0.0f;      // input gain, dB
    float plafond = -1.0f;    // true-peak ceiling, dBTP
    float caractere = 50.0f;  // 0 = all clipper, 100 = all limiter
    float douceur = 30.0f;    // clipper knee width, 0 = hard
    bool delta = false;       // output only what is removed
};

} // namespace ostral
