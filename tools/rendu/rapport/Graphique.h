#pragma once

#include "Bilan.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace rendu
{

// A file's loudness over time as a picture, in the window's look (its dark palette, its
// screens): the momentary and short-term curves, the integrated loudness and the target as
// lines, the loudest short-term span and the true-peak maximum marked, time and LUFS axes, the
// file's name and figures as a title. Drawn by the framework's software renderer: no display
// needed. Readable shrunk to half: no text under 20 px.
juce::Image dessinerCourbe (const Bilan& bilan, const juce::String& nom, const std::optional<Cible>& cible,
                            int largeur = 1600, int hauteur = 500);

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
