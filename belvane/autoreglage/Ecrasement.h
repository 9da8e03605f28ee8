#pragma once

#include <algorithm>

// How much Auto lets the clipper and the limiter remove, and how it counts it: the rule the
// plug-in's Auto button and the offline renderer's targets share.
namespace belvane::autoreglage
{
    constexpr double ecrasementMax = 8.0;      // dB removed at most
    constexpr double margeEcrasement = 0.05;   // dB: a run this far past the rule still keeps it

    // What a block removed: the clipper's reduction of the block plus the deeper of the limiter's
    // reductions of it and of the next (the limiter acts ahead of its peaks), dB.
    inline double ecrasementDuBloc (float clip, float limit, float limitSuivant) noexcept
    {
        return (double) clip + (double) std::max (limit, limitSuivant);
    }

    // What a run removed at most: its peak into the clipper over the ceiling, or what the clipper
    // and the limiter took (the largest `ecrasementDuBloc`), whichever is larger, dB.
    inline double ecrasement (double picEntreeDb, double plafondDb, double reductions) noexcept
    {
        return std::max (picEntreeDb - plafondDb, reductions);
    }
}
