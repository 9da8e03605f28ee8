#include "SignauxMoteur.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace signaux;

namespace
{
    constexpr double taux = 48000.0;
    const double pi = std::acos (-1.0);

    // A mono test bench: builds a signal from pieces, then feeds it in 256-sample chunks.
    struct Banc
    {
        ostral::Moteur m;
        Canal signal;

        Banc() { m.preparer (taux, 256, 1); }

        void silence (int n) { signal.insert (signal.end(), (size_t) n, 0.0f); }

        // fs/4 at 45°: samples at ±0.707 of the peak, the true peak between them.
        void fantome (int n, float crete = 1.0f)
        {
            for (int k = 0; k < n; ++k)
            {
                const double w = std::sin (pi * (k + 0.5) / n);
                signal.push_back ((float) (crete * std::min (1.0, 3.0 * w) * std::sin (pi * (0.5 * k + 0.25))));
            }
        }

        void impulsion (float v = 1.0f) { signal.push_back (v); }

        // Feeds everything not fed yet; `avant` runs before each chunk.
        void traiter (const std::function<void (int)>& avant = {})
        {
            ostral::Reglages r;
            for (; fait < (int) signal.size(); fait += 256)
            {
                const int t = std::min (256, (int) signal.size() - fait);
                if (avant)
                    avant (fait);
                float* c[1] = { signal.data() + fait };
                m.traiterMorceau (c, 1, t, r);
            }
        }

        std::pair<int, int> compteurs() const { return { m.depassements.load(), m.picsFantomes.load() }; }

        int fait = 0;
    };

    using Paire = std::pair<int, int>;
}

// One pattern between two silences: an inter-sample over counts in both counters, a visible
// one only in the first, a true peak under the ceiling (0.891) in neither.
TEST (Evenements, UnMotifEntreDeuxSilences)
{
    struct Cas { const char* nom; std::function<void (Banc&)> motif; Paire attendus; };
    const Cas cas[] = {
        { "pic entre les échantillons", [] (Banc& b) { b.fantome (200); }, Paire (1, 1) },
        { "dépassement visible", [] (Banc& b) { b.impulsion(); }, Paire (1, 0) },
        { "fantôme sous le plafond", [] (Banc& b) { b.fantome (200, 0.85f); }, Paire (0, 0) },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        Banc b;
        b.silence (1000);
        c.motif (b);
        b.silence (2000);
        b.traiter();
        EXPECT_EQ (b.compteurs(), c.attendus);
    }
}

TEST (Evenements, EcartsDeCinqEtOnzeMillisecondes)
{
    struct Cas { int ecart, evenements; };
    for (const auto c : { Cas { 240, 1 }, Cas { 528, 2 } })
    {
        SCOPED_TRACE (c.ecart);
        Banc b;
        b.silence (1000);
        b.impulsion();
        b.silence (c.ecart - 1);
        b.impulsion();
        b.silence (2000);
        b.traiter();
        EXPECT_EQ (b.compteurs(), Paire (c.evenements, 0));
    }
}

TEST (Evenements, RemiseAZeroPendantUnEvenementOuvert)
{
    // A ghost opens an event; the user clears the counts; a visible over then joins the same
    // event. The cleared event must not be taken back from the new count, nor counted again.
    Banc b;
    b.silence (1024);
    b.fantome (256);
    b.silence (128);
    b.impulsion();
    b.silence (1000);
    const int apresFantome = 1024 + 256;

    b.traiter ([&] (int debut) {
        if (debut == apresFantome)
        {
            EXPECT_EQ (b.compteurs(), Paire (1, 1));
            b.m.remettreCompteurs();
        }
    });
    EXPECT_EQ (b.compteurs(), Paire (0, 0));

    // Counting goes on with the next event.
    b.fantome (200);
    b.silence (1000);
    b.traiter();
    EXPECT_EQ (b.compteurs(), Paire (1, 1));
}

TEST (Evenements, CompteFantomeJamaisNegatif)
{
    // A reset that lands just before the audio thread takes the ghost back (no chunk in
    // between to honour it) still never leaves the count below zero.
    Banc b;
    b.silence (1024);
    b.fantome (256);
    b.silence (128);
    b.impulsion();
    b.silence (1000);
    b.traiter ([&] (int debut) {
        if (debut == 1024 + 256)
        {
            b.m.depassements.store (0);
            b.m.picsFantomes.store (0);
        }
    });
    EXPECT_EQ (b.compteurs(), Paire (0, 0));
}

TEST (Mesures, ZeroNEcrasePasUneValeurNonLue)
{
    Banc b;
    b.m.clipDb.store (5.0f);
    b.m.limitDb.store (4.0f);
    b.m.picEntree.store (0.7f);
    b.silence (1024);
    b.traiter();
    EXPECT_EQ (b.m.clipDb.load(), 5.0f);
    EXPECT_EQ (b.m.limitDb.load(), 4.0f);
    EXPECT_EQ (b.m.picEntree.load(), 0.7f);
}

TEST (Mesures, LectureEntreDeuxMorceauxNePerdRien)
{
    Banc b;
    ostral::Reglages r;
    r.entree = 12.0f;
    auto loud = dense (512, taux, 1.0f);
    float* c[1] = { loud.g.data() };
    b.m.traiterMorceau (c, 1, 256, r);
    const float premiere = b.m.limitDb.exchange (0.0f);
    EXPECT_GT (premiere, 0.0f);
    float* c2[1] = { loud.g.data() + 256 };
    b.m.traiterMorceau (c2, 1, 256, r);
    EXPECT_GT (b.m.limitDb.load(), 0.0f);
    EXPECT_GT (b.m.picEntree.load(), 1.0f);
}

TEST (Mesures, GainMinusculeLuCommeCentVingtDecibels)
{
    ostral::Moteur m;
    m.preparer (taux, 512, 1);
    ostral::Reglages r;
    r.caractere = 100.0f;
    r.entree = 36.0f;
    Canal fort (4096, 1.0e5f);
    float* c[1] = { fort.data() };
    for (int i = 0; i < 8; ++i)
        m.traiterMorceau (c, 1, 512, r);
    EXPECT_NEAR (m.limitDb.load(), 120.0f, 1.0e-3f);
    EXPECT_EQ (m.clipDb.load(), 0.0f);
}

TEST (Evenements, RemisesDepuisUnAutreFil)
{
    // Events that open as ghosts and are seen at sample level later; another thread clears the
    // counts at random moments, mid-chunk as a click does. Once an event is over it is never
    // left counted as a ghost, whichever chunk the reset fell in.
    Banc b;
    const int motif = 256 + 128 + 1 + 1000;
    const auto ajouterMotifs = [&b] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            b.fantome (256);
            b.silence (128);
            b.impulsion();
            b.silence (1000);
        }
    };
    ajouterMotifs (1500);

    std::atomic<bool> fin { false };
    std::thread remises ([&]
    {
        juce::Random hasard (5);
        while (! fin)
        {
            b.m.remettreCompteurs();
            std::this_thread::sleep_for (std::chrono::microseconds (20 + hasard.nextInt (200)));
        }
    });

    int faux = 0;
    b.traiter ([&] (int debut) {
        // Late in a pattern its event has closed: nothing may be left as a ghost.
        if (debut % motif > 900 && b.m.picsFantomes.load() != 0)
            ++faux;
    });
    fin = true;
    remises.join();
    EXPECT_EQ (faux, 0);

    // And with the clicks over, counting is exact: five events, none a ghost.
    b.m.remettreCompteurs();
    ajouterMotifs (5);
    b.traiter();
    EXPECT_EQ (b.compteurs(), Paire (5, 0));
}
