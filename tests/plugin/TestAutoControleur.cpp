/*
 * Drives the Auto controller from start to applied settings: demarrer opens a capture, audio
 * blocks fill it, and avancer, called here in place of a timer, hands it to calculer on a worker
 * thread. A later avancer collects the Resultat and writes its values into the parameters, or
 * reports a failure. Banc wires a real processor to a clock the test moves and to a stub
 * computation, so time limits are reached without waiting. The processor has to be prepared before
 * demarrer, and results appear only while avancer keeps being called.
 */
#include "Aides.h"

#include "belvane/texte/Nombres.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using belvane::autoreglage::Auto;
using belvane::autoreglage::Resultat;

namespace
{
    constexpr double taux = 48000.0;
    using belvane::texte::u8;

    // A processor whose Auto runs on a clock the test moves, and whose computation is the
    // test's own.
    struct Banc
    {
        // Declared before a, whose initialiser calls p.autoReglage(): members are initialised in
        // declaration order.
        OstralProcessor p;
        Auto& a = p.autoReglage();
        // In milliseconds: 100.0 is one block of 4800 frames at 48 kHz, and 25000.0 is the end of
        // the listening time.
        double maintenant = 0.0;
        int calculs = 0;
        // Written by calculer on the worker thread. The -1 tells a computation that never ran from
        // one that received zero frames.
        int framesRecues = -1;

        Banc()
        {
            a.horloge = [this] { return maintenant; };
            // poser writes into this tree; with a null one it changes nothing.
            a.pointerVers (&p.parametres());
            a.calculer = [this] (const juce::AudioBuffer<float>& capture, double)
            {
                ++calculs;
                framesRecues = capture.getNumSamples();
                return Resultat { { { "entree", 7.5f }, { "plafond", -2.0f }, { "inconnu", 3.0f }, { "delta", 1.0f } },
                                  u8 ("Input +7,5 dB \xe2\x86\x92 " "essai"), {} };
            };
        }

        // A single sample of channel 0 carries the level, so only peak detection can hear the
        // block: a lone 0.001 among 4800 samples has an RMS of about 0.000014.
        void bloc (float crete, int n = 4800)
        {
            juce::AudioBuffer<float> b (2, n);
            b.clear();
            b.setSample (0, n / 2, crete);
            juce::MidiBuffer midi;
            p.processBlock (b, midi);
        }

        // Ticks the timer until the worker's results are applied (or a second passes).
        void attendreResultat()
        {
            // The deadline is one minute of real time, not of maintenant, because the worker runs
            // while the test's clock stands still. If it runs out, the method simply returns and
            // the expectations that follow report the state.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes (1);
            while (a.etat() == Auto::calcul && std::chrono::steady_clock::now() < limite)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                a.avancer();
            }
        }
    };
}

TEST (ControleurAuto, DemarrageAvantPreparation)
{
    Banc b;
    // The refusal comes from demarrer itself: echec is reached without a single tick.
    b.a.demarrer();
    EXPECT_EQ (b.a.etat(), Auto::echec);
    EXPECT_EQ (b.a.messageAAfficher(), u8 ("Auto : le plugin n'est pas encore prêt : relance la lecture."));
    EXPECT_FALSE (b.a.enEcoute());
}

TEST (ControleurAuto, RienEntenduEnVingtCinqSecondes)
{
    Banc b;
    b.p.prepareToPlay (taux, 4800);
    b.a.demarrer();
    EXPECT_EQ (b.a.etat(), Auto::ecoute);
    EXPECT_TRUE (b.a.messageAAfficher().isEmpty());

    // 249 ticks of 100 ms stop at 24 900 ms, one step short of the limit.
    for (int i = 0; i < 249; ++i)
    {
        b.bloc (0.0f);
        b.maintenant += 100.0;
        b.a.avancer();
    }
    EXPECT_EQ (b.a.etat(), Auto::ecoute);   // 24.9 s

    // The 250th step lands on exactly 25 000 ms, so the limit is inclusive. With nothing captured,
    // the tick ends in echec and never calls calculer.
    b.maintenant += 100.0;
    b.a.avancer();
    EXPECT_EQ (b.a.etat(), Auto::echec);
    EXPECT_EQ (b.a.messageAAfficher(),
               u8 ("Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto."));
    EXPECT_EQ (b.calculs, 0);
}

TEST (ControleurAuto, TroisSecondesPuisSilence)
{
    Banc b;
    b.p.prepareToPlay (taux, 4800);
    b.a.demarrer();

    for (int i = 0; i < 30; ++i)
        b.bloc (0.5f);   // 3 s of sound
    for (int i = 0; i < 50; ++i)
        b.bloc (0.0f);
    // Silent blocks are not stored, even after sound has begun: 30 × 4800 = 144 000 frames, and
    // the 50 quiet blocks add none.
    EXPECT_EQ (b.a.captures(), 3 * 48000);

    b.maintenant = 24000.0;
    b.a.avancer();
    EXPECT_EQ (b.a.etat(), Auto::ecoute);
    // At the limit a partly filled capture is still used, here 3 s out of a possible 6.
    b.maintenant = 25000.0;
    b.a.avancer();
    EXPECT_NE (b.a.etat(), Auto::ecoute);
    b.attendreResultat();
    // The worker gets only the filled part, 144 000 frames, not the 288 000 of the full capacity.
    EXPECT_EQ (b.framesRecues, 3 * 48000);
    EXPECT_EQ (b.a.etat(), Auto::applique);
}

TEST (ControleurAuto, SeuilDeSilenceEtRemplissage)
{
    Banc b;
    b.p.prepareToPlay (taux, 4800);
    b.a.demarrer();
    // Just under the threshold, so the whole block is dropped. The next one reaches it with a
    // negative sample: the magnitude counts, 0.001 itself is enough, and all 4800 frames are kept.
    b.bloc (0.0009f);
    EXPECT_EQ (b.a.captures(), 0);
    b.bloc (-0.001f);
    EXPECT_EQ (b.a.captures(), 4800);

    // A block that would overfill the capture is cut at the capacity, and listening stops.
    for (int i = 0; i < 60; ++i)
        b.bloc (0.5f, 4799);
    // The odd length makes the last block straddle the end: 4800 + 59 × 4799 = 287 941, so only 59
    // frames of the sixtieth block still fit in 288 000.
    EXPECT_EQ (b.a.captures(), b.a.capacite());
    EXPECT_EQ (b.a.capacite(), 6 * 48000);
    EXPECT_FALSE (b.a.enEcoute());

    // Full: the next tick computes without waiting for 25 s.
    b.a.avancer();
    b.attendreResultat();
    EXPECT_EQ (b.framesRecues, 6 * 48000);
}

TEST (ControleurAuto, EntreeMonoRemplitLesDeuxCanaux)
{
    Auto a;
    // This Auto has no processor around it, so the test shapes the two-channel capture itself and
    // feeds it through capturer.
    a.formerCapture (taux, 2);
    a.calculer = [] (const juce::AudioBuffer<float>& capture, double)
    {
        // Both channels hold the mono input.
        for (int k = 0; k < capture.getNumSamples(); ++k)
            if (capture.getSample (0, k) != capture.getSample (1, k))
                return Resultat { {}, {}, "canaux differents" };
        // The verdict travels back as the message: the comparison runs on the worker, the
        // expectation on the test thread.
        return Resultat { {}, "identiques", {} };
    };
    a.demarrer();

    juce::AudioBuffer<float> mono (1, 48000);
    for (int k = 0; k < 48000; ++k)
        mono.setSample (0, k, (float) std::sin (k * 0.01));
    // Six blocks of 48 000 frames fill the six seconds exactly, so the first avancer can start the
    // computation.
    for (int i = 0; i < 6; ++i)
        a.capturer (mono);

    a.avancer();
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    while (a.etat() == Auto::calcul && std::chrono::steady_clock::now() < limite)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        a.avancer();
    }
    EXPECT_EQ (a.messageAAfficher(), "identiques");
}

TEST (ControleurAuto, AnnulerPendantLEcoute)
{
    Banc b;
    b.p.prepareToPlay (taux, 4800);
    poserParametre (b.p, "entree", 3.0f);
    b.a.demarrer();
    b.bloc (0.5f);
    b.a.annuler();
    EXPECT_EQ (b.a.etat(), Auto::repos);
    EXPECT_EQ (b.a.messageAAfficher(), u8 ("Auto arrêté."));
    EXPECT_FALSE (b.a.enEcoute());
    // A block played after the cancellation must not be captured: the count stays at the 4800
    // frames of the first one.
    b.bloc (0.5f);
    EXPECT_EQ (b.a.captures(), 4800);
    EXPECT_FLOAT_EQ (lireParametre (b.p, "entree"), 3.0f);
}

namespace
{
    // Counts the gestures and value changes a parameter receives.
    struct Gestes final : juce::AudioProcessorParameter::Listener
    {
        // Entries keep their order of arrival and end with the parameter's index, so comparing
        // with an expected list checks the nesting of gestures as well as their number.
        std::vector<juce::String> journal;
        void parameterValueChanged (int i, float) override { journal.push_back ("valeur " + juce::String (i)); }
        void parameterGestureChanged (int i, bool debut) override
        {
            journal.push_back ((debut ? "debut " : "fin ") + juce::String (i));
        }
    };
}

TEST (ControleurAuto, AppliquerPuisRestaurer)
{
    Banc b;
    b.p.prepareToPlay (taux, 4800);
    poserParametre (b.p, "entree", 2.0f);
    poserParametre (b.p, "plafond", -3.0f);
    b.a.demarrer();
    for (int i = 0; i < 60; ++i)
        b.bloc (0.5f);

    // Changed after the start: these are the values the result replaces.
    poserParametre (b.p, "entree", 4.0f);
    poserParametre (b.p, "delta", 0.0f);

    // Attached after the manual changes, so the journal holds only what applying the result
    // writes.
    Gestes gestes;
    for (auto* param : b.p.getParameters())
        param->addListener (&gestes);

    b.a.avancer();
    b.attendreResultat();
    ASSERT_EQ (b.a.etat(), Auto::applique);
    EXPECT_EQ (b.a.messageAAfficher(), u8 ("Input +7,5 dB \xe2\x86\x92 essai"));
    EXPECT_FLOAT_EQ (lireParametre (b.p, "entree"), 7.5f);
    EXPECT_FLOAT_EQ (lireParametre (b.p, "plafond"), -2.0f);
    EXPECT_FLOAT_EQ (lireParametre (b.p, "delta"), 1.0f);

    // Each value is one complete gesture; the unknown id is skipped.
    const std::vector<juce::String> attendu = { "debut 0", "valeur 0", "fin 0", "debut 1", "valeur 1", "fin 1",
                                                "debut 4", "valeur 4", "fin 4" };
    EXPECT_EQ (gestes.journal, attendu);

    // The saved values date from the moment of applying: entree goes back to 4.0, not to the 2.0
    // it had at demarrer, while plafond, untouched since, goes back to -3.0.
    b.a.restaurer();
    EXPECT_EQ (b.a.etat(), Auto::repos);
    EXPECT_EQ (b.a.messageAAfficher(), u8 ("Réglages d'avant l'Auto remis."));
    EXPECT_FLOAT_EQ (lireParametre (b.p, "entree"), 4.0f);
    EXPECT_FLOAT_EQ (lireParametre (b.p, "plafond"), -3.0f);
    EXPECT_FLOAT_EQ (lireParametre (b.p, "delta"), 0.0f);

    // gestes is destroyed before b, so the processor must drop its pointers to it first.
    for (auto* param : b.p.getParameters())
        param->removeListener (&gestes);
}

TEST (ControleurAuto, ValeursHorsPlageBornees)
{
    OstralProcessor p;
    p.autoReglage().pointerVers (&p.parametres());
    // Each value lies beyond one end of its range and is brought back to that end: 99 to 24, -40
    // to -6 and -5 to 0.
    p.autoReglage().poser ({ { "entree", 99.0f }, { "plafond", -40.0f }, { "douceur", -5.0f } });
    EXPECT_FLOAT_EQ (lireParametre (p, "entree"), 24.0f);
    EXPECT_FLOAT_EQ (lireParametre (p, "plafond"), -6.0f);
    EXPECT_FLOAT_EQ (lireParametre (p, "douceur"), 0.0f);

    // Without a tree, nothing happens.
    p.autoReglage().pointerVers (nullptr);
    p.autoReglage().poser ({ { "entree", 1.0f } });
    EXPECT_FLOAT_EQ (lireParametre (p, "entree"), 24.0f);
}

TEST (ControleurAuto, CalculQuiEchoue)
{
    Banc b;
    b.p.prepareToPlay (taux, 4800);
    // Thrown on the worker thread, where an exception left uncaught would end the process. The
    // controller has to hold it and turn it into echec at a later tick.
    b.a.calculer = [] (const juce::AudioBuffer<float>&, double) -> Resultat { throw std::runtime_error ("x"); };
    b.a.demarrer();
    for (int i = 0; i < 60; ++i)
        b.bloc (0.5f);
    b.a.avancer();
    b.attendreResultat();
    EXPECT_EQ (b.a.etat(), Auto::echec);
    EXPECT_EQ (b.a.messageAAfficher(), u8 ("Auto : le calcul a échoué."));
    EXPECT_FLOAT_EQ (lireParametre (b.p, "entree"), 0.0f);
}

TEST (ControleurAuto, DestructionAttendLeCalcul)
{
    // Lives outside the inner scope because the lambda still writes to it while Banc is being
    // destroyed.
    std::atomic<bool> termine { false };
    {
        Banc b;
        b.p.prepareToPlay (taux, 4800);
        b.a.calculer = [&termine] (const juce::AudioBuffer<float>&, double)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            termine = true;
            return Resultat {};
        };
        b.a.demarrer();
        for (int i = 0; i < 60; ++i)
            b.bloc (0.5f);
        b.a.avancer();
        // Destruction must begin with the computation under way, otherwise the test would prove
        // nothing.
        ASSERT_EQ (b.a.etat(), Auto::calcul);
    }
    EXPECT_TRUE (termine);
}

TEST (ControleurAuto, VraiCalculDeBoutEnBout)
{
    // The processor's own computation, from the capture to the applied gain.
    OstralProcessor p;
    p.prepareToPlay (taux, 4800);
    p.autoReglage().pointerVers (&p.parametres());
    p.autoReglage().demarrer();
    juce::MidiBuffer midi;
    for (int i = 0; i < 60; ++i)
    {
        juce::AudioBuffer<float> b (2, 4800);
        // The start position moves on by 4800 frames per block, which joins the sixty blocks into
        // one continuous sine. A peak of 0.05 is about -26 dBFS, quiet enough for a gain above 10
        // dB.
        remplirSinus (b, 220.0, taux, 0.05f, (int64_t) i * 4800);
        p.processBlock (b, midi);
    }
    p.autoReglage().avancer();

    // A generous deadline: under the sanitizers the computation is many times slower.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes (5);
    while (p.autoReglage().etat() == Auto::calcul && std::chrono::steady_clock::now() < limite)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        p.autoReglage().avancer();
    }
    EXPECT_EQ (p.autoReglage().etat(), Auto::applique);
    EXPECT_GT (lireParametre (p, "entree"), 10.0f);
    EXPECT_TRUE (p.autoReglage().messageAAfficher().startsWith ("Input +")) << p.autoReglage().messageAAfficher();
}

TEST (ControleurAuto, RepreparationPendantLaCopie)
{
    // The host prepares again, at another rate, on its own thread, just as the timer copies a
    // full capture. The worker either gets the capture as it was heard, at its own rate, or
    // nothing: listening then starts again. Never a reshaped buffer or a foreign rate.
    Banc b;
    std::atomic<double> tauxRecu { 0.0 };
    std::atomic<float> crete { 0.0f };
    b.a.calculer = [&] (const juce::AudioBuffer<float>& capture, double t)
    {
        tauxRecu = t;
        crete = capture.getMagnitude (0, 0, capture.getNumSamples());
        b.framesRecues = capture.getNumSamples();
        return Resultat { {}, "essai", {} };
    };

    int calculs = 0, reprises = 0;
    for (int essai = 0; essai < 16; ++essai)
    {
        // The two rates differ in every round, so a capture labelled with the wrong one shows up
        // in tauxRecu.
        const double ici = essai % 2 == 0 ? taux : 44100.0;
        const double ailleurs = essai % 2 == 0 ? 44100.0 : taux;
        b.p.prepareToPlay (ici, 4800);
        b.a.demarrer();
        // Feeds blocks until the capture is full: 60 of them at 48 kHz, 56 at 44.1 kHz, where 264
        // 600 / 4800 = 55.125.
        while (b.a.enEcoute())
            b.bloc (0.5f);

        // One time in four the preparation surely comes first; otherwise they race.
        std::thread hote ([&] { b.p.prepareToPlay (ailleurs, 4800); });
        if (essai % 4 == 3)
            hote.join();
        b.a.avancer();
        if (hote.joinable())
            hote.join();

        // Still listening means the new preparation won and the full capture was discarded.
        // annuler ends this listening before the next round.
        if (b.a.etat() == Auto::ecoute)
        {
            ++reprises;
            b.a.annuler();
            continue;
        }

        b.attendreResultat();
        ++calculs;
        EXPECT_EQ (tauxRecu.load(), ici) << essai;
        EXPECT_EQ (b.framesRecues, (int) std::ceil (6.0 * ici)) << essai;
        EXPECT_FLOAT_EQ (crete.load(), 0.5f) << essai;
        // Leaves applique for repos, so the next demarrer begins from rest.
        b.a.restaurer();
    }

    EXPECT_EQ (calculs + reprises, 16);
    // Rounds 3, 7, 11 and 15 join the host thread before avancer, which guarantees four restarts
    // however the other rounds race.
    EXPECT_GE (reprises, 4);
    std::cout << calculs << " copies before the new preparation, " << reprises << " after it\n";
}

TEST (ControleurAuto, PasDeDepartPendantLeCalcul)
{
    Banc b;
    std::atomic<bool> relache { false };
    b.a.calculer = [&] (const juce::AudioBuffer<float>& capture, double)
    {
        // Holds the worker inside calculer, and so the controller in calcul, for as long as the
        // test needs.
        while (! relache)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        b.framesRecues = capture.getNumSamples();
        return Resultat { {}, "essai", {} };
    };
    b.p.prepareToPlay (taux, 4800);
    b.a.demarrer();
    while (b.a.enEcoute())
        b.bloc (0.5f);
    b.a.avancer();
    ASSERT_EQ (b.a.etat(), Auto::calcul);

    // A start now would overwrite the copy the worker reads: refused.
    b.a.demarrer();
    EXPECT_EQ (b.a.etat(), Auto::calcul);
    EXPECT_FALSE (b.a.enEcoute());

    relache = true;
    b.attendreResultat();
    EXPECT_EQ (b.a.etat(), Auto::applique);
    // The full first capture still arrives, so the refused start did not disturb it.
    EXPECT_EQ (b.framesRecues, 6 * 48000);
}
