#pragma once

#include "Album.h"

#include "ostral/Reglages.h"

#include <juce_core/juce_core.h>

namespace rendu
{

// The settings as the window names them: «Input +3,0 dB · Ceiling −1,0 dBTP · …».
juce::String reglagesEnTexte (const ostral::Reglages& r);

// A true peak with two decimals, more if they would hide that it is above the ceiling:
// «−1,00», «−0,997».
juce::String creteFaceA (double crete, double plafond);

// What an album render did: what the outputs are written as, one line per track (true peak
// in → out, loudness of the output, largest reductions, overshoots, or why it has no output),
// then the album's loudness and highest true peak, all outputs together.
juce::String albumEnTexte (const std::vector<Piste>& pistes, const ostral::Reglages& reglages, const FormatSortie& format,
                           const juce::File& dossier);

// One track as JSON (a single render is given as one too): where from and to, or why not; its
// true peak in and out, the output's loudness, the largest reductions, what it was written as.
juce::var pisteEnJson (const Piste& piste);

// The settings as JSON, each under its key with its unit.
juce::var reglagesEnJson (const ostral::Reglages& reglages);

// The same as JSON: {"reglages": {...}, "pistes": [...], "album": {...}}, plain numbers with
// their unit in the key, null where there is nothing to give.
juce::var albumEnJson (const std::vector<Piste>& pistes, const ostral::Reglages& reglages);

} // namespace rendu
