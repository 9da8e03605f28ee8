#pragma once

#include "../PluginEditor.h"

// The Auto button: starts a run, cancels it while it listens, restores the settings it replaced;
// its label, light and progress bar follow the processor's Auto controller. Message thread only.
class OstralEditor::BoutonAuto final : public juce::Component,
                                       public juce::SettableTooltipClient
{
public:
    explicit BoutonAuto (OstralProcessor&);
    ~BoutonAuto() override;

    // Brings label, state and progress up to date; repaints only when they changed.
    void suivre();

    const juce::String& texte() const noexcept { return libelle; }
    float progression() const noexcept { return avancement; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    OstralProcessor& processeur;
    juce::String libelle;
    belvane::autoreglage::Auto::Etat etat = belvane::autoreglage::Auto::repos;
    float avancement = 0.0f;
    bool survol = false;
    bool appui = false;
};
