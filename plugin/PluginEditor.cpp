/*
 * Builds the plugin's window, lays it out, animates its meters and paints it. The constructor ties
 * the controls to the processor's parameters, then starts a timer of about 30 ticks a second. A
 * tick empties the engine's meters into four gauges and asks for a repaint of the zones that show
 * them. Painting puts these live readings over a background kept as an image, which is redrawn
 * when the size, the scale or the palette changes. The zones computed in resized() are shared by
 * the painting, the partial repaints and the mouse test.
 */
#include "PluginEditor.h"

#include "editeur/Bouton.h"
#include "editeur/BoutonAuto.h"
#include "editeur/BoutonDelta.h"
#include "editeur/AfficheurSonie.h"
#include "ostral/Logo.h"

namespace
{
    const char* const bulleEntree = "Input : pousse le son dans Ostral. Plus tu pousses, plus il est fort, et plus le clipper et le limiteur travaillent.";
    // The literals are closed and reopened after some accents because a hex escape swallows every
    // hex digit that follows: without the break, the "c" of "chantillons" would become part of
    // \xa9.
    const char* const bullePlafond = "Ceiling : le plafond, en true peak. Rien ne sort au-dessus, m\xc3\xaame entre les \xc3\xa9" "chantillons (les pics fant\xc3\xb4mes). \xe2\x88\x92" "1 dBTP : ce que demandent Spotify, Apple Music et YouTube.";
    const char* const bulleCaractere = "Clip / Limit : qui tient les cr\xc3\xaates. Vers CLIP, le clipper les coupe net (du punch, un peu de grain quand on pousse fort) ; vers LIMIT, le limiteur baisse le gain en douceur (transparent). Au milieu : le clipper prend les plus grosses cr\xc3\xaates, le limiteur le reste.";
    const char* const bulleDouceur = "Soft : la forme de la coupe du clipper. 0 % = coupe nette ; 100 % = genou arrondi (plus doux, moins de grain).";
    const char* const bulleDelta = "Delta : tu n'entends QUE ce que Ostral retire. Pratique pour r\xc3\xa9gler \xc3\xa0 l'oreille : tant que ce qui sort ici ressemble \xc3\xa0 du souffle ou \xc3\xa0 des claquements discrets, ton son n'est pas ab\xc3\xaem\xc3\xa9.";
    const char* const bulleSonie = "Sonie de ce qui sort d'Ostral, en LUFS : momentan\xc3\xa9" "e (0,4 s), court terme (3 s) et int\xc3\xa9gr\xc3\xa9" "e depuis le d\xc3\xa9" "but de la lecture, avec la plage de sonie (LRA) ; \xc3\xa0 droite, le court terme au fil du temps, la cible d'Auto (\xe2\x88\x92" "10) et l'int\xc3\xa9gr\xc3\xa9" "e. Clique ici pour repartir de z\xc3\xa9ro.";
    const char* const bulleAuto = "Auto : lance la lecture et clique. Il \xc3\xa9" "coute ta piste 6 secondes, puis r\xc3\xa8gle les boutons d'apr\xc3\xa8s le son. Clique encore pour revenir aux r\xc3\xa9glages d'avant.";

    // A meter as the editor reads it: a host that hands the processor garbage shows silence.
    float lire (std::atomic<float>& m, float silence)
    {
        // Reading empties the meter, so a value can be taken once per step and what follows is
        // measured afresh. A second reader would steal peaks from the gauges.
        const float v = m.exchange (0.0f);
        return std::isfinite (v) ? v : silence;
    }

    // The window cannot be resized, and several offsets in resized() are plain pixel counts that
    // fit this size.
    constexpr int largeur = 940, hauteur = 520;
}

// ---- Ballistics --------------------------------------------------------------------------------

void OstralEditor::Jauge::suivreNiveau (float l, float dt) noexcept
{
    // The bar rises at once and falls by 20 dB per second, about 0.66 dB per 33 ms tick, down to
    // -60. It must be updated before tenir(), which may copy it into the readout.
    niveau = std::max (-60.0f, std::max (niveau - 20.0f * dt, l));
    tenir (l, dt);
}

void OstralEditor::Jauge::suivreReduction (float l, float dt) noexcept
{
    // Same ballistics for a reduction, which rests at 0 dB and falls back by 15 dB per second.
    niveau = std::max (0.0f, std::max (niveau - 15.0f * dt, l));
    tenir (l, dt);
}

void OstralEditor::Jauge::tenir (float l, float dt) noexcept
{
    // An equal level restarts the hold too, so a steady peak keeps its figure for as long as it
    // lasts.
    if (l >= crete)
    {
        crete = l;
        depuis = 0.0f;
        return;
    }

    // After a lone -6 dB peak, the readout stays at -6 for 1.5 s while the bar falls 30 dB, then
    // drops to the bar near -36. The timer is not reset there, so the two go down together until a
    // new level reaches the readout.
    depuis += dt;

    // Once the hold has passed, the readout follows the falling bar.
    if (depuis > 1.5f)
        crete = niveau;
}

void OstralEditor::avancer (double secondes)
{
    // The time step comes in as an argument and no clock is read here, so the ballistics depend on
    // elapsed time and not on how regularly the timer fires.
    const auto dt = (float) secondes;
    auto& m = processeur.moteur();

    // One millionth is exactly -120 dB, so the floor joins the curve without a jump and the
    // logarithm never sees zero.
    const auto niveau = [] (float v) { return v > 0.000001f ? 20.0f * std::log10 (v) : -120.0f; };
    jaugeIn.suivreNiveau (niveau (lire (m.picEntree, 0.0f)), dt);
    jaugeOut.suivreNiveau (niveau (lire (m.picSortie, 0.0f)), dt);
    jaugeClip.suivreReduction (lire (m.clipDb, 0.0f), dt);
    jaugeLimit.suivreReduction (lire (m.limitDb, 0.0f), dt);
}

double OstralEditor::pasEntre (double avantMs, double maintenantMs) noexcept
{
    // A window frozen for 3 s counts as 0.2 s, so a level bar falls by 4 dB at most in one step
    // instead of collapsing. A clock that goes backwards gives 0 and not a negative step, which
    // would make the bars climb.
    return juce::jlimit (0.0, 0.2, (maintenantMs - avantMs) / 1000.0);
}

// ---- Construction ------------------------------------------------------------------------------

OstralEditor::OstralEditor (OstralProcessor& p)
    : juce::AudioProcessorEditor (p), processeur (p), suivi ([this] (bool sombre) { appliquerTheme (sombre); })
{
    // Painting dereferences this pointer, so it is set before anything can be shown.
    paletteActuelle = suivi.estSombre() ? &SOMBRE : &CLAIR;

    auto& arbre = processeur.parametres();
    using namespace ostral::parametres;

    // The four knobs: parameter, caption, marks (the ends are the parameter's range, in figures
    // or in words), the value as its bubble says it, tooltip.
    const auto chiffre = [] (double v) { return juce::String (juce::roundToInt (v)); };
    // Without a word the mark shows its rounded value: bout (6) reads "6", while bout (50, "X")
    // would read "X" at the same position.
    const auto bout = [&chiffre] (double v, const char* mot = nullptr) { return Bouton::Repere { v, mot != nullptr ? juce::String (mot) : chiffre (v) }; };

    struct DefinitionBouton
    {
        // A reference to the editor's own member: assigning through it in the loop below is what
        // creates the knob.
        std::unique_ptr<Bouton>& bouton;
        const ostral::Parametre& parametre;
        const char* legende;
        std::vector<Bouton::Repere> reperes;
        std::function<juce::String (double)> texte;
        const char* bulle;
    };

    DefinitionBouton definitions[] = {
        { boutonEntree, entree, "INPUT", { bout (entree.minimum), bout (6), bout (12), bout (18), bout (entree.maximum) },
          [] (double v) { return "+" + virgule (v, 1) + " dB"; }, bulleEntree },
        { boutonPlafond, plafond, "CEILING", { bout (plafond.minimum), bout (-4), bout (-2), bout (-1), bout (plafond.maximum) },
          [] (double v) { return signe (v, 1) + " dBTP"; }, bullePlafond },
        { boutonCaractere, caractere, "CLIP / LIMIT", { bout (caractere.minimum, "CLIP"), bout (50), bout (caractere.maximum, "LIMIT") },
          [] (double v)
          {
              // The ends get words because rounding would otherwise show a share of 0 there. In
              // between, the two shares are split from one value: 30 reads "70 clip · 30 limit".
              if (v < 0.5)
                  return juce::String ("tout au clip");
              if (v > 99.5)
                  return juce::String ("tout au limiteur");
              return juce::String (juce::roundToInt (100.0 - v)) + u8 (" clip \xc2\xb7 ") + juce::String (juce::roundToInt (v)) + " limit";
          },
          bulleCaractere },
        { boutonDouceur, douceur, "SOFT", { bout (douceur.minimum), bout (50), bout (douceur.maximum) },
          [] (double v) { return juce::String (juce::roundToInt (v)) + " %"; }, bulleDouceur },
    };

    for (auto& d : definitions)
    {
        // The marks and the text function are moved out, so the table serves for a single pass.
        d.bouton = std::make_unique<Bouton> (arbre, d.parametre.id, d.legende, std::move (d.reperes), std::move (d.texte));
        d.bouton->setTooltip (u8 (d.bulle));
        addAndMakeVisible (*d.bouton);
    }

    boutonDelta = std::make_unique<BoutonDelta> (*arbre.getParameter (ostral::parametres::delta.id));
    boutonDelta->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    boutonDelta->setTooltip (u8 (bulleDelta));
    addAndMakeVisible (*boutonDelta);

    boutonAuto = std::make_unique<BoutonAuto> (processeur);
    boutonAuto->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    boutonAuto->setTooltip (u8 (bulleAuto));
    boutonAuto->suivre();
    addAndMakeVisible (*boutonAuto);

    // Takes up a message that is already there when the window opens; the timer repaints its zone
    // on a change alone.
    messageAuto = processeur.autoReglage().messageAAfficher();

    afficheurSonie = std::make_unique<AfficheurSonie> (processeur.sonometre());
    afficheurSonie->setTooltip (u8 (bulleSonie));
    addAndMakeVisible (*afficheurSonie);

    // This calls resized() at once, which dereferences the knobs, both buttons and the loudness
    // display: they must all exist by now.
    setSize (largeur, hauteur);
    setResizable (false, false);

    // Attached before the theme is applied, so that the change notice sent by appliquerTheme()
    // reaches the tooltip window with its final look and feel.
    bulles.setLookAndFeel (&lafBulles);
    appliquerTheme (suivi.estSombre());

    // Set just before the first step, which then covers almost no time instead of whatever the
    // field held.
    derniereHeure = juce::Time::getMillisecondCounterHiRes();
    pasDAnimation();
    startTimer (33);
}

OstralEditor::~OstralEditor()
{
    // No tick may run during teardown, and the tooltip window has to let go of the look and feel
    // before that object is destroyed.
    stopTimer();
    bulles.setLookAndFeel (nullptr);
}

OstralEditor::Bouton& OstralEditor::bouton (int i) const noexcept
{
    // Same order as on the panel, from 0 for Input to 3 for Soft. The index is not checked, so the
    // caller must stay within that range.
    const Bouton* const boutons[] = { boutonEntree.get(), boutonPlafond.get(), boutonCaractere.get(), boutonDouceur.get() };
    return *const_cast<Bouton*> (boutons[i]);
}

// ---- Layout and theme --------------------------------------------------------------------------

void OstralEditor::resized()
{
    // The image was drawn from the old zones, and peindreFond() does not compare sizes: without
    // this line it would keep showing the former layout.
    fondEnCache = {};
    const int w = getWidth();
    zoneEntete = { 16, 12, w - 32, 36 };
    zonePanneau = { 16, 56, w - 32, 368 };
    zoneStatut = { 22, 432, w - 44, 20 };
    zoneMessage = { 22, 449, w - 44, 16 };
    afficheurSonie->setBounds (22, 469, w - 44, 42);
    boutonAuto->setBounds (w - 212, 13, 196, 36);

    const auto& p = zonePanneau;
    const int a = std::max (0, p.getWidth() - 60);
    zoneMesures = { p.getX() + a - 206, p.getY() + 22, 220, std::max (0, p.getHeight()) - 40 };

    // Neighbouring knobs overlap by 28 px: only their central squares take the mouse.
    const int pas = (a - 274) / 4;
    // At a width of 940, a is 848 and pas is 574 / 4 = 143. The knobs start at x = 46, 189, 332
    // and 475, each 171 wide, so the last one ends at 646, 12 px before the meters at 658.
    int i = 0;
    for (auto* b : { boutonEntree.get(), boutonPlafond.get(), boutonCaractere.get(), boutonDouceur.get() })
        b->setBounds (p.getX() + 30 + i++ * pas, p.getY() + 40, pas + 28, 166);

    boutonDelta->setBounds (p.getX() + 52, p.getY() + 236, 104, 96);
    // Also the click area of mouseUp(), so moving the readout moves its reset with it.
    zonePics = { p.getX() + 176, p.getY() + 248, zoneMesures.getX() - p.getX() - 200, 74 };
}

void OstralEditor::appliquerTheme (bool sombre)
{
    paletteActuelle = sombre ? &SOMBRE : &CLAIR;

    if (sombre)
    {
        // Rewrites the look and feel's standard colours, including the three that the light branch
        // sets, so switching back and forth leaves nothing behind.
        lafBulles.setColourScheme (juce::LookAndFeel_V4::getDarkColourScheme());
    }
    else
    {
        lafBulles.setColour (juce::TooltipWindow::backgroundColourId, CLAIR.fondBulle);
        lafBulles.setColour (juce::TooltipWindow::textColourId, CLAIR.texte);
        lafBulles.setColour (juce::TooltipWindow::outlineColourId, CLAIR.contour);
    }

    // The tooltip window is told separately because repaint() concerns the editor. The cached
    // background needs no clearing here: its palette no longer matches, so the next paint redraws
    // it.
    bulles.sendLookAndFeelChange();
    repaint();
}

// ---- Timer -------------------------------------------------------------------------------------

void OstralEditor::timerCallback()
{
    // True on every thirtieth tick: 30 × 33 ms, so the system theme is checked about once a
    // second.
    if (tempsTheme++ >= 29)
    {
        tempsTheme = 0;
        suivi.verifier();
    }

    boutonAuto->suivre();
    afficheurSonie->suivre();

    if (const auto message = processeur.autoReglage().messageAAfficher(); message != messageAuto)
    {
        messageAuto = message;
        repaint (zoneMessage);
    }

    pasDAnimation();
}

void OstralEditor::pasDAnimation()
{
    // One reading serves both as the end of this step and the start of the next, so no time is
    // lost between them.
    const double maintenant = juce::Time::getMillisecondCounterHiRes();
    avancer (pasEntre (derniereHeure, maintenant));
    derniereHeure = maintenant;

    // Repainting just the live zones spares the rest of the window. The 4 px margin leaves room
    // for drawing that spills slightly over their edges.
    repaint (zoneMesures.expanded (4));
    repaint (zonePics.expanded (4));
    repaint (zoneStatut);
}

// ---- Click-to-reset ----------------------------------------------------------------------------

void OstralEditor::mouseUp (const juce::MouseEvent& e)
{
    // The point of release decides, even if the press began elsewhere on the editor.
    if (! zonePics.contains (e.getPosition()))
        return;

    processeur.moteur().remettreCompteurs();
    repaint (zonePics);
}

// ---- Painting ----------------------------------------------------------------------------------

void OstralEditor::paint (juce::Graphics& g)
{
    // The background fills the whole window, so it has to come first.
    peindreFond (g);
    dessinerMesures (g, zoneMesures.toFloat());
    dessinerPics (g, zonePics.toFloat());
    peindreStatut (g);
}

void OstralEditor::peindreFond (juce::Graphics& g)
{
    // The copy is exact only where the image's pixels fall on the screen's ones; at any other
    // scale the background is drawn as it is.
    const float echelle = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Written as a negated comparison so that a NaN scale also takes the direct path, and tested
    // first so that 1 / echelle is not computed for zero.
    if (! (echelle > 0.0f) || echelle * (1.0f / echelle) != 1.0f || getWidth() <= 0 || getHeight() <= 0)
    {
        dessinerFond (g);
        return;
    }

    if (fondEnCache.isNull() || echelle != echelleDuFond || paletteDuFond != paletteActuelle)
    {
        // At scale 2 the 940 × 520 window gives an image of 1880 × 1040. The transform below lets
        // dessinerFond() keep working in window coordinates, and drawing the image back at 1 / 2
        // lands its pixels on the screen's own.
        fondEnCache = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) getWidth() * echelle),
                                   juce::roundToInt ((float) getHeight() * echelle), true);
        juce::Graphics dansLImage (fondEnCache);
        dansLImage.addTransform (juce::AffineTransform::scale (echelle));
        dessinerFond (dansLImage);
        echelleDuFond = echelle;
        paletteDuFond = paletteActuelle;
    }

    g.drawImageTransformed (fondEnCache, juce::AffineTransform::scale (1.0f / echelle));
}

// The result may be kept as an image, so it must depend on nothing but the layout and the palette.
// Anything that moves belongs in paint(), after it.
void OstralEditor::dessinerFond (juce::Graphics& g) const
{
    const auto& pal = *paletteActuelle;
    g.fillAll (pal.fond);

    ostral::dessinerLogo (g, { (float) zoneEntete.getX(), (float) (zoneEntete.getY() + zoneEntete.getHeight() / 2) }, 15.0f,
                          pal.logoTexte, pal.logoClair, pal.logoFonce);

    g.setColour (pal.texteDiscret);
    g.setFont (police (12.0f, false));
    g.drawText ("le clipper / limiteur true peak",
                juce::Rectangle<int> (zoneEntete.getX() + 114, zoneEntete.getY(), std::max (0, zoneEntete.getWidth() - 114),
                                      zoneEntete.getHeight()).toFloat(),
                juce::Justification::centredLeft, false);

    peindrePanneau (g);
}

void OstralEditor::peindrePanneau (juce::Graphics& g) const
{
    const auto& pal = *paletteActuelle;
    const auto p = zonePanneau.toFloat();
    const float bas = p.getBottom(), droite = p.getRight();

    // Body.
    g.setGradientFill (juce::ColourGradient (pal.panneauHaut, 0.0f, p.getY(), pal.panneauBas, 0.0f, bas, false));
    g.fillRoundedRectangle (p, 5.0f);

    // Drawn before the lines, rails and lettering, which stay sharp on top of it.
    peindreGrain (g);

    // Edge lines.
    if (droite - 4.0f > p.getX() + 4.0f)
    {
        // The lines stop 4 px short of the sides to stay clear of the rounded corners. Dropping
        // the fraction of y keeps each on a single row: 57 and 423 for a panel going from 56 to
        // 424.
        g.setColour (teinte::arete);
        g.fillRect (juce::Rectangle<float> (p.getX() + 4.0f, (float) (int) p.getY() + 1.0f, p.getWidth() - 8.0f, 1.0f));
        g.setColour (teinte::areteOmbre);
        g.fillRect (juce::Rectangle<float> (p.getX() + 4.0f, (float) (int) bas - 1.0f, p.getWidth() - 8.0f, 1.0f));
    }

    peindreRails (g);
    peindreImpression (g);
}

// Grain (the same at every paint: fixed seed) and sheen.
void OstralEditor::peindreGrain (juce::Graphics& g) const
{
    const auto p = zonePanneau.toFloat();
    const float bas = p.getBottom();

    // Restores the clip on return, so the drawing that follows is not confined by this method.
    const juce::Graphics::ScopedSaveState etat (g);
    g.reduceClipRegion (zonePanneau);
    juce::Random hasard (7);

    // The generator advances on every row; only the rows being repainted are filled.
    const auto visible = g.getClipBounds();

    for (float y = p.getY() + 1.0f; y < bas; y += 1.0f)
    {
        const float r = hasard.nextFloat();
        const int ligne = (int) y;

        if (p.getWidth() > 0.0f && ligne >= visible.getY() && ligne < visible.getBottom())
        {
            // The distance from 0.5 sets the strength: 0.9 gives white at 0.4 × 0.035 + 0.015 =
            // 0.029. The opacity thus stays between 0.015 and 0.0325.
            g.setColour ((r > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (std::abs (r - 0.5f) * 0.035f + 0.015f));
            g.fillRect (juce::Rectangle<float> (p.getX(), (float) ligne, p.getWidth(), 1.0f));
        }
    }

    // A diagonal sheen, still inside the clip set above.
    g.setGradientFill (juce::ColourGradient (teinte::lustre, p.getX() + 0.3f * p.getWidth(), p.getY(),
                                             teinte::lustreFin, p.getX() + 0.65f * p.getWidth(), p.getY() + 0.6f * p.getHeight(), false));
    g.fillRect (p);
}

void OstralEditor::peindreRails (juce::Graphics& g) const
{
    const auto& pal = *paletteActuelle;
    const auto p = zonePanneau.toFloat();
    const float bas = p.getBottom(), droite = p.getRight();

    // Side rails with their screws.
    for (const auto& [rx, ix] : { std::pair { p.getX(), p.getX() + 30.0f }, std::pair { droite - 30.0f, droite - 30.0f } })
    {
        g.setColour (pal.rail.withAlpha ((juce::uint8) 0x8C));
        g.fillRect (juce::Rectangle<float> (rx, p.getY() + 1.0f, 30.0f, std::max (0.0f, p.getHeight() - 2.0f)));

        // The border marks the inner side of the rail: its right edge on the left rail (x = 46),
        // its left edge on the right one (x = 894). That is why the pair carries two positions.
        g.setColour (teinte::bordRail);
        if (bas - 2.0f > p.getY() + 2.0f)
            g.fillRect (juce::Rectangle<float> ((float) (int) ix, p.getY() + 2.0f, 1.0f, p.getHeight() - 4.0f));

        peindreVis (g, rx + 15.0f, p.getY() + 34.0f);
        peindreVis (g, rx + 15.0f, bas - 34.0f);
    }
}

void OstralEditor::peindreImpression (juce::Graphics& g) const
{
    const auto& pal = *paletteActuelle;
    const auto p = zonePanneau.toFloat();

    // Printing.
    g.setColour (pal.encre);
    g.setFont (espacee (15.0f));
    g.drawText ("OSTRAL", juce::Rectangle<float> (p.getX() + 54.0f, p.getY() + 12.0f, 200.0f, 20.0f), juce::Justification::centredLeft);
    g.setColour (pal.encreDouce);
    g.setFont (espacee (9.0f));
    g.drawText ("TRUE PEAK CLIPPER / LIMITER", juce::Rectangle<float> (p.getX() + 128.0f, p.getY() + 13.0f, 260.0f, 20.0f),
                juce::Justification::centredLeft);
    g.drawText ("BELVANE", juce::Rectangle<float> (p.getX() + 54.0f, p.getY() + std::max (0.0f, p.getHeight()) - 26.0f, 200.0f, 16.0f),
                juce::Justification::centredLeft);

    // Engraved separator between the knobs and the lower row.
    const float yy = (float) (int) (p.getY() + 222.0f);
    // From x = 66 to 640, at y = 278: between the bottom of the knobs (262) and the top of the
    // Delta button (292). A dark row directly above a light one gives the engraved look.
    const float x0 = p.getX() + 50.0f, x1 = (float) zoneMesures.getX() - 18.0f;
    if (x1 > x0)
    {
        g.setColour (teinte::graveSombre);
        g.fillRect (juce::Rectangle<float> (x0, yy, x1 - x0, 1.0f));
        g.setColour (teinte::graveClair);
        g.fillRect (juce::Rectangle<float> (x0, yy + 1.0f, x1 - x0, 1.0f));
    }
}

void OstralEditor::peindreVis (juce::Graphics& g, float cx, float cy) const
{
    // The hole is 12 px wide and 22 high under a head of 13, so it shows above and below the head
    // but not beside it.
    g.setColour (teinte::visCreux);
    g.fillRoundedRectangle (cx - 6.0f, cy - 11.0f, 12.0f, 22.0f, 6.0f);

    g.setGradientFill (juce::ColourGradient (teinte::visClair, cx - 6.5f, cy - 6.5f,
                                             teinte::visFonce, cx + 6.5f, cy + 6.5f, false));
    g.fillEllipse (cx - 6.5f, cy - 6.5f, 13.0f, 13.0f);

    // The slot is tilted by about 20 degrees and stays within the head.
    g.setColour (teinte::visFente);
    g.drawLine (cx - 4.55f, cy - 1.625f, cx + 4.55f, cy + 1.625f, 1.82f);
}

// Works from its arguments alone, so the wording can be followed without the window's state. 240
// samples at 48000 Hz read 5,0 or 5.0 ms according to virgule(), and an exponent of 2 reads ×4.
// The exponent is held between 0 and 30 to keep the shift within a 32-bit int.
juce::String OstralEditor::texteStatut (bool delta, float clip, float limit, int exposant, int latence, double frequence)
{
    const auto point = u8 (" \xc2\xb7 ");
    juce::String t;

    if (delta)
        t << u8 ("DELTA : tu n'entends que ce que Ostral retire") << point;

    // Before any preparation there is no rate: the delay reads 5 ms.
    const double retard = frequence > 0.0 ? latence * 1000.0 / frequence : 5.0;

    t << "Clip " << texteReduction (clip) << " dB" << point << "Limit " << texteReduction (limit) << " dB" << point
      << u8 ("suréchantillonné \xc3\x97") << juce::String (1 << juce::jlimit (0, 30, exposant)) << point
      << "retard de " << virgule (retard, 1) << u8 (" ms, compensé par ton logiciel");
    return t;
}

void OstralEditor::peindreStatut (juce::Graphics& g) const
{
    const auto& pal = *paletteActuelle;
    g.setColour (pal.texteDiscret);
    g.setFont (police (11.0f, false));
    // The reductions shown are the held peaks and not the bars, so a brief one stays readable for
    // 1.5 s. A text that is too long is squeezed to 85 % of its width at most before being cut.
    g.drawFittedText (texteStatut (boutonDelta->estActif(), jaugeClip.crete, jaugeLimit.crete, processeur.moteur().exposant.load(),
                                   processeur.moteur().latence.load(), processeur.getSampleRate()),
                      zoneStatut, juce::Justification::centredLeft, 1, 0.85f);

    if (messageAuto.isNotEmpty())
    {
        g.setColour (pal.texte);
        g.setFont (police (11.5f, true));
        g.drawFittedText (messageAuto, zoneMessage, juce::Justification::centredLeft, 1, 0.8f);
    }
}
