#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostral
{
    // The product logo: the icon (bars under a ceiling line, in a diagonal gradient) and, on its
    // right, the word-mark. `ancre` is the icon's left edge at its vertical middle; the icon is
    // 1.5 × `taille` high. [message thread, or any thread with its own Graphics]
    void dessinerLogo (juce::Graphics& g, juce::Point<float> ancre, float taille, juce::Colour mot,
                       juce::Colour debutDegrade, juce::Colour finDegrade);

    // The icon alone, as large as fits in `zone`, centred: an application's icon.
    void dessinerIcone (juce::Graphics& g, juce::Rectangle<float> zone, juce::Colour debutDegrade, juce::Colour finDegrade);

    // The two outlines, parsed once per process (thread-safe) and never modified.
    struct Traces
    {
        juce::Path icone;   // in its own units: x 4.5 … 95.5, y 10 … 90
        juce::Path mot;     // font units: baseline y = 0, x 39 … 3422, cap height 816
    };

    const Traces& lesTraces();
}
