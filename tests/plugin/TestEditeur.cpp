// The editor painted into an image, no window: texts, ballistics, layout and pixels at the
// coordinates the design gives, and its controls driven by synthesised mouse events.
#include "Aides.h"
#include "PluginEditor.h"
#include "editeur/Bouton.h"
#include "editeur/BoutonAuto.h"
#include "editeur/BoutonDelta.h"
#include "editeur/AfficheurSonie.h"
#include "ostral/Logo.h"

#include "belvane/texte/Nombres.h"

#include <gtest/gtest.h>

#include <thread>

// The gauges' state, read as the editor's friend: IN, OUT, CLIP, LIMIT in that order.
struct InterieurDeLEditeur
{
    static const OstralEditor::Jauge& jauge (const OstralEditor& e, int i)
    {
        const OstralEditor::Jauge* const jauges[] = { &e.jaugeIn, &e.jaugeOut, &e.jaugeClip, &e.jaugeLimit };
        return *jauges[i];
    }
};

namespace
{
    using belvane::texte::u8;

    // An editor on a processor prepared at 48 kHz (or not at all).
    struct Fenetre
    {
        OstralProcessor p;
        std::unique_ptr<OstralEditor> e;

        explicit Fenetre (bool preparer = true, bool sombre = false)
        {
            // As a host does it: the rate first, then the preparation.
            if (preparer)
            {
                p.setRateAndBufferSizeDetails (48000.0, 512);
                p.prepareToPlay (48000.0, 512);
            }
            e.reset (dynamic_cast<OstralEditor*> (p.createEditor()));
            e->appliquerTheme (sombre);
        }

        juce::Image peindre() const
        {
            juce::Image image (juce::Image::ARGB, e->getWidth(), e->getHeight(), true);
            juce::Graphics g (image);
            e->paintEntireComponent (g, false);

            // Pictures to look at: OSTRAL_CAPTURES=folder.
            if (const char* dossier = std::getenv ("OSTRAL_CAPTURES"))
            {
                const auto nom = juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name())
                                 + (paletteActuelle == &SOMBRE ? "-sombre-" : "-clair-") + juce::String (++captures) + ".png";
                juce::FileOutputStream flux (juce::File (dossier).getChildFile (nom));
                flux.setPosition (0);
                flux.truncate();
                juce::PNGImageFormat().writeImageToStream (image, flux);
            }
            return image;
        }

        // The meters as the engine would leave them, then one animation step.
        void mesurer (float entreeDb, float sortieDb, float clip, float limit, float dt = 0.033f)
        {
            p.moteur().picEntree = juce::Decibels::decibelsToGain (entreeDb, -200.0f);
            p.moteur().picSortie = juce::Decibels::decibelsToGain (sortieDb, -200.0f);
            p.moteur().clipDb = clip;
            p.moteur().limitDb = limit;
            e->avancer (dt);
        }

        mutable int captures = 0;
    };

    bool proche (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Mouse events on a component, as the framework delivers them.
    struct Souris
    {
        explicit Souris (juce::Component& c) : cible (c) {}

        juce::Component& cible;

        juce::MouseEvent evenement (juce::Point<float> pos, juce::ModifierKeys touches, int clics = 1, bool glisse = false) const
        {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            return { source, pos, touches, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &cible, &cible, juce::Time::getCurrentTime(),
                     depart, juce::Time::getCurrentTime(), clics, glisse };
        }

        void appuyer (juce::Point<float> pos, juce::ModifierKeys touches = juce::ModifierKeys::leftButtonModifier, int clics = 1)
        {
            depart = pos;
            cible.mouseDown (evenement (pos, touches, clics));
        }

        void glisser (juce::Point<float> pos) { cible.mouseDrag (evenement (pos, juce::ModifierKeys::leftButtonModifier, 1, true)); }
        void lacher (juce::Point<float> pos) { cible.mouseUp (evenement (pos, juce::ModifierKeys(), 1, pos != depart)); }
        void doubleClic (juce::Point<float> pos) { cible.mouseDoubleClick (evenement (pos, juce::ModifierKeys(), 2)); }

        juce::Point<float> depart;
    };

    struct Gestes final : juce::AudioProcessorParameter::Listener
    {
        std::vector<juce::String> journal;
        void parameterValueChanged (int, float v) override { journal.push_back ("valeur " + juce::String (v)); }
        void parameterGestureChanged (int, bool debut) override { journal.push_back (debut ? "debut" : "fin"); }
    };
}

TEST (Editeur, Textes)
{
    struct Cas { juce::String obtenu, attendu; };
    const Cas cas[] = {
        { signe (-3.24, 1), u8 ("\xe2\x88\x92" "3,2") }, { signe (0.4, 1), "+0,4" }, { signe (0.0, 1), "0,0" },
        { signe (12.0, 1), "+12,0" },

        // The status line: Delta notice first, «Clip 0 dB» below 0.05, the factor and the delay.
        { OstralEditor::texteStatut (false, 2.34f, 0.0f, 2, 96, 48000.0),
          u8 ("Clip \xe2\x88\x92" "2,3 dB \xc2\xb7 Limit 0 dB \xc2\xb7 suréchantillonné \xc3\x97" "4 \xc2\xb7 retard de 2,0 ms, compensé par ton logiciel") },
        { OstralEditor::texteStatut (false, 0.049f, 0.05f, 3, 0, 0.0),
          u8 ("Clip 0 dB \xc2\xb7 Limit \xe2\x88\x92" "0,1 dB \xc2\xb7 suréchantillonné \xc3\x97" "8 \xc2\xb7 retard de 5,0 ms, compensé par ton logiciel") },
        { OstralEditor::texteStatut (true, 0.0f, 0.0f, 1, 49, 96000.0).upToFirstOccurrenceOf (" Clip", false, false),
          u8 ("DELTA : tu n'entends que ce que Ostral retire \xc2\xb7") },

        // Readouts.
        { OstralEditor::texteNiveau (-59.0f), u8 ("\xe2\x80\x94") }, { OstralEditor::texteNiveau (-58.9f), u8 ("\xe2\x88\x92" "58,9") },
        { OstralEditor::texteNiveau (1.2f), "+1,2" }, { OstralEditor::texteNiveau (-0.7f), u8 ("\xe2\x88\x92" "0,7") },
        { OstralEditor::texteNiveau (0.0f), "0,0" }, { OstralEditor::texteReduction (0.049f), "0" },
        { OstralEditor::texteReduction (2.34f), u8 ("\xe2\x88\x92" "2,3") },
        { OstralEditor::texteDepassements (0), u8 ("sur 0 dépassement du plafond") },
        { OstralEditor::texteDepassements (1), u8 ("sur 1 dépassement du plafond") },
        { OstralEditor::texteDepassements (2), u8 ("sur 2 dépassements du plafond") },
    };

    for (const auto& c : cas)
        EXPECT_EQ (c.obtenu, c.attendu);
}

TEST (Editeur, Balistique)
{
    using Jauge = OstralEditor::Jauge;

    // A 0.2 s step with nothing new: a level bar falls 4 dB, a reduction bar 3 dB.
    Jauge niveau { -6.0f, -6.0f, 0.0f }, reduction { 9.0f, 9.0f, 0.0f };
    niveau.suivreNiveau (-120.0f, 0.2f);
    reduction.suivreReduction (0.0f, 0.2f);
    EXPECT_FLOAT_EQ (niveau.niveau, -10.0f);
    EXPECT_FLOAT_EQ (reduction.niveau, 6.0f);

    // The peak is held 1.5 s, then follows the falling bar.
    Jauge j;
    j.suivreNiveau (-3.0f, 0.033f);
    for (int i = 0; i < 7; ++i)
        j.suivreNiveau (-120.0f, 0.2f);   // 1.4 s
    EXPECT_FLOAT_EQ (j.crete, -3.0f);
    j.suivreNiveau (-120.0f, 0.2f);       // 1.6 s
    EXPECT_FLOAT_EQ (j.crete, j.niveau);
    EXPECT_LT (j.crete, -3.0f);

    // An equal new peak restarts the hold.
    Jauge k;
    k.suivreReduction (4.0f, 0.033f);
    for (int i = 0; i < 7; ++i)
        k.suivreReduction (0.0f, 0.2f);
    k.suivreReduction (4.0f, 0.033f);
    EXPECT_FLOAT_EQ (k.depuis, 0.0f);
    for (int i = 0; i < 7; ++i)
        k.suivreReduction (0.0f, 0.2f);
    EXPECT_FLOAT_EQ (k.crete, 4.0f);

    // Never below the floor.
    Jauge bas;
    bas.suivreNiveau (-120.0f, 0.2f);
    EXPECT_FLOAT_EQ (bas.niveau, -60.0f);
}

TEST (Editeur, MetresInjectesEtPasBornes)
{
    // A stall is clamped to 0.2 s, a clock going back gives 0.
    EXPECT_DOUBLE_EQ (OstralEditor::pasEntre (1000.0, 1033.0), 0.033);
    EXPECT_DOUBLE_EQ (OstralEditor::pasEntre (1000.0, 6000.0), 0.2);
    EXPECT_DOUBLE_EQ (OstralEditor::pasEntre (1000.0, 900.0), 0.0);

    // Through avancer the editor reads and clears the meters whatever the step.
    Fenetre f;
    f.mesurer (-3.0f, -1.0f, 5.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.p.moteur().picEntree.load(), 0.0f);
    EXPECT_FLOAT_EQ (f.p.moteur().clipDb.load(), 0.0f);
    EXPECT_NEAR (InterieurDeLEditeur::jauge (*f.e, 0).niveau, -3.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (InterieurDeLEditeur::jauge (*f.e, 2).niveau, 5.0f);

    // Garbage from a host reads as silence.
    f.p.moteur().picEntree = std::numeric_limits<float>::quiet_NaN();
    f.p.moteur().clipDb = std::numeric_limits<float>::infinity();
    f.e->avancer (0.2);
    EXPECT_NEAR (InterieurDeLEditeur::jauge (*f.e, 0).niveau, -7.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (InterieurDeLEditeur::jauge (*f.e, 2).niveau, 2.0f);
}

TEST (Editeur, Disposition)
{
    Fenetre f;
    EXPECT_EQ (f.e->getWidth(), 940);
    EXPECT_EQ (f.e->getHeight(), 520);
    EXPECT_FALSE (f.e->isResizable());
    EXPECT_EQ (f.e->zoneDesMesures(), juce::Rectangle<int> (658, 78, 220, 328));
    EXPECT_EQ (f.e->zoneDesPics(), juce::Rectangle<int> (192, 304, 442, 74));
    EXPECT_EQ (f.e->autoBouton().getBounds(), juce::Rectangle<int> (728, 13, 196, 36));
    EXPECT_EQ (f.e->delta().getBounds(), juce::Rectangle<int> (68, 292, 104, 96));
    const int xs[] = { 46, 189, 332, 475 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (f.e->bouton (i).getBounds(), juce::Rectangle<int> (xs[i], 96, 171, 166));

    // The loudness band, in the empty space under the Auto line.
    EXPECT_EQ (f.e->sonie().getBounds(), juce::Rectangle<int> (22, 469, 896, 42));

    // Children: four knobs, Delta, Auto, the loudness band, in that order; the tooltip window,
    // added first, stays in front of them all.
    ASSERT_EQ (f.e->getNumChildComponents(), 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (f.e->getChildComponent (i), &f.e->bouton (i));
    EXPECT_EQ (f.e->getChildComponent (4), &f.e->delta());
    EXPECT_EQ (f.e->getChildComponent (5), &f.e->autoBouton());
    EXPECT_EQ (f.e->getChildComponent (6), &f.e->sonie());
    EXPECT_NE (dynamic_cast<juce::TooltipWindow*> (f.e->getChildComponent (7)), nullptr);
}

TEST (Editeur, PixelsDuPanneauEtDesEcrans)
{
    for (const bool sombre : { false, true })
    {
        SCOPED_TRACE (sombre ? "sombre" : "clair");
        Fenetre f (true, sombre);
        const auto& pal = sombre ? SOMBRE : CLAIR;
        poserParametre (f.p, "plafond", -1.0f);
        f.mesurer (3.0f, -29.95f, 6.0f, 0.0f);
        const auto image = f.peindre();
        const auto px = [&image] (int x, int y) { return image.getPixelAt (x, y); };

        EXPECT_EQ (px (5, 5), pal.fond);
        EXPECT_EQ (px (930, 510), pal.fond);

        // The panel: gradient top and bottom where the sheen does not reach, under the grain.
        EXPECT_TRUE (proche (px (880, 60), pal.panneauHaut, 10)) << px (880, 60).toDisplayString (true);
        EXPECT_TRUE (proche (px (880, 420), pal.panneauBas, 10)) << px (880, 420).toDisplayString (true);

        // A rail darkens the plate; a screw's head is light steel in its dark recess.
        EXPECT_LT (px (30, 200).getGreen() + 20, px (60, 200).getGreen());
        EXPECT_NEAR (px (31, 86).getRed(), 190, 15);
        EXPECT_TRUE (proche (px (31, 100), juce::Colour (0xFF3F4652), 12)) << px (31, 100).toDisplayString (true);

        // The engraved separator: a dark line over a light one, from x = 66 to 640.
        EXPECT_LT (px (300, 278).getGreen() + 8, px (300, 275).getGreen());
        EXPECT_GT (px (300, 279).getGreen(), px (300, 281).getGreen() + 8);
        EXPECT_EQ (px (64, 278), px (64, 275));

        // The screens' glass.
        EXPECT_EQ (px (663, 178), pal.ecran);
        EXPECT_EQ (px (600, 370), pal.ecran);

        // The ceiling line at yL(−1) = 366 − 260 × 29 / 36, between the IN and OUT bars.
        EXPECT_TRUE (proche (px (720, 156), pal.rouge, 40)) << px (720, 156).toDisplayString (true);
        EXPECT_EQ (px (720, 160), pal.ecran);

        // IN at +3 dB: amber above the ceiling line, the bar's own colour below it.
        EXPECT_GT (px (705, 140).getRed(), 200);
        EXPECT_LT (px (705, 140).getBlue(), 120);
        EXPECT_GT (px (705, 200).getBlue(), 150);

        // OUT at −29.95 dB: a bar of less than half a pixel is not drawn at all.
        EXPECT_EQ (px (739, 365), px (739, 300));

        // CLIP at 6 dB hangs from the top, half way down.
        EXPECT_GT (px (790, 110).getRed(), 200);
        EXPECT_LT (px (790, 110).getBlue(), 120);
        EXPECT_EQ (px (790, 300), px (824, 300));
    }
}

TEST (Editeur, MemeGrainAChaquePeinture)
{
    Fenetre a, b;
    const auto premiere = a.peindre(), seconde = a.peindre(), autre = b.peindre();
    for (int y = 60; y < 420; y += 7)
    {
        EXPECT_EQ (premiere.getPixelAt (600, y), seconde.getPixelAt (600, y)) << y;
        EXPECT_EQ (premiere.getPixelAt (600, y), autre.getPixelAt (600, y)) << y;
    }
}

TEST (Editeur, NouveauThemeNouveauFond)
{
    // The window keeps its background between paints: after a change of theme, not one pixel
    // of the old one may remain.
    juce::Image apres, attendue;
    {
        Fenetre changee (true, true);
        changee.peindre();
        changee.e->appliquerTheme (false);
        apres = changee.peindre();
    }
    attendue = Fenetre (true, false).peindre();
    int differents = 0;

    for (int y = 0; y < attendue.getHeight(); ++y)
        for (int x = 0; x < attendue.getWidth(); ++x)
            differents += apres.getPixelAt (x, y) != attendue.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differents, 0);
}

TEST (Editeur, ClicSurLesPicsRemetLesCompteursAZero)
{
    Fenetre f;
    Souris s (*f.e);

    struct Cas { juce::Point<float> ou; bool remis; };
    const Cas cas[] = { { { 700.0f, 200.0f }, false }, { { 191.0f, 310.0f }, false }, { { 192.0f, 304.0f }, true },
                        { { 633.0f, 377.0f }, true }, { { 634.0f, 377.0f }, false } };

    // The audio thread carries a reset out at its next block; until then the screen shows 0.
    f.p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> bloc (2, 64);
    juce::MidiBuffer midi;

    for (const auto& c : cas)
    {
        bloc.clear();
        f.p.processBlock (bloc, midi);
        f.p.moteur().depassements = 3;
        f.p.moteur().picsFantomes = 2;
        s.appuyer (c.ou);
        s.lacher (c.ou);
        EXPECT_EQ (f.p.moteur().nombreDepassements() == 0 && f.p.moteur().nombrePicsFantomes() == 0, c.remis) << c.ou.toString();
        f.p.processBlock (bloc, midi);
        EXPECT_EQ (f.p.moteur().depassements.load() == 0 && f.p.moteur().picsFantomes.load() == 0, c.remis) << c.ou.toString();
    }
}

TEST (Editeur, BandeDeSonie)
{
    Fenetre f;
    TeteDeLecture tete;
    f.p.setPlayHead (&tete);
    const auto texte = [&f]
    {
        f.p.sonometre().avancerApresLesAutres();
        f.e->sonie().suivre();
        return OstralEditor::AfficheurSonie::texte (f.p.sonometre().lecture());
    };
    const auto jouer = [&f] (double secondes)
    {
        juce::AudioBuffer<float> b (2, 512);
        juce::MidiBuffer midi;
        for (int k = 0; k < (int) (secondes * 48000.0 / 512.0); ++k)
        {
            // 1 kHz at −20 dBFS in both channels: −20 LUFS, under the ceiling, passed unchanged.
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, i, 0.1f * (float) std::sin (2.0 * M_PI * 1000.0 * (k * 512 + i) / 48000.0));
            f.p.processBlock (b, midi);
            if (k % 8 == 0)
                f.p.sonometre().avancerApresLesAutres();
        }
    };

    EXPECT_EQ (texte(), u8 ("Sonie : momentanée \xe2\x80\x94 \xc2\xb7 court terme \xe2\x80\x94 \xc2\xb7 intégrée \xe2\x80\x94 LUFS"
                            " \xc2\xb7 plage \xe2\x80\x94 LU"));

    jouer (4.0);
    EXPECT_TRUE (texte().contains (u8 ("momentanée \xe2\x88\x92" "20,0 \xc2\xb7 court terme \xe2\x88\x92" "20,0 \xc2\xb7 intégrée \xe2\x88\x92" "20,0 LUFS")))
        << texte();
    EXPECT_TRUE (texte().endsWith ("plage 0,0 LU")) << texte();

    // A click on the band starts the integration again; the momentary value goes on.
    Souris s (f.e->sonie());
    s.appuyer ({ 100.0f, 9.0f });
    s.lacher ({ 100.0f, 9.0f });
    EXPECT_TRUE (texte().contains (u8 ("momentanée \xe2\x88\x92" "20,0 \xc2\xb7 court terme \xe2\x88\x92" "20,0 \xc2\xb7 intégrée \xe2\x80\x94 LUFS")))
        << texte();

    // So does the host starting playback after a stop, not a block played on.
    jouer (1.0);
    EXPECT_TRUE (texte().contains (u8 ("intégrée \xe2\x88\x92" "20,0 LUFS"))) << texte();
    tete.enLecture = true;
    jouer (0.05);
    EXPECT_TRUE (texte().contains (u8 ("intégrée \xe2\x80\x94 LUFS"))) << texte();
    jouer (1.0);
    EXPECT_TRUE (texte().contains (u8 ("intégrée \xe2\x88\x92" "20,0 LUFS"))) << texte();
    f.p.setPlayHead (nullptr);
}

TEST (Editeur, CourbeDeSonie)
{
    // A quiet verse, then a loud chorus, through the processor; the window's screen draws the
    // short-term loudness over time, kept by the processor.
    Fenetre f;
    const auto jouer = [&f] (double secondes, float amplitude)
    {
        juce::AudioBuffer<float> b (2, 480);
        juce::MidiBuffer midi;
        for (int k = 0; k < (int) (secondes * 100.0); ++k)
        {
            // 1 kHz: amplitude 0.1 reads −20 LUFS, under the ceiling, passed unchanged.
            for (int i = 0; i < 480; ++i)
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, i, amplitude * (float) std::sin (2.0 * M_PI * 1000.0 * (k * 480 + i) / 48000.0));
            f.p.processBlock (b, midi);
            if (k % 10 == 0)
                f.p.sonometre().avancerApresLesAutres();
        }
        f.p.sonometre().avancerApresLesAutres();
    };
    jouer (15.0, 0.0316f);   // −30 LUFS
    jouer (15.0, 0.316f);    // −10 LUFS

    // Where the screen puts a loudness, and which of its rows in column x hold the curve.
    const auto ecran = f.e->sonie().ecranCourbe().translated (f.e->sonie().getX(), f.e->sonie().getY());
    const auto interieur = ecran.toFloat().reduced (8.0f, 5.0f);
    const auto ligne = [&] (float lufs) { return interieur.getY() + (0.0f - lufs) / 36.0f * interieur.getHeight(); };
    const auto courbe = [&] (const juce::Image& image, float fraction)
    {
        const int x = (int) (interieur.getX() + fraction * interieur.getWidth());
        std::vector<int> lignes;
        for (int y = ecran.getY(); y < ecran.getBottom(); ++y)
        {
            // The curve's near-white: neither the blue target nor the grey dashes of the integrated.
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() > 180 && std::abs (c.getRed() - c.getBlue()) < 40)
                lignes.push_back (y);
        }
        return lignes;
    };

    for (const bool sombre : { false, true })
    {
        SCOPED_TRACE (sombre);
        f.e->appliquerTheme (sombre);
        f.e->sonie().suivre();
        const auto image = f.peindre();

        // Thirty seconds on a minute's span, the newest at the right: the verse in the third
        // quarter, the chorus in the last.
        const auto couplet = courbe (image, 0.65f), refrain = courbe (image, 0.95f);
        ASSERT_FALSE (couplet.empty());
        ASSERT_FALSE (refrain.empty());
        EXPECT_NEAR (couplet.front(), ligne (-30.0f), 2.0f);
        EXPECT_NEAR (refrain.front(), ligne (-10.0f), 2.0f);
        EXPECT_TRUE (courbe (image, 0.3f).empty());   // before the song

        // The numbers stay beside it.
        EXPECT_TRUE (OstralEditor::AfficheurSonie::texte (f.p.sonometre().lecture()).contains (u8 ("court terme \xe2\x88\x92" "10,0")));
    }

    // Closed and opened again, the window draws the same history.
    const auto avant = f.peindre().getClippedImage (ecran);
    f.e.reset();
    f.e.reset (dynamic_cast<OstralEditor*> (f.p.createEditor()));
    f.e->appliquerTheme (true);
    const auto apres = f.peindre().getClippedImage (ecran);
    int differents = 0;
    for (int y = 0; y < apres.getHeight(); ++y)
        for (int x = 0; x < apres.getWidth(); ++x)
            differents += avant.getPixelAt (x, y) != apres.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differents, 0);

    // A click on the band starts the history again.
    Souris s (f.e->sonie());
    s.appuyer ({ 100.0f, 9.0f });
    s.lacher ({ 100.0f, 9.0f });
    f.p.sonometre().avancerApresLesAutres();
    f.e->sonie().suivre();
    EXPECT_TRUE (courbe (f.peindre(), 0.95f).empty());
}

TEST (Editeur, AvantToutePreparation)
{
    Fenetre f (false);
    f.mesurer (-120.0f, -120.0f, 0.0f, 0.0f);
    const auto image = f.peindre();
    EXPECT_EQ (image.getPixelAt (663, 178), CLAIR.ecran);
    EXPECT_EQ (f.e->texteStatut (false, 0.0f, 0.0f, f.p.moteur().exposant.load(), f.p.moteur().latence.load(), f.p.getSampleRate())
                   .fromFirstOccurrenceOf (u8 ("\xc3\x97"), false, false).upToFirstOccurrenceOf (",", false, false),
               u8 ("8 \xc2\xb7 retard de 5"));
}

TEST (Editeur, Logo)
{
    // Size 15 at (16, 30): the icon 22.5 px high and 25.6 wide, the word-mark 5.25 px to its right.
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g (image);
        ostral::dessinerLogo (g, { 16.0f, 30.0f }, 15.0f, juce::Colours::red, juce::Colours::blue, juce::Colours::blue);
    }

    int gauche = 200, droite = -1, haut = 60, bas = -1, motGauche = 200, motBas = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() < 128)
                continue;
            if (c.getBlue() > c.getRed())
                gauche = std::min (gauche, x), droite = std::max (droite, x), haut = std::min (haut, y), bas = std::max (bas, y);
            else
                motGauche = std::min (motGauche, x), motBas = std::max (motBas, y);
        }

    EXPECT_NEAR (gauche, 16, 1);
    EXPECT_NEAR (droite + 1 - gauche, 25.6, 1.5);
    EXPECT_NEAR (bas + 1 - haut, 22.5, 1.5);
    EXPECT_NEAR (motGauche, 16 + 25.6 + 5.25, 1.5);
    EXPECT_NEAR (motBas + 1, 37.5, 1.0);

    // Parsed once, whoever asks.
    EXPECT_EQ (&ostral::lesTraces(), &ostral::lesTraces());
}

TEST (Editeur, Boutons)
{
    Fenetre f;

    // Value texts at the values the design names.
    struct Cas { int bouton; double valeur; juce::String texte; };
    const Cas cas[] = {
        { 0, 0.0, "+0,0 dB" }, { 0, 24.0, "+24,0 dB" }, { 1, 0.0, "0,0 dBTP" }, { 1, -6.0, u8 ("\xe2\x88\x92" "6,0 dBTP") },
        { 2, 0.0, "tout au clip" }, { 2, 100.0, "tout au limiteur" }, { 2, 1.0, u8 ("99 clip \xc2\xb7 1 limit") },
        { 2, 50.0, u8 ("50 clip \xc2\xb7 50 limit") }, { 3, 0.0, "0 %" },
    };
    for (const auto& c : cas)
    {
        f.e->bouton (c.bouton).curseur().setValue (c.valeur, juce::sendNotificationSync);
        EXPECT_EQ (f.e->bouton (c.bouton).texte(), c.texte);
    }

    // INPUT hides the ticks at −135°, 0° and +135° and keeps eight.
    auto& entree = f.e->bouton (0);
    int visibles = 0;
    for (int i = 0; i <= 10; ++i)
        visibles += entree.graduationVisible (i) ? 1 : 0;
    EXPECT_EQ (visibles, 8);
    EXPECT_FALSE (entree.graduationVisible (0));
    EXPECT_FALSE (entree.graduationVisible (5));
    EXPECT_FALSE (entree.graduationVisible (10));

    // A label's box: inner edge at radius 50 at the side, 51 at the top, whatever its length.
    auto& caractere = f.e->bouton (2);
    for (const OstralEditor::Bouton::Repere& r : { OstralEditor::Bouton::Repere { 50, "50" }, { 50, "LIMITEUR" } })
        EXPECT_NEAR (82.0f - caractere.boiteLibelle (r).getBottom(), 51.0f, 0.01f) << r.libelle;
    auto& plafond = f.e->bouton (1);
    const float v = (float) plafond.curseur().proportionOfLengthToValue (5.0 / 6.0);   // +90°
    EXPECT_NEAR (plafond.boiteLibelle ({ v, "-1" }).getX() - (float) plafond.getWidth() * 0.5f, 50.0f, 0.01f);
    EXPECT_NEAR (plafond.boiteLibelle ({ v, "-10000" }).getX() - (float) plafond.getWidth() * 0.5f, 50.0f, 0.01f);
}

TEST (Editeur, SourisSurLesBoutons)
{
    Fenetre f;
    auto& entree = f.e->bouton (0);
    auto& curseur = entree.curseur();
    Souris s (curseur);

    // 260 px upwards sweeps the whole range; far outside the window stays inside it.
    curseur.setValue (0.0, juce::sendNotificationSync);
    s.appuyer ({ 45.0f, 300.0f });
    s.glisser ({ 45.0f, 170.0f });
    EXPECT_NEAR (lireParametre (f.p, "entree"), 12.0f, 0.11f);
    s.glisser ({ 45.0f, 40.0f });
    EXPECT_FLOAT_EQ (lireParametre (f.p, "entree"), 24.0f);
    s.glisser ({ 45.0f, -5000.0f });
    s.lacher ({ 45.0f, -5000.0f });
    EXPECT_FLOAT_EQ (lireParametre (f.p, "entree"), 24.0f);

    // Double-click and Alt-click return to the default.
    s.doubleClic ({ 45.0f, 45.0f });
    EXPECT_FLOAT_EQ (lireParametre (f.p, "entree"), 0.0f);
    curseur.setValue (10.0, juce::sendNotificationSync);
    s.appuyer ({ 45.0f, 45.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    s.lacher ({ 45.0f, 45.0f });
    EXPECT_FLOAT_EQ (lireParametre (f.p, "entree"), 0.0f);

    // Only the central square takes the mouse: the caption lets clicks through.
    EXPECT_EQ (entree.getComponentAt (entree.getWidth() / 2, 8), nullptr);
    EXPECT_EQ (entree.getComponentAt (entree.getWidth() / 2, 82), &curseur);
}

TEST (Editeur, InterrupteurDelta)
{
    Fenetre f;
    auto& delta = f.e->delta();
    auto* parametre = f.p.parametres().getParameter ("delta");
    Gestes g;
    parametre->addListener (&g);
    Souris s (delta);

    // A press released outside changes nothing.
    s.appuyer ({ 50.0f, 45.0f });
    s.lacher ({ 50.0f, 200.0f });
    EXPECT_TRUE (g.journal.empty());

    // A click is exactly one gesture around one change; the switch follows the parameter.
    s.appuyer ({ 50.0f, 45.0f });
    s.lacher ({ 50.0f, 45.0f });
    EXPECT_EQ (g.journal, std::vector<juce::String> ({ "debut", "valeur 1", "fin" }));
    EXPECT_TRUE (delta.estActif());

    // Host automation lights and darkens it without a click.
    parametre->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (delta.estActif());
    parametre->removeListener (&g);

    // An editor opened with Delta on shows it lit at once.
    Fenetre autre;
    autre.p.parametres().getParameter ("delta")->setValueNotifyingHost (1.0f);
    autre.e.reset (dynamic_cast<OstralEditor*> (autre.p.createEditor()));
    EXPECT_TRUE (autre.e->delta().estActif());
}

TEST (Editeur, BoutonAutoSuitLeControleur)
{
    // Never prepared: a click fails with the controller's own message; the label stays.
    {
        Fenetre f (false);
        Souris s (f.e->autoBouton());
        s.appuyer ({ 100.0f, 18.0f });
        s.lacher ({ 100.0f, 18.0f });
        EXPECT_EQ (f.e->autoBouton().texte(), "AUTO");
        EXPECT_EQ (f.p.autoReglage().etat(), belvane::autoreglage::Auto::echec);
        EXPECT_TRUE (f.p.autoReglage().messageAAfficher().contains (u8 ("pas encore prêt")));
    }

    Fenetre f;
    auto& b = f.e->autoBouton();
    Souris s (b);
    EXPECT_EQ (b.texte(), "AUTO");

    s.appuyer ({ 100.0f, 18.0f });
    s.lacher ({ 100.0f, 18.0f });
    EXPECT_EQ (b.texte(), u8 ("LANCE LA LECTURE\xe2\x80\xa6"));

    // Half of the six seconds captured.
    juce::AudioBuffer<float> bloc (2, 480);
    juce::MidiBuffer midi;
    for (int i = 0; i < 300; ++i)
    {
        remplirSinus (bloc, 440.0, 48000.0, 0.5f, (int64_t) i * 480);
        f.p.processBlock (bloc, midi);
    }
    b.suivre();
    EXPECT_EQ (b.texte(), u8 ("\xc3\x89" "COUTE\xe2\x80\xa6 3 s"));
    EXPECT_NEAR (b.progression(), 0.5f, 0.01f);

    // A second click cancels.
    s.appuyer ({ 100.0f, 18.0f });
    s.lacher ({ 100.0f, 18.0f });
    EXPECT_EQ (b.texte(), "AUTO");
    EXPECT_EQ (f.p.autoReglage().messageAAfficher(), u8 ("Auto arrêté."));
}

TEST (Editeur, SuiviDuThemeSansChangementNeFaitRien)
{
    // A notification or a poll that reports the state already held calls nobody: no repaint.
    int appels = 0;
    belvane::theme::Suivi suivi ([&appels] (bool) { ++appels; });
    const bool avant = suivi.estSombre();
    suivi.darkModeSettingChanged();
    suivi.verifier();
    EXPECT_EQ (appels, 0);
    EXPECT_EQ (suivi.estSombre(), avant);
}

TEST (Editeur, DeuxFenetresEtFermetureEnPleinCalcul)
{
    Fenetre f;
    std::unique_ptr<OstralEditor> seconde (dynamic_cast<OstralEditor*> (f.p.createEditor()));
    f.peindre();

    // An Auto computation that takes its time, under way when both windows close.
    std::atomic<bool> entre { false };
    f.p.autoReglage().calculer = [&entre] (const juce::AudioBuffer<float>&, double)
    {
        entre = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        return belvane::autoreglage::Resultat { { { "entree", 3.0f } }, "essai", {} };
    };

    Souris s (seconde->autoBouton());
    s.appuyer ({ 100.0f, 18.0f });
    s.lacher ({ 100.0f, 18.0f });
    juce::AudioBuffer<float> bloc (2, 4800);
    juce::MidiBuffer midi;
    for (int i = 0; i < 70; ++i)
    {
        remplirSinus (bloc, 440.0, 48000.0, 0.5f, (int64_t) i * 4800);
        f.p.processBlock (bloc, midi);
    }
    attendre ([&] { f.p.autoReglage().avancer(); return entre.load(); }, 10.0);
    ASSERT_TRUE (entre.load());

    seconde.reset();
    f.e.reset();

    // The controller finishes on its own and applies its result with no window open.
    EXPECT_TRUE (attendre ([&] { f.p.autoReglage().avancer();
                                 return f.p.autoReglage().etat() == belvane::autoreglage::Auto::applique; }, 10.0));
    EXPECT_FLOAT_EQ (lireParametre (f.p, "entree"), 3.0f);
}

TEST (Editeur, VoyantEtToucheEnfoncee)
{
    Fenetre f;
    auto& delta = f.e->delta();
    const auto peindre = [&delta]
    {
        juce::Image image (juce::Image::ARGB, delta.getWidth(), delta.getHeight(), true);
        juce::Graphics g (image);
        delta.paintEntireComponent (g, false);
        return image;
    };
    const int cx = delta.getWidth() / 2;

    // The light, at the key's centre: dim amber off, bright amber on.
    const auto eteint = peindre().getPixelAt (cx, 46);
    f.p.parametres().getParameter ("delta")->setValueNotifyingHost (1.0f);
    const auto allume = peindre().getPixelAt (cx, 46);
    EXPECT_LT (eteint.getRed(), 140);
    EXPECT_GT (allume.getRed(), 220);
    EXPECT_GT (allume.getRed(), allume.getBlue() + 100);

    // Held down, the key sits 1.5 px lower: its top edge row changes from key face to shadow.
    const auto haut = peindre().getPixelAt (cx - 20, 26);
    Souris s (delta);
    s.appuyer ({ (float) cx, 45.0f });
    const auto enfonce = peindre().getPixelAt (cx - 20, 26);
    s.lacher ({ (float) cx, 200.0f });
    EXPECT_GT (haut.getBrightness(), enfonce.getBrightness() + 0.2f);
}

namespace
{
    // Counts the paints of the component it is set on, and draws it as it is.
    struct CompteurDePeintures final : juce::ImageEffectFilter
    {
        int peintures = 0;

        void applyEffect (juce::Image& image, juce::Graphics& g, float echelle, float alpha) override
        {
            ++peintures;
            g.setOpacity (alpha);
            g.drawImage (image, image.getBounds().toFloat() / echelle);
        }
    };
}

// In a real window (ctest runs it under Xvfb; skipped without a display).
TEST (EditeurAffiche, AuReposLesBoutonsNeSeRepeignentPas)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    Fenetre f;
    f.e->addToDesktop (0);
    f.e->setVisible (true);

    juce::Component* controles[] = { &f.e->bouton (0), &f.e->bouton (1), &f.e->bouton (2), &f.e->bouton (3),
                                     &f.e->delta(), &f.e->autoBouton() };
    CompteurDePeintures compteurs[6];
    for (int i = 0; i < 6; ++i)
        controles[i]->setComponentEffect (&compteurs[i]);

    // Shown and painted once; then two seconds of timer ticks with the meters moving.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    for (auto& c : compteurs)
        c.peintures = 0;

    for (int i = 0; i < 20; ++i)
    {
        f.p.moteur().picEntree = 0.5f + 0.02f * (float) i;
        f.p.moteur().clipDb = 0.1f * (float) i;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (compteurs[i].peintures, 0) << i;

    // A real change repaints its control.
    poserParametre (f.p, "entree", 6.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_GT (compteurs[0].peintures, 0);

    for (auto* c : controles)
        c->setComponentEffect (nullptr);
}

TEST (Editeur, AutoCalculPuisRestauration)
{
    // The controller on a clock the test holds, with a computation of the test's own.
    Fenetre f;
    auto& a = f.p.autoReglage();
    std::atomic<bool> relache { false };
    a.calculer = [&relache] (const juce::AudioBuffer<float>&, double)
    {
        while (! relache)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return belvane::autoreglage::Resultat { { { "entree", 4.5f } }, u8 ("Input +4,5 dB \xe2\x86\x92 essai"), {} };
    };
    poserParametre (f.p, "entree", 2.0f);

    auto& b = f.e->autoBouton();
    Souris s (b);
    const auto clic = [&s] { s.appuyer ({ 100.0f, 18.0f }); s.lacher ({ 100.0f, 18.0f }); };
    clic();
    juce::AudioBuffer<float> bloc (2, 4800);
    juce::MidiBuffer midi;
    for (int i = 0; i < 70; ++i)
    {
        remplirSinus (bloc, 440.0, 48000.0, 0.5f, (int64_t) i * 4800);
        f.p.processBlock (bloc, midi);
    }
    a.avancer();
    b.suivre();
    ASSERT_EQ (a.etat(), belvane::autoreglage::Auto::calcul);
    EXPECT_EQ (b.texte(), u8 ("CALCUL\xe2\x80\xa6"));

    // A click while it computes does nothing.
    clic();
    EXPECT_EQ (a.etat(), belvane::autoreglage::Auto::calcul);

    relache = true;
    ASSERT_TRUE (attendre ([&] { a.avancer(); return a.etat() == belvane::autoreglage::Auto::applique; }, 10.0));
    b.suivre();
    EXPECT_EQ (b.texte(), "ANNULER L'AUTO");
    EXPECT_FLOAT_EQ (lireParametre (f.p, "entree"), 4.5f);

    // The second click puts the settings back and says so.
    clic();
    EXPECT_EQ (b.texte(), "AUTO");
    EXPECT_FLOAT_EQ (lireParametre (f.p, "entree"), 2.0f);
    EXPECT_EQ (a.messageAAfficher(), u8 ("Réglages d'avant l'Auto remis."));
}

TEST (Editeur, GlisserEnDesordre)
{
    Fenetre f;
    auto& curseur = f.e->bouton (1).curseur();
    auto* plafond = f.p.parametres().getParameter ("plafond");
    Gestes g;
    plafond->addListener (&g);
    Souris s (curseur);

    // Host automation in the middle of a drag, a double-click during it, a release far away.
    s.appuyer ({ 45.0f, 45.0f });
    s.glisser ({ 45.0f, 10.0f });
    plafond->setValueNotifyingHost (0.1f);
    s.glisser ({ 45.0f, -20000.0f });
    s.doubleClic ({ 45.0f, -20000.0f });
    s.glisser ({ 45.0f, 20000.0f });
    s.lacher ({ 45.0f, 20000.0f });
    plafond->removeListener (&g);

    const auto debuts = std::count (g.journal.begin(), g.journal.end(), juce::String ("debut"));
    const auto fins = std::count (g.journal.begin(), g.journal.end(), juce::String ("fin"));
    EXPECT_GE (debuts, 1);
    EXPECT_EQ (debuts, fins);
    EXPECT_GE (lireParametre (f.p, "plafond"), -6.0f);
    EXPECT_LE (lireParametre (f.p, "plafond"), 0.0f);
}
