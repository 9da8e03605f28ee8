#pragma once

#include <algorithm>
#include <cstdint>

namespace rendu
{

// Ostral processes mono or stereo: a stream has one or two channels, decided once, where it is
// opened; everything after takes the shape it is handed.
constexpr int canauxMax = 2;

// The shape of a stream, as each stage of a render receives it and passes it on.
struct Forme
{
    double frequence = 48000.0;
    int canaux = 2;           // 1 or 2
    int64_t longueur = 0;     // samples per channel the stream announces

    // A stream of `canaux` channels as the renderer takes it: the first two.
    static int canauxPris (int canaux) noexcept { return std::clamp (canaux, 1, canauxMax); }
};

} // namespace rendu
