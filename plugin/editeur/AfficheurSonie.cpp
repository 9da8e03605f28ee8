#include "AfficheurSonie.h"

#include "../DecisionAuto.h"
#include "belvane/texte/Nombres.h"

#include <cmath>

namespace
{
    using belvane::texte::nombre;
    using belvane::texte::u8;

    juce::String valeur (float v)
    {
        // Below −70 LUFS a reading says nothing a listener could use.
        return std::isnan (v) || v < -70.0f ? u8 ("\xe2\x80\x94") : nombre (v, 1);
    }

    // The text column's width; the screen takes the rest.
    constexpr int largeurTexte = 330;

    // The screen's scale, LUFS, and the shortest span it shows: a minute, filled from the right.
    constexpr float hautLufs = 0.0f, basLufs = -36.0f;
    constexpr double valeursMin = 600.0;
}

OstralEditor::AfficheurSonie::AfficheurSonie (belvane::Sonometre& s)
    : sonometre (s)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    affiche = texte (sonometre.lecture());
}

juce::String OstralEditor::AfficheurSonie::texte (const belvane::Sonometre::Lecture& l)
{
    const auto point = u8 (" \xc2\xb7 ");
    const bool plage = ! std::isnan (l.plage);
    return u8 ("Sonie : momentanée ") + valeur (l.momentanee) + point + "court terme " + valeur (l.courtTerme) + point
           + u8 ("intégrée ") + valeur (l.integree) + " LUFS" + point + "plage " + (plage ? nombre (l.plage, 1) : u8 ("\xe2\x80\x94"))
           + " LU";
}

juce::Rectangle<int> OstralEditor::AfficheurSonie::ecranCourbe() const noexcept
{
    return getLocalBounds().withTrimmedLeft (largeurTexte);
}

void OstralEditor::AfficheurSonie::suivre()
{
    if (auto t = texte (sonometre.lecture()); t != affiche)
    {
        affiche = std::move (t);
        repaint (getLocalBounds().withWidth (largeurTexte));
    }

    // A new value every 100 ms; a reset empties the history.
    const auto n = sonometre.historique().nombre();
    const float integree = sonometre.lecture().integree;

    if (n != valeursVues || ! (integree == integreeVue || (std::isnan (integree) && std::isnan (integreeVue))))
    {
        valeursVues = n;
        integreeVue = integree;
        repaint (ecranCourbe());
    }
}

void OstralEditor::AfficheurSonie::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()))
        sonometre.remettre();
}

void OstralEditor::AfficheurSonie::paint (juce::Graphics& g)
{
    // The numbers on two lines: the moment, then the whole since the last reset.
    const auto coupure = affiche.indexOf (u8 (" \xc2\xb7 intégrée"));
    auto zone = getLocalBounds().withWidth (largeurTexte - 10).reduced (0, 3);
    g.setFont (police (12.5f, false));
    g.setColour (paletteActuelle->texte);
    g.drawFittedText (affiche.substring (0, coupure),
                      zone.removeFromTop (zone.getHeight() / 2), juce::Justification::centredLeft, 1, 0.85f);
    g.setColour (paletteActuelle->texteDiscret);
    g.drawFittedText (affiche.substring (coupure + 3), zone, juce::Justification::centredLeft, 1, 0.85f);

    peindreCourbe (g, ecranCourbe().toFloat());
}

void OstralEditor::AfficheurSonie::peindreCourbe (juce::Graphics& g, juce::Rectangle<float> ecran)
{
    // The panel's screens sit in a frame; this one, on the window, in a faint edge that shows in
    // the dark theme too.
    g.setColour (paletteActuelle->ecran);
    g.fillRoundedRectangle (ecran, 4.0f);
    g.setColour (paletteActuelle->texteDiscret.withMultipliedAlpha (0.35f));
    g.drawRoundedRectangle (ecran.reduced (0.5f), 4.0f, 1.0f);
    const auto z = ecran.reduced (8.0f, 5.0f);
    const auto y = [&z] (float lufs)
    {
        return z.getY() + (hautLufs - std::clamp (lufs, basLufs, hautLufs)) / (hautLufs - basLufs) * z.getHeight();
    };

    g.setColour (teinte::grille);
    for (const float l : { -12.0f, -24.0f })
        g.drawHorizontalLine ((int) y (l), z.getX(), z.getRight());

    // The target, and the integrated loudness once there is one.
    const float cible = (float) ObjectifAuto {}.lufs;
    g.setColour (paletteActuelle->azur.withAlpha (0.8f));
    g.drawHorizontalLine ((int) y (cible), z.getX(), z.getRight());
    g.setFont (chasse (10.0f, false));
    g.setColour (teinte::legendeEcran);
    g.drawText (nombre (cible, 0), juce::Rectangle<float> (z.getX(), y (cible) + 1.0f, 30.0f, 11.0f), juce::Justification::centredLeft);

    if (const float integree = sonometre.lecture().integree; ! std::isnan (integree) && integree > -70.0f)
    {
        const float tirets[] = { 4.0f, 3.0f };
        g.setColour (teinte::graduation);
        g.drawDashedLine ({ z.getX(), y (integree), z.getRight(), y (integree) }, tirets, 2, 1.0f);
    }

    // The curve, column by column: in each, a bar from the lowest to the highest value that falls
    // there, reaching the column before so that the line stays whole.
    sonometre.historique().copier (valeurs);
    const int n = (int) valeurs.size(), colonnes = (int) z.getWidth();
    const double parColonne = std::max (valeursMin, (double) n) / colonnes;
    float precedente = NAN;
    g.setColour (paletteActuelle->mesure);

    for (int x = 0; x < colonnes; ++x)
    {
        // The values of column x, counted back from the newest at the right edge.
        const int fin = n - (int) std::floor ((colonnes - 1 - x) * parColonne);
        const int debut = std::max (0, n - (int) std::floor ((colonnes - x) * parColonne));
        float haut = NAN, bas = NAN, derniere = NAN;

        for (int i = std::max (0, debut); i < fin; ++i)
            if (! std::isnan (valeurs[(size_t) i]) && valeurs[(size_t) i] > -70.0f)
            {
                const float v = y (valeurs[(size_t) i]);
                haut = std::isnan (haut) ? v : std::min (haut, v);
                bas = std::isnan (bas) ? v : std::max (bas, v);
                derniere = v;
            }

        if (std::isnan (haut))
        {
            precedente = fin > debut ? NAN : precedente;   // a gap breaks the line; no value yet keeps it
            continue;
        }

        if (! std::isnan (precedente))
        {
            haut = std::min (haut, precedente);
            bas = std::max (bas, precedente);
        }

        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (z.getX() + (float) x, haut - 0.75f, z.getX() + (float) x + 1.0f, bas + 0.75f));
        precedente = derniere;
    }

    // The span shown.
    const int secondes = (int) std::lround (std::max (valeursMin, (double) n) * belvane::HistoriqueSonie::pas);
    g.setColour (teinte::legendeEcran);
    g.drawText (juce::String (secondes / 60) + ":" + juce::String (secondes % 60).paddedLeft ('0', 2),
                juce::Rectangle<float> (z.getRight() - 40.0f, z.getBottom() - 11.0f, 40.0f, 11.0f), juce::Justification::centredRight);
}
