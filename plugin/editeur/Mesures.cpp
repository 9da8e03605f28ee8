// The two screens of the editor: the meters (IN, OUT, CLIP, LIMIT and the ceiling line) and the
// ghost-peak counter.
#include "../PluginEditor.h"

namespace
{
    // The inset frame shared by both screens: a light edge below, the dark glass, a dark rim.
    void cadre (juce::Graphics& g, juce::Rectangle<float> m)
    {
        // This outline is 3 pixels larger than the glass and centred one pixel lower, so it shows
        // most along the bottom. It spills outside `m`, where the caller must leave a little room.
        g.setColour (teinte::cadreReflet);
        g.drawRoundedRectangle (m.getX() - 1.5f, m.getY() - 0.5f, std::max (0.0f, m.getWidth() + 3.0f),
                                std::max (0.0f, m.getHeight() + 3.0f), 7.0f, 1.0f);
        g.setColour (paletteActuelle->ecran);
        g.fillRoundedRectangle (m, 6.0f);
        g.setColour (teinte::cadreBord);
        g.drawRoundedRectangle (m, 6.0f, 1.2f);
    }

    // The bar zone's two scales: level from -30 dB (bottom) to +6 dB (top), reduction from 0 dB
    // (top) to 12 dB (bottom).
    struct Echelles
    {
        juce::Rectangle<float> z;

        float niveau (float v) const
        {
            // Levels outside the scale stick to its ends. In a zone 180 high, 0 dB gives t = 30
            // and lands 150 pixels above the bottom.
            const float t = v < -30.0f ? 0.0f : std::min (6.0f, v) + 30.0f;
            return z.getBottom() - z.getHeight() * t / 36.0f;
        }

        float reduction (float g) const
        {
            // Clamped to 0–12 dB, so 3 dB lies a quarter of the way down.
            const float t = g < 0.0f ? 0.0f : std::min (12.0f, g);
            return z.getY() + z.getHeight() * t / 12.0f;
        }
    };

    // A meter value the screens can draw: NaN and infinities read as silence.
    float sain (float v, float silence) { return std::isfinite (v) ? v : silence; }
}

void OstralEditor::dessinerMesures (juce::Graphics& g, juce::Rectangle<float> m) const
{
    const auto& pal = *paletteActuelle;
    // Keeps 28 pixels above the bars for the peak readouts and 40 below for names and captions: a
    // screen 240 high leaves bars of 172.
    const Echelles e { { m.getX() + 10.0f, m.getY() + 28.0f, std::max (0.0f, m.getWidth() - 20.0f),
                         std::max (0.0f, m.getHeight() - 16.0f) - 52.0f } };
    const auto& z = e.z;
    // Read once per paint, so the bars, their colours and the red line agree on the same ceiling.
    const float plafond = processeur.parametres().getRawParameterValue (ostral::parametres::plafond.id)->load();

    cadre (g, m);

    g.setFont (chasse (9.0f, false));
    for (const int v : { 6, 0, -6, -12, -18, -24, -30 })
    {
        const float y = e.niveau ((float) v);
        g.setColour (teinte::grille);
        // The cast puts the one-pixel line on a whole pixel, which keeps it sharp.
        g.fillRect (juce::Rectangle<float> (z.getX() + 22.0f, (float) (int) y, 64.0f, 1.0f));
        g.setColour (teinte::graduation);
        g.drawText (v > 0 ? "+" + juce::String (v) : juce::String (v), juce::Rectangle<float> (z.getX(), y - 6.0f, 21.0f, 12.0f),
                    juce::Justification::centredRight);
    }

    for (const int r : { 0, 3, 6, 9, 12 })
    {
        const float y = e.reduction ((float) r);
        g.setColour (teinte::grille);
        g.fillRect (juce::Rectangle<float> (z.getX() + 108.0f, (float) (int) y, 64.0f, 1.0f));
        g.setColour (teinte::graduation);
        g.drawText (r == 0 ? juce::String ("0") : u8 ("\xe2\x88\x92") + juce::String (r),
                    juce::Rectangle<float> (z.getX() + 174.0f, y - 6.0f, 22.0f, 12.0f), juce::Justification::centredLeft);
    }

    // Each bar is 26 wide. The first two fill 24–50 and 58–84 over the level grid (22–86), the
    // others 110–136 and 144–170 over the reduction grid (108–172); moving a bar means moving its
    // grid.
    dessinerJauge (g, z, z.getX() + 24.0f, jaugeIn, false, pal.mesure, "IN", plafond, e.niveau (plafond));
    dessinerJauge (g, z, z.getX() + 58.0f, jaugeOut, false, pal.mesure, "OUT", plafond, e.niveau (plafond));
    dessinerJauge (g, z, z.getX() + 110.0f, jaugeClip, true, pal.ambre, "CLIP", plafond, e.niveau (plafond));
    dessinerJauge (g, z, z.getX() + 144.0f, jaugeLimit, true, pal.azur, "LIMIT", plafond, e.niveau (plafond));

    g.setColour (pal.rouge);
    // Drawn after the bars so that it stays visible across them, and only over the two level bars,
    // since the ceiling has no meaning on the reduction scale.
    g.drawLine (z.getX() + 20.0f, e.niveau (plafond), z.getX() + 88.0f, e.niveau (plafond), 1.6f);

    g.setColour (teinte::legendeEcran);
    g.setFont (espacee (8.0f));
    g.drawText ("TRUE PEAK", juce::Rectangle<float> (z.getX() + 18.0f, z.getBottom() + 22.0f, 72.0f, 10.0f), juce::Justification::centred);
    g.drawText (u8 ("RETIR\xc3\x89"), juce::Rectangle<float> (z.getX() + 104.0f, z.getBottom() + 22.0f, 72.0f, 10.0f),
                juce::Justification::centred);
}

// Draws one bar with its peak readout and name. `z` must be the zone used for the grid, and
// `yPlafond` the height of `plafond` in it; both ceiling arguments matter only for level bars.
void OstralEditor::dessinerJauge (juce::Graphics& g, juce::Rectangle<float> z, float x, const Jauge& j, bool reduction,
                                  juce::Colour couleur, const char* nom, float plafond, float yPlafond) const
{
    const auto& pal = *paletteActuelle;
    const Echelles e { z };
    // The fallbacks draw as an empty bar: −60 lies below the scale and reads as a dash, and a
    // reduction of 0 has no height.
    const float niveau = sain (j.niveau, reduction ? 0.0f : -60.0f);
    const float crete = sain (j.crete, reduction ? 0.0f : -60.0f);

    g.setColour (teinte::pisteJauge);
    g.fillRoundedRectangle (x, z.getY(), 26.0f, z.getHeight(), 3.0f);

    // A reduction hangs from the top; a level stands on the bottom.
    const float haut = reduction ? z.getY() : e.niveau (niveau);
    const float hauteur = reduction ? z.getHeight() * juce::jlimit (0.0f, 12.0f, niveau) / 12.0f : z.getBottom() - haut;

    // Under half a pixel there is nothing worth drawing.
    if (hauteur > 0.5f)
    {
        g.setGradientFill (juce::ColourGradient (couleur, x, haut, couleur.withAlpha ((juce::uint8) 0x8C), x, haut + hauteur, false));
        g.fillRoundedRectangle (x, haut, 26.0f, hauteur, 3.0f);

        // The part of a level bar above the ceiling line turns amber.
        if (! reduction && niveau > plafond)
        {
            // Covers the bar from its top down to the ceiling line: at +2 dB with a ceiling of −1,
            // 3 of the 36 dB, so 15 pixels in a zone 180 high.
            g.setColour (pal.ambre.withAlpha ((juce::uint8) 0xE6));
            g.fillRoundedRectangle (x, e.niveau (niveau), 26.0f, yPlafond - e.niveau (niveau), 3.0f);
        }
    }

    // The readout follows the peak, not the bar's level, so it can be amber while the bar is below
    // the ceiling. The 0.01 dB margin keeps a peak sitting right at the ceiling in the normal
    // colour.
    if (reduction)
        g.setColour (couleur);
    else
        g.setColour (crete > plafond + 0.01f ? pal.ambre : pal.mesure);

    g.setFont (chasse (10.0f, true));
    g.drawText (reduction ? texteReduction (crete) : texteNiveau (crete), juce::Rectangle<float> (x - 8.0f, z.getY() - 20.0f, 42.0f, 16.0f), juce::Justification::centred);

    g.setColour (teinte::nomJauge);
    g.setFont (espacee (9.0f));
    g.drawText (nom, juce::Rectangle<float> (x - 10.0f, z.getBottom() + 6.0f, 46.0f, 14.0f), juce::Justification::centred);
}

void OstralEditor::dessinerPics (juce::Graphics& g, juce::Rectangle<float> zone) const
{
    const float iw = std::max (0.0f, zone.getWidth() - 28.0f);
    const float ih = std::max (0.0f, zone.getHeight() - 16.0f);
    // The title takes up to 12 pixels and the count gets the rest: a zone 60 high leaves 44 inside
    // the margins, so 32 for the count.
    const float th = std::min (12.0f, ih);
    const float ry = zone.getY() + 8.0f + th;
    const float rh = ih - th;
    const float x = zone.getX() + 14.0f;

    cadre (g, zone);

    g.setColour (teinte::titreEcran);
    g.setFont (espacee (9.0f));
    g.drawText (u8 ("PICS FANT\xc3\x94MES ATTRAP\xc3\x89S"), juce::Rectangle<float> (x, zone.getY() + 8.0f, iw, th),
                juce::Justification::centredLeft);

    const int n = processeur.moteur().nombrePicsFantomes();
    const auto compte = juce::String (n);
    const auto policeCompte = chasse (30.0f, true);
    // The count takes its own width plus a gap of 14, capped at the inner width so that the texts
    // on its right never get a negative width.
    const float w1 = std::min (iw, policeCompte.getStringWidthFloat (compte) + 14.0f);
    g.setColour (n > 0 ? paletteActuelle->ambre : teinte::compteNul);
    g.setFont (policeCompte);
    g.drawText (compte, juce::Rectangle<float> (x, ry, w1, rh), juce::Justification::centredLeft);

    const int d = processeur.moteur().nombreDepassements();
    g.setColour (teinte::texteEcran);
    g.setFont (police (11.5f, false));
    // Aligned to the bottom of the upper half, while the hint below is aligned to the top of the
    // lower half, so the two lines meet in the middle whatever the height.
    g.drawText (texteDepassements (d),
                juce::Rectangle<float> (x + w1, ry, iw - w1, rh / 2.0f), juce::Justification::bottomLeft);

    g.setColour (teinte::indice);
    g.setFont (police (10.5f, false));
    g.drawText (u8 ("un clic : remise à zéro (à chaque lecture aussi)"),
                juce::Rectangle<float> (x + w1, ry + rh / 2.0f, iw - w1, rh - rh / 2.0f), juce::Justification::topLeft);
}

juce::String OstralEditor::texteNiveau (float crete)
{
    // The threshold lies just above the −60 that dessinerJauge() puts in place of an invalid peak,
    // so such a peak shows as a dash.
    return crete <= -59.0f ? u8 ("\xe2\x80\x94") : signe (crete, 1);
}

juce::String OstralEditor::texteReduction (float crete)
{
    // Below 0.05 one decimal would round to zero, so a plain 0 is shown without a minus. The
    // reduction itself is a positive number; the sign is added here.
    return crete < 0.05f ? juce::String ("0") : u8 ("\xe2\x88\x92") + virgule (crete, 1);
}

juce::String OstralEditor::texteDepassements (int nombre)
{
    // French takes the plural from 2 upwards, so 0 and 1 both get the singular.
    return "sur " + juce::String (nombre) + (nombre >= 2 ? u8 (" dépassements du plafond") : u8 (" dépassement du plafond"));
}
