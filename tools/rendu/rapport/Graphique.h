#pragma once

#include "Bilan.h"
#include "Rapport.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace rendu
{

// A file's loudness over time as a picture, in the window's look (its dark palette, its
// screens): the momentary and short-term curves, the integrated loudness and the target as
// lines, the loudest short-term span and the true-peak maximum marked (in the warning colour
// above the target's limit, or above 0 dBTP without one), time and LUFS axes, the file's name
// and figures as a title, and the target's verdict. The LUFS scale is the same for every file,
// −36 to 0, widened only when a file's curves leave it, so that the pictures of one record line
// up. With a render's `reductions`, what the limiter and the clipper removed over time, in a
// strip under the loudness: the picture is then taller. Drawn by the framework's software
// renderer: no display needed. Readable shrunk to half: no text under 20 px.
juce::Image dessinerCourbe (const Bilan& bilan, const juce::String& nom, const std::optional<Cible>& cible,
                            const std::vector<Reduction>& reductions = {});

// Its size: 1600 × 500, and 1600 × 640 with the reductions' strip.
constexpr int largeurCourbe = 1600, hauteurCourbe = 500, hauteurReductions = 140;

// While it lives, the platform's fonts, and those a picture draws with, are found and loaded on
// another thread: the framework reads every font file of the system the first time it needs one,
// a fixed cost that the measurement of a file can hide. Drawing waits for it, and so does its
// end, however the run ends: the search never outlives the framework it runs in. One at a time.
class PolicesEnAvance
{
public:
    PolicesEnAvance();
    ~PolicesEnAvance();
    PolicesEnAvance (const PolicesEnAvance&) = delete;
    PolicesEnAvance& operator= (const PolicesEnAvance&) = delete;
};

// An RGB picture as PNG bytes (ecriture::ErreurEcriture when libpng cannot code it). Flat
// colours and lines compress well with the simplest row filter and a light level: a few times
// faster than the framework's writer, which tries every filter on every row, for a file about
// as small.
juce::MemoryBlock enPng (const juce::Image& image);

} // namespace rendu
