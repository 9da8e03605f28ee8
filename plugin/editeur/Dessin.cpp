/*
 * Holds the two palettes, the pointer to the one in force, the shared look-and-feel and the
 * drawing helpers for fonts and the indicator light. The paint methods read the colours through
 * the pointer each time they run, so a change of palette shows at the next repaint.
 */
#include "Dessin.h"

// Values follow the field order of Palette. All are colours, so a misplaced one still compiles and
// shifts the roles after it; a new field needs its value in both lists. Alpha comes first: 0x8C is
// about 55 %.
const Palette SOMBRE {
    juce::Colour (0xFF0A0A0A), juce::Colour (0xFF333333), juce::Colour (0xFFE8E4DC), juce::Colour (0x8CE8E4DC),
    juce::Colour (0x73000000), juce::Colour (0xFFFFFFFF), ostral::argent, ostral::acier, juce::Colour (0xFF141414),
    juce::Colour (0xFFE9ECF0), juce::Colour (0xFFAAB1BB), juce::Colour (0xFF8D95A0), ostral::acierNuit, ostral::acierVif,
    juce::Colour (0xFF0B0F14), juce::Colour (0xFFE2E8F0), juce::Colour (0xFFFFB020), juce::Colour (0xFF7DD3FC),
    juce::Colour (0xFFEF4444)
};

const Palette CLAIR {
    juce::Colour (0xFFF4F3F8), juce::Colour (0xFFCBC8D8), juce::Colour (0xFF17151F), juce::Colour (0xFF6D6A80),
    juce::Colour (0x38000000), juce::Colour (0xFF17151F), ostral::acier, juce::Colour (0xFF334155), juce::Colour (0xFFFFFFFF),
    juce::Colour (0xFFE9ECF0), juce::Colour (0xFFAAB1BB), juce::Colour (0xFF8D95A0), ostral::acierNuit, ostral::acierVif,
    juce::Colour (0xFF0B0F14), juce::Colour (0xFFE2E8F0), juce::Colour (0xFFFFB020), juce::Colour (0xFF7DD3FC),
    juce::Colour (0xFFEF4444)
};

// Must never be null: the paint methods dereference it without a test.
const Palette* paletteActuelle = &CLAIR;

SansDessin sansDessin;

juce::Font police (float taille, bool gras)
{
    return juce::Font (taille, gras ? juce::Font::bold : juce::Font::plain);
}

juce::Font chasse (float taille, bool gras)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), gras ? "Bold" : "Regular", taille);
}

juce::Font espacee (float taille)
{
    // The spacing is a share of the font height: 12.5 gives 1.75 pixels between letters.
    return police (taille, true).withExtraKerningFactor (0.14f);
}

// Painted from back to front: housing, halo, lamp, glint. The halo reaches 3.2 times the radius,
// so the caller needs that much room around the centre or it is clipped.
void voyant (juce::Graphics& g, juce::Point<float> c, float r, juce::Colour couleur, float allume)
{
    g.setColour (teinte::boitierVoyant);
    g.fillEllipse (juce::Rectangle<float> (2.0f * r + 4.0f, 2.0f * r + 4.0f).withCentre (c));

    const auto eteinte = couleur.withMultipliedBrightness (0.35f).withMultipliedSaturation (0.7f);
    // Blends from a dimmed, greyer version of the colour, so an unlit lamp still shows its hue.
    const auto lampe = eteinte.interpolatedWith (couleur, allume);

    if (allume > 0.05f)
    {
        g.setGradientFill (juce::ColourGradient (couleur.withAlpha (0.45f * allume), c,
                                                 couleur.withAlpha (0.0f), c.translated (3.2f * r, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (6.4f * r, 6.4f * r).withCentre (c));
    }

    g.setGradientFill (juce::ColourGradient (lampe.brighter (0.6f), c.translated (-0.4f * r, -0.5f * r),
                                             lampe.darker (0.4f), c.translated (r, r), true));
    g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c));

    g.setColour (juce::Colours::white.withAlpha (0.35f + 0.3f * allume));
    g.fillEllipse (juce::Rectangle<float> (0.7f * r, 0.45f * r).withCentre (c.translated (-0.3f * r, -0.42f * r)));
}
