#include "AfficheurSonie.h"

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

void OstralEditor::AfficheurSonie::suivre()
{
    if (auto t = texte (sonometre.lecture()); t != affiche)
    {
        affiche = std::move (t);
        repaint();
    }
}

void OstralEditor::AfficheurSonie::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds().contains (e.getPosition()))
        sonometre.remettre();
}

void OstralEditor::AfficheurSonie::paint (juce::Graphics& g)
{
    g.setColour (paletteActuelle->texteDiscret);
    g.setFont (police (11.0f, false));
    g.drawFittedText (affiche, getLocalBounds(), juce::Justification::centredLeft, 1, 0.85f);
}
