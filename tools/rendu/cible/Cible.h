#pragma once

#include "MesureDesCodecs.h"

#include "belvane/autoreglage/Mesure.h"

#include <optional>
#include <vector>

namespace rendu
{

// A delivery target: integrated loudness within a tolerance, and if given a true-peak limit.
struct Cible
{
    double lufs = -14.0;
    std::optional<double> dbtp;
    double tolerance = 1.0;   // LU either side
};

struct Verdict
{
    std::optional<double> ecart;   // integrated − target, LU; nothing when not measurable
    bool sonieOk = false;
    std::optional<double> creteAuDessus;   // true peak − limit, dB, when a limit is given
    bool creteOk = true;
    std::optional<double> codecsAuDessus;  // the highest decode's true peak − limit, when codecs were asked
    std::optional<Codec> pireCodec;        // the codec of that decode
    bool codecsOk = true;
    bool conforme() const noexcept { return sonieOk && creteOk && codecsOk; }
};

// The file (or album) measured against the target; with `codecs`, each decode's true peak
// against its limit too (or against −1 dBTP, the Ceiling's default, without one).
Verdict juger (const Cible& cible, const belvane::autoreglage::Mesure& integree, double crete,
               const std::vector<MesureCodec>& codecs = {});

// The ceiling the decodes are held to: the target's limit, else the Ceiling's default.
double plafondDesCodecs (const std::optional<Cible>& cible);

} // namespace rendu
