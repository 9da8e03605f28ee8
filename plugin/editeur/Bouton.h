#pragma once

#include "../PluginEditor.h"

// A rotary knob that paints itself (caption, scale, labelled marks, turned-metal body, pointer,
// value text) over a hidden slider bound to its parameter. Only the 90 × 90 square over the body
// takes the mouse. Message thread only.
class OstralEditor::Bouton final : public juce::Component,
                                   public juce::SettableTooltipClient
{
public:
    struct Repere
    {
        double valeur;          // in the parameter's own unit
        juce::String libelle;
    };

    Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, const char* legende,
            std::vector<Repere> reperes, std::function<juce::String (double)> texteValeur);
    ~Bouton() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The slider over the body is what the pointer rests on: it carries the knob's tip too.
    void setTooltip (const juce::String&) override;

    // The slider under the body, for the editor's tests and the knob's own drawing.
    juce::Slider& curseur() noexcept { return slider; }

    // The angle of a value on the scale, clockwise from straight up: −135° … +135°.
    float angle (double valeur) const;

    // Whether the scale tick i (0 … 10) is drawn: not within 0.12 rad of a mark.
    bool graduationVisible (int i) const;

    // The box of a mark's label, centred on its radius: r = 52 + (w/2)|sin θ| + (h/2)|cos θ|.
    juce::Rectangle<float> boiteLibelle (const Repere&) const;

    // The text under the knob for the slider's current value.
    juce::String texte() const { return texteValeur (slider.getValue()); }

private:
    juce::Point<float> point (float rayon, float theta) const;

    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::String legende;
    std::vector<Repere> reperes;
    std::function<juce::String (double)> texteValeur;
};
