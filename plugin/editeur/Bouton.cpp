/*
 * Binds a hidden rotary slider to one parameter and draws a whole knob around it. The attachment
 * moves the slider, the slider's change callback asks for a repaint, and paint() reads the value
 * back from the slider, so drags and host changes take the same path. Ticks, marks and pointer all
 * get their place from angle() and point(), which keeps them aligned.
 */
#include "Bouton.h"

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // Height of the knob's centre. resized() puts the 90-pixel slider at y = 37, and 37 + 45 = 82;
    // the fixed ellipses in paint() rely on the same centre, so these numbers must move together.
    constexpr float centreY = 82.0f;
}

OstralEditor::Bouton::Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, const char* l,
                              std::vector<Repere> r, std::function<juce::String (double)> t)
    : legende (juce::CharPointer_UTF8 (l)), reperes (std::move (r)), texteValeur (std::move (t))
{
    // `id` must name a parameter of the tree: its default value is read through this pointer
    // below.
    auto* parametre = arbre.getParameter (id);
    jassert (parametre != nullptr && texteValeur != nullptr);

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // A 1.5π sweep, clockwise from 1.25π, which is the same direction as the −0.75π where angle()
    // starts. Changing one without the other would part the slider's travel from the drawing.
    slider.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider works in the parameter's own unit, so the normalised default is converted first.
    // An Alt-click resets as a double-click does.
    slider.setDoubleClickReturnValue (true, parametre->convertFrom0to1 (parametre->getDefaultValue()), juce::ModifierKeys::altModifier);
    slider.setLookAndFeel (&sansDessin);
    // A vertical drag of 260 pixels covers the full range.
    slider.setMouseDragSensitivity (260);
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);

    // Gives the slider the parameter's range, on which angle() depends. Declared after `slider`,
    // the attachment is destroyed before it.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (arbre, id, slider);

    // Only the slider's square takes the mouse: clicks on the caption, marks and value text
    // reach whatever lies beneath.
    setInterceptsMouseClicks (false, true);
}

OstralEditor::Bouton::~Bouton()
{
    // The look-and-feel is shared and outlives the knob, so the slider lets go of it before being
    // destroyed.
    slider.setLookAndFeel (nullptr);
}

void OstralEditor::Bouton::setTooltip (const juce::String& texte)
{
    juce::SettableTooltipClient::setTooltip (texte);
    slider.setTooltip (texte);
}

void OstralEditor::Bouton::resized()
{
    slider.setBounds (juce::roundToInt ((float) getWidth() * 0.5f - 45.0f), 37, 90, 90);
}

// Goes through the slider's own range, so any skew applies to marks and pointer alike. Proportion
// 0 gives −0.75π, 0.5 gives 0 (straight up) and 1 gives +0.75π.
float OstralEditor::Bouton::angle (double valeur) const
{
    // The framework forgot const here; the conversion changes nothing.
    return (float) const_cast<juce::Slider&> (slider).valueToProportionOfLength (valeur) * 1.5f * pi - 0.75f * pi;
}

juce::Point<float> OstralEditor::Bouton::point (float rayon, float theta) const
{
    // Sine goes with x and cosine with y because angles start from straight up; y grows downwards,
    // hence the minus. At θ = 0 the point is `rayon` above the centre, at π/2 it is `rayon` to the
    // right.
    return { (float) getWidth() * 0.5f + rayon * std::sin (theta), centreY - rayon * std::cos (theta) };
}

bool OstralEditor::Bouton::graduationVisible (int i) const
{
    // Ticks are 0.15π (about 0.47 rad) apart, so a mark hides one tick at most: a mark at
    // mid-travel hides only i = 5.
    const float theta = (float) i * 1.5f * pi / 10.0f - 0.75f * pi;
    return std::none_of (reperes.begin(), reperes.end(), [&] (const Repere& r) { return std::abs (angle (r.valeur) - theta) < 0.12f; });
}

juce::Rectangle<float> OstralEditor::Bouton::boiteLibelle (const Repere& r) const
{
    // Must be the font paint() uses for the labels, or the measured width would not fit the text.
    const auto f = police (11.0f, true);
    const auto& libelle = r.libelle;
    juce::GlyphArrangement glyphes;
    glyphes.addLineOfText (f, libelle, 0.0f, 0.0f);
    const float w = glyphes.getBoundingBox (0, -1, true).getWidth();
    const float h = f.getHeight();
    const float theta = angle (r.valeur);
    // The half-size seen along the radius is added so that labels clear the marks, which end at
    // 49.5. A label 20 wide and 11 high sits at 57.5 when straight above and at 62 when directly
    // to the side.
    const float rayon = 52.0f + w * 0.5f * std::abs (std::sin (theta)) + h * 0.5f * std::abs (std::cos (theta));
    return juce::Rectangle<float> (w + 4.0f, h + 2.0f).withCentre (point (rayon, theta));
}

void OstralEditor::Bouton::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    const float w = (float) getWidth();
    const float cx = w * 0.5f;

    g.setColour (pal.encre);
    g.setFont (espacee (12.5f));
    g.drawText (legende, juce::Rectangle<float> (0.0f, 0.0f, w, std::min ((float) getHeight(), 16.0f)), juce::Justification::centred, true);

    // Scale ticks, hidden near the marks.
    g.setColour (pal.encreDouce);
    for (int i = 0; i <= 10; ++i)
        if (graduationVisible (i))
        {
            const float theta = (float) i * 1.5f * pi / 10.0f - 0.75f * pi;
            g.drawLine ({ point (43.0f, theta), point (48.0f, theta) }, 1.2f);
        }

    // Marks and their labels.
    g.setFont (police (11.0f, true));
    for (const auto& r : reperes)
    {
        const float theta = angle (r.valeur);
        g.setColour (pal.encre);
        g.drawLine ({ point (43.0f, theta), point (49.5f, theta) }, 1.6f);
        g.drawText (r.libelle, boiteLibelle (r), juce::Justification::centred, false);
    }

    // Body: shadow, turned metal, knurled rim, cap, highlight.
    g.setColour (teinte::ombreDouce);
    // The shadow is wider than the body and centred about 5.4 pixels lower, so it shows mainly
    // underneath.
    g.fillEllipse (cx - 36.55f, 50.89f, 73.1f, 73.1f);

    g.setGradientFill (juce::ColourGradient (teinte::corpsClair, cx - 34.0f, 48.0f, teinte::corpsFonce, cx + 34.0f, 116.0f, false));
    g.fillEllipse (cx - 34.0f, 48.0f, 68.0f, 68.0f);

    // One line every 6°. The count must stay even for strong and faint lines to keep alternating
    // where the circle closes.
    for (int j = 0; j < 60; ++j)
    {
        const float theta = (float) j * 2.0f * pi / 60.0f;
        g.setColour (j % 2 == 0 ? teinte::moletageFort : teinte::moletageFaible);
        g.drawLine ({ point (28.56f, theta), point (33.49f, theta) }, 1.0f);
    }

    const juce::Rectangle<float> chapeau (cx - 26.52f, 55.48f, 53.04f, 53.04f);
    g.setColour (teinte::bagueChapeau);
    g.drawEllipse (chapeau, 1.2f);
    g.setGradientFill (juce::ColourGradient (teinte::chapeauClair, cx - 9.282f, 70.066f, teinte::chapeauFonce, cx + 15.912f, 100.564f, true));
    g.fillEllipse (chapeau);

    g.setColour (teinte::eclat);
    g.fillEllipse (cx - 19.89f, 63.436f, 23.868f, 13.26f);

    // Pointer, with its shadow.
    const float theta = angle (slider.getValue());
    // Runs from inside the cap (radius 26.52) to just short of the body's edge (radius 34).
    const juce::Line<float> aiguille (point (7.48f, theta), point (31.62f, theta));
    g.setColour (teinte::ombreAiguille);
    g.drawLine ({ aiguille.getStart().translated (0.8f, 0.8f), aiguille.getEnd().translated (0.8f, 0.8f) }, 3.4f);
    g.setColour (ostral::argent);
    g.drawLine (aiguille, 3.0f);

    g.setColour (pal.encre);
    g.setFont (chasse (11.5f, true));
    g.drawText (texte(), juce::Rectangle<float> (0.0f, 137.18f, w, 14.0f), juce::Justification::centred, true);
}
