/*
 * A push switch whose light and wording mirror one parameter. A click only asks the attachment for
 * the opposite value; `actif` changes in the attachment's callback, so clicks and host changes end
 * in the same place. paint() reads `actif` and the local pressed flag `appui`.
 */
#include "BoutonDelta.h"

// `attachment` is the last member, so the flags exist before its callback can run and it is
// destroyed before them. The null argument means no undo manager.
OstralEditor::BoutonDelta::BoutonDelta (juce::RangedAudioParameter& parametre)
    : attachment (parametre, [this] (float v) { actif = v > 0.5f; repaint(); }, nullptr)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Runs the callback once with the current value; without it the light would stay off until the
    // next change.
    attachment.sendInitialUpdate();
}

OstralEditor::BoutonDelta::~BoutonDelta() = default;

void OstralEditor::BoutonDelta::mouseDown (const juce::MouseEvent&)
{
    appui = true;
    repaint();
}

void OstralEditor::BoutonDelta::mouseUp (const juce::MouseEvent& e)
{
    // Cleared wherever the button is released, so a drag off the key brings it up without touching
    // the parameter.
    appui = false;

    // One complete gesture; `actif` changes when the parameter tells us it did.
    if (getLocalBounds().contains (e.getPosition()))
        attachment.setValueAsCompleteGesture (actif ? 0.0f : 1.0f);

    repaint();
}

void OstralEditor::BoutonDelta::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    const float w = (float) getWidth();
    const float x0 = w * 0.5f - 32.0f;
    // Pressed, the key drops from 26 to 27.5 while its shadow rises from 29 to 27, which closes
    // the gap between them.
    const float kt = appui ? 27.5f : 26.0f;

    g.setColour (pal.encre);
    g.setFont (espacee (12.5f));
    g.drawText ("DELTA", juce::Rectangle<float> (0.0f, 0.0f, w, std::min ((float) getHeight(), 16.0f)), juce::Justification::centred, true);

    g.setColour (teinte::ombreDouce);
    g.fillRoundedRectangle (x0, appui ? 27.0f : 29.0f, 64.0f, 40.0f, 6.0f);

    g.setGradientFill (juce::ColourGradient (ostral::argent, x0, 26.0f, teinte::toucheBas, x0, 66.0f, false));
    g.fillRoundedRectangle (x0, kt, 64.0f, 40.0f, 6.0f);
    g.setColour (teinte::ombreDouce);
    g.drawRoundedRectangle (x0, kt, 64.0f, 40.0f, 6.0f, 1.0f);

    voyant (g, { x0 + 32.0f, kt + 20.0f }, 5.5f, pal.ambre, actif ? 1.0f : 0.0f);

    g.setColour (pal.encreDouce);
    g.setFont (police (10.5f, true));
    g.drawText (actif ? juce::String (juce::CharPointer_UTF8 ("ce qui est retir\xc3\xa9")) : juce::String ("le son"),
                juce::Rectangle<float> (0.0f, 73.0f, w, 14.0f), juce::Justification::centred, true);
}
