#pragma once

#include "../PluginEditor.h"

// The Delta push switch: an amber light and the word for what is heard; each click is one host
// gesture on "delta", and the switch follows the parameter from anywhere. Message thread only.
class OstralEditor::BoutonDelta final : public juce::Component,
                                        public juce::SettableTooltipClient
{
public:
    explicit BoutonDelta (juce::RangedAudioParameter& parametre);
    ~BoutonDelta() override;

    bool estActif() const noexcept { return actif; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    bool actif = false;
    bool appui = false;
    juce::ParameterAttachment attachment;
};
