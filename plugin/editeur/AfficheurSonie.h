#pragma once

#include "../PluginEditor.h"

#include <vector>

// The loudness band under the Auto line. On the left, the momentary, short-term and integrated
// loudness of the output and its range; on the right, a screen with the short-term loudness
// over time (since the last reset, the last ten minutes at most, the newest at the right edge),
// the target Auto aims at and the integrated loudness as lines. The history is the processor's:
// a window closed and opened again shows it whole. A click starts the integration and the
// history again.
// Message thread only: the editor's timer calls `suivre`, which repaints only what changed.
class OstralEditor::AfficheurSonie final : public juce::Component,
                                           public juce::SettableTooltipClient
{
public:
    explicit AfficheurSonie (belvane::Sonometre& sonometre);

    void suivre();

    // What the band says of a reading: «—» where there is nothing yet.
    static juce::String texte (const belvane::Sonometre::Lecture& l);

    // The history's screen, in the band's coordinates.
    juce::Rectangle<int> ecranCourbe() const noexcept;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    belvane::Sonometre& sonometre;
    juce::String affiche;
    uint64_t valeursVues = 0;      // the history's count when last drawn
    float integreeVue = 0.0f;
    std::vector<float> valeurs;    // its copy, kept between paints

    void peindreCourbe (juce::Graphics& g, juce::Rectangle<float> ecran);
};
