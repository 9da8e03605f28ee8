#pragma once

#include "belvane/autoreglage/Mesure.h"

#include <optional>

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
    bool conforme() const noexcept { return sonieOk && creteOk; }
};

Verdict juger (const Cible& cible, const belvane::autoreglage::Mesure& integree, double crete);

} // namespace rendu
