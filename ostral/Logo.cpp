/*
 * Turns two SVG path strings, the icon and the word-mark, into vector outlines and paints them at
 * whatever size and place the caller asks for. The strings are parsed on the first call that needs
 * them and then shared read-only. Each drawing call copies an outline, transforms the copy and
 * fills it, so nothing has to be set up beforehand and no call affects the next.
 */
#include "Logo.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostral
{

namespace
{
    // A ceiling line and nine rounded bars, the middle five flat just under it.
    constexpr const char* icone =
        "M6.5 10 L93.5 10 A2 2 0 0 1 93.5 14 L6.5 14 A2 2 0 0 1 6.5 10 Z"
        "M4.5 67.5 A3.5 3.5 0 0 1 11.5 67.5 L11.5 86.5 A3.5 3.5 0 0 1 4.5 86.5 Z"
        "M15 43.5 A3.5 3.5 0 0 1 22 43.5 L22 86.5 A3.5 3.5 0 0 1 15 86.5 Z"
        "M25.5 20 L32.5 20 L32.5 86.5 A3.5 3.5 0 0 1 25.5 86.5 Z"
        "M36 20 L43 20 L43 86.5 A3.5 3.5 0 0 1 36 86.5 Z"
        "M46.5 20 L53.5 20 L53.5 86.5 A3.5 3.5 0 0 1 46.5 86.5 Z"
        "M57 20 L64 20 L64 86.5 A3.5 3.5 0 0 1 57 86.5 Z"
        "M67.5 20 L74.5 20 L74.5 86.5 A3.5 3.5 0 0 1 67.5 86.5 Z"
        "M78 43.5 A3.5 3.5 0 0 1 85 43.5 L85 86.5 A3.5 3.5 0 0 1 78 86.5 Z"
        "M88.5 67.5 A3.5 3.5 0 0 1 95.5 67.5 L95.5 86.5 A3.5 3.5 0 0 1 88.5 86.5 Z";

    // "OSTRAL" in square capitals of our own drawing: strokes of 118 × 140 units, rounded outer
    // corners, counters wound the other way so that they stay open.
    constexpr const char* mot =
        "M221 -816 L440 -816 Q622 -816 622 -601 L622 -215 Q622 0 440 0 L221 0 Q39 0 39 -215 L39 -601 Q39 -816 221 -816Z"
        "M248 -676 Q157 -676 157 -569 L157 -247 Q157 -140 248 -140 L412 -140 Q503 -140 503 -247 L503 -569 Q503 -676 412 -676Z"
        "M1182 -816 L836 -816 Q672 -816 672 -623 L672 -531 Q672 -338 836 -338 L1064 -338 L1064 -140 L672 -140 L672 0 L1018 0 Q1182 0 1182 -193 L1182 -285 Q1182 -478 1018 -478 L790 -478 L790 -676 L1182 -676Z"
        "M1232 -816 L1742 -816 L1742 -676 L1546 -676 L1546 0 L1428 0 L1428 -676 L1232 -676Z"
        "M1792 0 L1792 -816 L2138 -816 Q2302 -816 2302 -623 L2302 -537 Q2302 -376 2184 -349 L2320 0 L2188 0 L2061 -338 L1910 -338 L1910 0Z"
        "M1910 -676 L1910 -478 L2129 -478 Q2184 -478 2184 -542 L2184 -612 Q2184 -676 2129 -676Z"
        "M2370 0 L2598 -816 L2725 -816 L2953 0 L2825 0 L2775 -183 L2548 -183 L2497 0Z"
        "M2661 -644 L2584 -317 L2739 -317Z"
        "M3003 -816 L3121 -816 L3121 -140 L3422 -140 L3422 0 L3003 0Z";
}

const Traces& lesTraces()
{
    // The initialisers follow the order of the fields in Traces. Both are juce::Path, so swapping
    // them would still compile and exchange the two drawings.
    static const Traces traces { juce::Drawable::parseSVGPath (icone), juce::Drawable::parseSVGPath (mot) };
    return traces;
}

namespace
{
    // The icon, already placed, in its diagonal gradient.
    void remplirIcone (juce::Graphics& g, const juce::Path& icone, juce::Colour debutDegrade, juce::Colour finDegrade)
    {
        // Measured on the path as already transformed, so the gradient spans the icon corner to
        // corner at any size. Called before the transform, it would be laid out in the icon's own
        // units instead.
        const auto boite = icone.getBounds();
        g.setGradientFill (juce::ColourGradient (debutDegrade, boite.getBottomLeft(), finDegrade, boite.getTopRight(), false));
        g.setOpacity (1.0f);
        g.fillPath (icone);
    }
}

void dessinerIcone (juce::Graphics& g, juce::Rectangle<float> zone, juce::Colour debutDegrade, juce::Colour finDegrade)
{
    // A copy: applyTransform changes the path in place, and the shared outline is const.
    auto icone = lesTraces().icone;
    icone.applyTransform (icone.getTransformToScaleToFit (zone, true));
    remplirIcone (g, icone, debutDegrade, finDegrade);
}

void dessinerLogo (juce::Graphics& g, juce::Point<float> ancre, float taille, juce::Colour couleurMot,
                   juce::Colour debutDegrade, juce::Colour finDegrade)
{
    const auto& traces = lesTraces();
    // The icon is 80 units high (y 10 to 90), so this scale makes it 1.5 × taille: for taille =
    // 80, s = 1.5 and the icon is 120 high.
    const float s = 1.5f * taille / 80.0f;

    auto icone = traces.icone;
    // Applied left to right: the left edge (x 4.5) and vertical middle (y 50) go to the origin
    // first, so that scaling leaves them there and the last step puts them on the anchor.
    icone.applyTransform (juce::AffineTransform::translation (-4.5f, -50.0f).scaled (s).translated (ancre));
    remplirIcone (g, icone, debutDegrade, finDegrade);

    const float w = taille / 750.0f;
    auto mot = traces.mot;
    // Past the icon's 91 units of width comes a gap of 0.35 × taille; 39 × w cancels the blank
    // before the first letter. For taille = 80 the word starts 136.5 + 28 = 164.5 right of the
    // anchor. Its baseline lies 40 below the anchor and its capitals, 816 × w or about 87 high,
    // reach about 47 above, roughly centred on the icon.
    mot.applyTransform (juce::AffineTransform::scale (w).translated (ancre.x + 91.0f * s + 0.35f * taille - 39.0f * w,
                                                                     ancre.y + 0.5f * taille));
    g.setColour (couleurMot);
    g.fillPath (mot);
}

} // namespace ostral
