#include "ModeleMoteur.h"
#include "SignauxMoteur.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

// The engine against its sample-by-sample model: the same floats out, the same meters after
// every chunk, the same counts. The engine's chunk-size invariance alone would not see a change
// applied the same way to every chunking (a release slope, a threshold, a ring off by one).
namespace
{
    constexpr int tailleMax = 512;

    // Bursts of a quarter-rate tone at 45°: every sample at 0.71 of the crest, the crest between
    // samples above the ceiling: ghost peaks; every third burst at 0°, its crests on samples;
    // rests in between where the limiter recovers.
    signaux::Stereo fantomes (int n, double taux)
    {
        const double deuxPi = 2.0 * std::acos (-1.0);
        const int periode = (int) (0.05 * taux);
        return signaux::genere (n, [&] (int k)
        {
            const int dans = k % periode;
            const double enveloppe = dans < periode / 4 ? std::sin (deuxPi * 0.5 * dans / (periode / 4)) : 0.0;
            const double phase = k / periode % 3 == 2 ? 0.0 : deuxPi / 8.0;
            const float v = (float) (0.97 * enveloppe * std::sin (deuxPi * 0.25 * k + phase));
            return std::make_pair (v, k % (3 * periode) < periode ? -v : v);
        });
    }

    struct Cas
    {
        const char* nom;
        double taux;
        int canaux;
        std::function<signaux::Stereo (int n, double taux)> signal;
        std::vector<int> decoupe;                           // chunk lengths, in turn
        std::function<ostral::Reglages (int morceau)> reglages;   // the settings of each chunk
    };

    ostral::Reglages avec (float entree, float plafond, float caractere, float douceur, bool delta)
    {
        ostral::Reglages r;
        r.entree = entree;
        r.plafond = plafond;
        r.caractere = caractere;
        r.douceur = douceur;
        r.delta = delta;
        return r;
    }

    // Every setting moving: ramps of gain and ceiling, the clipper switched off and on, the knee
    // changing, Delta now and then.
    ostral::Reglages automation (int i)
    {
        const float caracteres[] = { 50.0f, 30.0f, 100.0f, 99.0f, 0.0f, 100.0f, 60.0f };
        return avec ((float) (i % 13), i % 5 == 0 ? -3.0f : -1.0f, caracteres[i % 7], (float) (i * 17 % 101),
                     i % 11 == 10);
    }

    bool memesEchantillons (const float* a, const float* b, int n)
    {
        return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0;
    }
}

TEST (ModeleMoteur, MemesEchantillonsMemesMesuresMemesComptes)
{
    const auto dense = [] (float niveau) { return [niveau] (int n, double t) { return signaux::dense (n, t, niveau); }; };
    const auto fixe = [] (ostral::Reglages r) { return [r] (int) { return r; }; };

    const Cas cas[] = {
        { "48 kHz, fort, réglages par défaut", 48000.0, 2, dense (1.4f), { 512, 1, 37, 256, 100 }, fixe ({}) },
        { "44,1 kHz, automation de tout", 44100.0, 2, dense (0.9f), { 128, 333, 7, 512, 64 }, automation },
        { "96 kHz mono, Delta", 96000.0, 1, [] (int n, double t) { return signaux::tonal (n, t, 1.2f); }, { 64 },
          fixe (avec (3.0f, -1.0f, 50.0f, 30.0f, true)) },
        { "192 kHz, clip dur", 192000.0, 2, dense (1.1f), { 500, 12 }, fixe (avec (6.0f, -0.3f, 0.0f, 0.0f, false)) },
        { "48 kHz, pics fantômes et repos", 48000.0, 2, fantomes, { 256, 3, 511 }, fixe (avec (0.0f, -1.0f, 100.0f, 30.0f, false)) },
        { "88,2 kHz, limiteur seul, plafond bas", 88200.0, 2, dense (1.0f), { 300 }, fixe (avec (12.0f, -6.0f, 100.0f, 0.0f, false)) },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const int n = (int) (1.5 * c.taux);
        auto entree = c.signal (n, c.taux);
        auto sortieMoteur = entree, sortieModele = entree;

        ostral::Moteur moteur;
        moteur.preparer (c.taux, tailleMax, c.canaux);
        ModeleMoteur modele;
        modele.preparer (c.taux, tailleMax, c.canaux, moteur);
        ASSERT_EQ (modele.latence, moteur.latence.load());

        int morceaux = 0, differents = 0;

        for (int debut = 0, i = 0; debut < n; ++i)
        {
            const int t = std::min ((int) c.decoupe[(size_t) i % c.decoupe.size()], n - debut);
            const auto r = c.reglages (i);
            float* m[2] = { sortieMoteur.g.data() + debut, sortieMoteur.d.data() + debut };
            float* d[2] = { sortieModele.g.data() + debut, sortieModele.d.data() + debut };
            moteur.traiterMorceau (m, c.canaux, t, r);
            modele.traiterMorceau (d, c.canaux, t, r);

            const bool memes = memesEchantillons (m[0], d[0], t) && (c.canaux == 1 || memesEchantillons (m[1], d[1], t));
            EXPECT_TRUE (memes) << "chunk " << i << " from sample " << debut;
            EXPECT_EQ (moteur.picEntree.exchange (0.0f), modele.picEntree) << "chunk " << i;
            EXPECT_EQ (moteur.picSortie.exchange (0.0f), modele.picSortie) << "chunk " << i;
            EXPECT_EQ (moteur.clipDb.exchange (0.0f), modele.clipDb) << "chunk " << i;
            EXPECT_EQ (moteur.limitDb.exchange (0.0f), modele.limitDb) << "chunk " << i;
            EXPECT_EQ (moteur.depassements.load(), modele.depassements) << "chunk " << i;
            EXPECT_EQ (moteur.picsFantomes.load(), modele.picsFantomes) << "chunk " << i;

            differents += memes ? 0 : 1;
            if (differents > 3)
                FAIL() << "stopped after four different chunks";

            debut += t;
            ++morceaux;
        }

        EXPECT_GT (morceaux, 100);
    }
}

// The comparison must see something happen: the cases above limit, clip and count.
TEST (ModeleMoteur, LesCasFontAgirChaqueEtage)
{
    const double taux = 48000.0;
    const int n = (int) (1.5 * taux);
    const auto entree = fantomes (n, taux);

    ModeleMoteur modele;
    ostral::Moteur table;
    table.preparer (taux, tailleMax, 2);
    modele.preparer (taux, tailleMax, 2, table);

    auto s = entree;
    float limitMax = 0.0f;
    for (int debut = 0; debut < n; debut += 256)
    {
        float* c[2] = { s.g.data() + debut, s.d.data() + debut };
        modele.traiterMorceau (c, 2, std::min (256, n - debut), avec (0.0f, -1.0f, 100.0f, 30.0f, false));
        limitMax = std::max (limitMax, modele.limitDb);
    }

    EXPECT_GT (limitMax, 0.3f);
    EXPECT_GT (modele.depassements, 10);
    EXPECT_GT (modele.picsFantomes, 5);
    EXPECT_LT (modele.picsFantomes, modele.depassements);
}
