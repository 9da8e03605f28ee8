#pragma once

#include "Analyseur.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace belvane
{

// A loudness report of one stream, read in one pass (EBU R128 and Tech 3341/3342): integrated
// loudness as the analyser gates it, the loudest momentary (400 ms) and short-term (3 s)
// windows found every 10 ms, and the short-term values every 100 ms that the loudness range
// is computed from. Memory grows by two numbers per 100 ms of audio.
//
// Prepared, fed and read on one (worker) thread; never on the audio thread.
class Releve
{
public:
    // The loudest window of a kind: its loudness and where it starts, in seconds.
    struct Maximum
    {
        double lufs = 0.0;
        double debut = 0.0;
    };

    // The loudness range and its bounds (10th and 95th percentiles of the gated short-term
    // values).
    struct Plage
    {
        double lu = 0.0;
        double basLufs = 0.0;
        double hautLufs = 0.0;
    };

    // With `courbe`, the momentary and short-term loudness every 100 ms are kept too (see
    // `courbe`).
    void preparer (double frequence, int canaux, bool courbe = false);

    // Feeds n samples, as `Analyseur::ajouter` takes them.
    void ajouter (const float* canal0, const float* canal1, int n);

    const Analyseur& analyseur() const noexcept { return analyse; }

    // Nothing before 400 ms (momentary) or 3 s (short-term) of audio, nor when no window was
    // above the absolute gate of −70 LUFS: silence has no loudest moment.
    std::optional<Maximum> momentaneeMax() const noexcept { return momentanee; }
    std::optional<Maximum> courtTermeMax() const noexcept { return courtTerme; }

    // Mean squares of the 3 s windows ending every 100 ms, in order.
    const std::vector<double>& courtsTermes() const noexcept { return courts; }

    // Every 100 ms from the start, when asked: the mean squares of the momentary (400 ms) and
    // short-term (3 s) windows ending there, NaN before there is that much audio. Point k ends
    // at (k + 1) · pas() seconds.
    struct Point
    {
        double momentanee, courtTerme;
    };
    const std::vector<Point>& courbe() const noexcept { return points; }
    double pas() const noexcept { return tranchesParPas * analyse.dureeTranche(); }

    // Once the stream of `duree` seconds is over, for the curve alone (what the rest reports is
    // read before): the analyser's last slices let through, and a last point for a last step
    // shorter than 100 ms, its windows ending with the last whole slice. Whether there was one.
    bool finirCourbe (double duree);

    // The loudness range of short-term mean squares (of one stream or of several in a row):
    // absolute gate at −70 LUFS, relative gate 20 LU under their mean. Nothing when no value
    // passes the gates.
    static std::optional<Plage> plage (const std::vector<double>& courtsTermes);

    // The relative gate of integrated loudness over these 400 ms blocks, in LUFS: 10 LU under
    // the mean of the blocks above −70 LUFS. Nothing when none is.
    static std::optional<double> porteRelative (const std::vector<double>& blocs);

    static double lufs (double carreMoyen) noexcept { return Analyseur::lufs (carreMoyen); }

private:
    static constexpr double seuilAbsolu = -70.0;   // LUFS
    static constexpr int tranchesMomentanee = 40, tranchesCourtTerme = 300, tranchesParPas = 10;

    Analyseur analyse;
    std::vector<double> tranches;            // the last 300 slices' mean squares, a ring
    int64_t nombreTranches = 0;              // slices so far
    std::optional<Maximum> momentanee, courtTerme;
    std::vector<double> courts;
    bool suivreCourbe = false;
    std::vector<Point> points;

    void tranche (double carreMoyen);

    // The mean of the last `nombre` slices.
    double moyenne (int nombre) const noexcept;
};

} // namespace belvane
