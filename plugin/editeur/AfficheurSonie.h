#pragma once

#include "../PluginEditor.h"

// The loudness band under the Auto line: momentary, short-term and integrated loudness of the
// output and its range, in the status line's voice; a click starts the integration again.
// Message thread only: the editor's timer calls `suivre`, which repaints only on a new text.
class OstralEditor::AfficheurSonie final : public juce::Component,
                                           public juce::SettableTooltipClient
{
public:
    explicit AfficheurSonie (belvane::Sonometre& sonometre);

    void suivre();

    // What the band says of a reading: «—» where there is nothing yet.
    static juce::String texte (const belvane::Sonometre::Lecture& l);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    belvane::Sonometre& sonometre;
    juce::String affiche;
};
