#pragma once

#include <cstdint>
#include <vector>

namespace rendu
{

// What the processor removed in one host block of a render: where the block ends in the output
// (seconds), the clipper's and the limiter's largest reduction in it (dB).
struct Reduction
{
    double temps;
    float clip, limit;
};

// What a render did, as the report prints it.
struct Rapport
{
    double frequence = 0.0;
    int canaux = 0;
    int64_t echantillons = 0;   // processed: the input's real length
    int latence = 0;
    double creteEntree = 0.0;   // true peak of the input, dBTP
    double creteSortie = 0.0;   // true peak of the output, dBTP
    float clipMax = 0.0f;       // largest clipper reduction, dB
    float limitMax = 0.0f;      // largest limiter reduction, dB
    double picEntree = 0.0;     // largest oversampled peak into the clipper, after the gains, dB
    double ecrasement = 0.0;    // dB removed at most, as Auto counts it (belvane::autoreglage::ecrasementDuBloc)
    int depassements = 0;       // ceiling overshoot events
    int picsFantomes = 0;       // of those, between samples only
    std::vector<Reduction> reductions;   // over time, block by block
};

} // namespace rendu
