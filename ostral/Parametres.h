#pragma once

#include <array>

namespace ostral
{

// One of the five user parameters, in the units of its raw value. Ranges are linear.
struct Parametre
{
    const char* id;     // the key of the saved state, the link, Auto and the editor's controls
    const char* nom;    // what the host shows
    float minimum, maximum, pas, defaut;
    const char* unite;  // the host's label, empty for none
};

// The five parameters, declared once: the processor's layout, the settings record's defaults,
// the renderer's options, the knobs' ends, the validator and the tests all read them here.
namespace parametres
{
    inline constexpr Parametre entree { "entree", "Input", 0.0f, 24.0f, 0.1f, 0.0f, "dB" };
    inline constexpr Parametre plafond { "plafond", "Ceiling", -6.0f, 0.0f, 0.1f, -1.0f, "dBTP" };
    inline constexpr Parametre caractere { "caractere", "Clip / Limit", 0.0f, 100.0f, 1.0f, 50.0f, "%" };
    inline constexpr Parametre douceur { "douceur", "Soft", 0.0f, 100.0f, 1.0f, 30.0f, "%" };
    inline constexpr Parametre delta { "delta", "Delta", 0.0f, 1.0f, 1.0f, 0.0f, "" };   // a switch

    // In the host's index order; the four continuous ones first, and only they in `continus`.
    inline constexpr std::array<Parametre, 5> tous { entree, plafond, caractere, douceur, delta };
    inline constexpr std::array<Parametre, 4> continus { tous[0], tous[1], tous[2], tous[3] };
}

} // namespace ostral
