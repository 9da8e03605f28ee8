/*
 * Turns the state of the processor's Auto controller into a key with a label, a light and a
 * progress bar. suivre() copies the controller's state into the members, and paint() draws from
 * those copies alone. A click is decided on the controller's live state, then suivre() runs at
 * once so the key shows the outcome.
 */
#include "BoutonAuto.h"

OstralEditor::BoutonAuto::BoutonAuto (OstralProcessor& p) : processeur (p) {}

OstralEditor::BoutonAuto::~BoutonAuto() = default;

void OstralEditor::BoutonAuto::suivre()
{
    using Auto = belvane::autoreglage::Auto;
    const auto& controleur = processeur.autoReglage();
    const auto s = controleur.etat();
    const int capacite = controleur.capacite();
    const int captures = controleur.captures();
    // A capacity below 1 counts as no progress, which also avoids dividing by zero.
    const float f = capacite < 1 ? 0.0f : (float) captures / (float) capacite;

    juce::String l;
    if (s == Auto::applique)
        l = "ANNULER L'AUTO";
    else if (s == Auto::calcul)
        l = u8 ("CALCUL\xe2\x80\xa6");
    else if (s == Auto::ecoute)
    {
        // A full capture counts as six seconds, rounded up: half full gives 3. At n = 0 the label
        // already says the computation is on, even if the state still reads as listening.
        const int n = (int) std::ceil ((1.0f - f) * 6.0f);
        // With nothing captured yet, the label asks for playback instead of counting down. The É
        // is a literal of its own because the C after it would be read as part of the hexadecimal
        // escape.
        l = n < 1 ? u8 ("CALCUL\xe2\x80\xa6")
          : captures > 0 ? u8 ("\xc3\x89" "COUTE\xe2\x80\xa6 ") + juce::String (n) + " s"
                         : u8 ("LANCE LA LECTURE\xe2\x80\xa6");
    }
    else
        l = "AUTO";

    const float p = s == Auto::ecoute && capacite >= 1 ? f : 0.0f;

    // `avancement` keeps the last accepted value, so small steps add up until they pass 0.003 and
    // are drawn. The label starts empty, so the first call goes through.
    if (l == libelle && s == etat && std::abs (p - avancement) <= 0.003f)
        return;

    libelle = l;
    etat = s;
    avancement = p;
    repaint();
}

void OstralEditor::BoutonAuto::mouseEnter (const juce::MouseEvent&) { survol = true; repaint(); }
void OstralEditor::BoutonAuto::mouseExit (const juce::MouseEvent&) { survol = false; repaint(); }
void OstralEditor::BoutonAuto::mouseDown (const juce::MouseEvent&) { appui = true; repaint(); }

void OstralEditor::BoutonAuto::mouseUp (const juce::MouseEvent& e)
{
    using Auto = belvane::autoreglage::Auto;
    appui = false;

    // Releasing outside the key drops the click.
    if (getLocalBounds().contains (e.getPosition()))
    {
        auto& controleur = processeur.autoReglage();

        switch (controleur.etat())
        {
            case Auto::repos:
            case Auto::echec:    controleur.demarrer(); break;   // refuses with its own message when not ready
            case Auto::ecoute:   controleur.annuler(); break;
            case Auto::applique: controleur.restaurer(); break;
            default:             break;                          // computing: nothing
        }
    }

    suivre();
    // suivre() may return without repainting, yet the key still has to come back up.
    repaint();
}

void OstralEditor::BoutonAuto::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    const float bw = std::max ((float) getWidth() - 2.0f, 0.0f);
    // The 5 pixels taken off leave room for the shadow: at rest it starts at y = 4 and ends at 4 +
    // (height − 5), one pixel inside the component.
    const float bh = std::max (std::max ((float) getHeight() - 2.0f, 0.0f) - 3.0f, 0.0f);
    // Pressed, the key goes down 1.5 pixels while its shadow offset shrinks from 3 to 1.
    const float dy = appui ? 2.5f : 1.0f;

    g.setColour (pal.ombre);
    g.fillRoundedRectangle (1.0f, dy + (appui ? 1.0f : 3.0f), bw, bh, 6.0f);

    g.setGradientFill (juce::ColourGradient (survol ? teinte::toucheSurvol : ostral::argent, 1.0f, dy,
                                             teinte::toucheBas, 1.0f, dy + bh, false));
    g.fillRoundedRectangle (1.0f, dy, bw, bh, 6.0f);
    g.setColour (teinte::ombreDouce);
    g.drawRoundedRectangle (1.0f, dy, bw, bh, 6.0f, 1.0f);

    using belvane::autoreglage::Auto;
    const bool ecoute = etat == Auto::ecoute;
    const bool allume = etat == Auto::ecoute || etat == Auto::calcul || etat == Auto::applique;
    voyant (g, { 18.0f, dy + bh / 2.0f - (ecoute ? 2.0f : 0.0f) }, 5.0f, pal.azur, allume ? 1.0f : 0.0f);

    // Leaves 30 pixels on the left for the light and 8 on the right.
    const float tw = std::max (std::max (bw - 30.0f, 0.0f) - 8.0f, 0.0f);
    const float th = ecoute ? std::max (bh - 7.0f, 0.0f) : bh;
    g.setColour (pal.encre);
    // Labels of 13 characters or more, such as the one that offers to undo, take the smaller size.
    g.setFont (police (libelle.length() < 13 ? 12.5f : 10.5f, true).withExtraKerningFactor (0.14f));
    g.drawFittedText (libelle, { 31, juce::roundToInt (dy), juce::roundToInt (tw), juce::roundToInt (th) },
                      juce::Justification::centred, 1, 0.8f);

    if (ecoute)
    {
        g.setColour (pal.ecran.withAlpha ((juce::uint8) 0xBF));
        g.fillRoundedRectangle (31.0f, dy + bh - 10.0f, tw, 4.0f, 2.0f);
        g.setColour (pal.azur);
        g.fillRoundedRectangle (31.0f, dy + bh - 10.0f, std::max (juce::jlimit (0.0f, 1.0f, avancement) * tw, 0.0f), 4.0f, 2.0f);
    }
}
