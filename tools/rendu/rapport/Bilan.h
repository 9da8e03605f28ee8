#pragma once

#include "Cible.h"
#include "Source.h"

#include "belvane/Releve.h"
#include "belvane/autoreglage/Mesure.h"

#include <optional>
#include <vector>

namespace rendu
{

// The loudness of a file over time, every 100 ms and a last shorter step to the file's end:
// where the step ends (seconds), the momentary and short-term loudness of the windows ending
// there (LUFS; NaN before there is a window's worth of audio, or under the absolute gate of
// −70 LUFS), the step's own true peak (dBTP, the silence around the file counted in its first
// and last steps; −inf for silence or under −120 dBTP).
struct PointCourbe
{
    double temps, momentanee, courtTerme, crete;
};

// What a mastering engineer checks in a file before delivery, measured in one pass.
struct Bilan
{
    double frequence = 0.0;
    int canaux = 0;
    int64_t echantillons = 0;                          // read: the file's real length
    belvane::autoreglage::Mesure integree;              // as the Auto decision measures it
    std::optional<double> porteRelative;                // LUFS
    std::optional<belvane::Releve::Plage> plage;        // nothing under 3 s or in silence
    std::optional<belvane::Releve::Maximum> momentanee; // nothing under 400 ms
    std::optional<belvane::Releve::Maximum> courtTerme; // nothing under 3 s
    double crete = 0.0;                                 // true peak, dBTP (−inf for silence)
    double instantCrete = 0.0;                          // where, in seconds
    std::vector<double> cretesCanaux;                   // dBTP per channel
    double creteEchantillon = 0.0;                      // dBFS (−inf for silence)

    // Mean squares of the 400 ms blocks and of the 3 s windows every 100 ms: what an album
    // is gated on.
    std::vector<double> blocs, courtsTermes;

    std::vector<PointCourbe> courbe;   // when asked
};

// Reads the whole source once; with `courbe`, its loudness over time too.
Bilan dresserBilan (const Source& audio, bool courbe = false);

// Several files as if played one after another: loudness and range gated jointly, the highest
// true peak, the loudest and quietest of them (their index; −1 when none was measurable).
struct BilanAlbum
{
    belvane::autoreglage::Mesure integree;
    std::optional<double> porteRelative;
    std::optional<belvane::Releve::Plage> plage;
    double crete = 0.0;
    int plusForte = -1, plusFaible = -1;
};

BilanAlbum dresserBilanAlbum (const std::vector<const Bilan*>& pistes);

} // namespace rendu
