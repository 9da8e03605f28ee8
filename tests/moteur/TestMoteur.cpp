/*
 * Checks how the engine prepares itself and how it processes samples. The preparation tests
 * compare latency, look-ahead length and interpolation kernel with expected values, reaching
 * internals through InterieurDuMoteur. The processing tests pass synthetic signals through
 * traiter, which feeds the engine in chunks, or call traiterMorceau directly. The engine carries
 * its state from one chunk to the next, so runs that are compared use separate engines.
 */
#include "InterieurDuMoteur.h"
#include "SignauxMoteur.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace signaux;

TEST (PreparationMoteur, FacteurEtLatenceSelonLaFrequence)
{
    struct Cas { double taux; int exposant, latence, anticipation; };
    // The look-ahead is 1.5 ms rounded to whole samples (176400 Hz: 264.6 becomes 265), except at
    // 4000 Hz, where 6 is raised to 8. Latency adds a fixed part per exponent: 193 for 3, 188 for
    // 2, 178 for 1, 129 for 0; so 48000 Hz gives 72 + 193 = 265. Pairs such as 50000 and 50001 pin
    // the last rate of each band.
    const Cas cas[] = {
        { 44100.0, 3, 259, 66 },   { 48000.0, 3, 265, 72 },   { 50000.0, 3, 268, 75 },
        { 50001.0, 2, 263, 75 },   { 88200.0, 2, 320, 132 },  { 96000.0, 2, 332, 144 },
        { 100000.0, 2, 338, 150 }, { 100001.0, 1, 328, 150 }, { 176400.0, 1, 443, 265 },
        { 192000.0, 1, 466, 288 }, { 200000.0, 1, 478, 300 }, { 200001.0, 0, 429, 300 },
        { 384000.0, 0, 705, 576 }, { 8000.0, 3, 205, 12 },    { 4000.0, 3, 201, 8 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.taux);
        ostral::Moteur m;
        m.preparer (c.taux, 512, 2);
        EXPECT_EQ (m.exposant.load(), c.exposant);
        EXPECT_EQ (m.latence.load(), c.latence);
        EXPECT_EQ (ostral::InterieurDuMoteur::longueurAnticipation (m), c.anticipation);
    }
}

TEST (PreparationMoteur, ValeursAvantPreparationEtArgumentsHorsBornes)
{
    ostral::Moteur m;
    EXPECT_FALSE (m.estPrepare());
    EXPECT_EQ (m.exposant.load(), 3);
    EXPECT_EQ (m.latence.load(), 0);

    // A rate of zero or below falls back to 48000 Hz and the channel count is held between 1 and
    // 2, so the latency is that of the 48000 Hz row above.
    m.preparer (0.0, 64, 5);
    EXPECT_TRUE (m.estPrepare());
    EXPECT_EQ (m.frequenceEchantillonnage(), 48000.0);
    EXPECT_EQ (m.nombreCanaux(), 2);
    EXPECT_EQ (m.latence.load(), 265);
    m.preparer (-44100.0, 64, 0);
    EXPECT_EQ (m.frequenceEchantillonnage(), 48000.0);
    EXPECT_EQ (m.nombreCanaux(), 1);
}

TEST (PreparationMoteur, NoyauDInterpolation)
{
    ostral::Moteur m;
    m.preparer (48000.0, 64, 2);

    // Tap j of row p is point 16 * j + p of one long curve, whose centre, 1024, is tap 64 of row
    // 0. Taps that sum to 1 leave a constant signal unchanged.
    const float* ligne0 = ostral::InterieurDuMoteur::ligneNoyau (m, 0);
    EXPECT_NEAR (std::accumulate (ligne0, ligne0 + 129, 0.0), 1.0, 1.0e-6);
    EXPECT_EQ (std::max_element (ligne0, ligne0 + 129) - ligne0, 64);
    EXPECT_NE (ligne0[128], 0.0f);

    float normeMax = 0.0f;
    for (int p = 0; p < 16; ++p)
    {
        const float* ligne = ostral::InterieurDuMoteur::ligneNoyau (m, p);
        EXPECT_NEAR (std::accumulate (ligne, ligne + 129, 0.0), 1.0, 1.0e-6) << p;

        for (int j = 0; j < 129; ++j)
        {
            // The curve ends at point 2048, which only row 0 reaches, with tap 128. In row 1 that
            // tap would be point 2049, so it must be zero.
            if (16 * j + p > 2048)
            {
                EXPECT_EQ (ligne[j], 0.0f) << p << " " << j;
            }
        }

        // Each row interpolates between taps 64 and 63: its weight sits there.
        if (p > 0)
        {
            EXPECT_GT (ligne[64] + ligne[63], 0.9f) << p;
        }

        // The sum of magnitudes bounds the row's output for input within ±1. It is added in single
        // precision from tap 0 because the result is compared exactly, and another order could
        // round differently.
        float norme = 0.0f;
        for (int j = 0; j < 129; ++j)
            norme += std::abs (ligne[j]);
        normeMax = std::max (normeMax, norme);
    }

    EXPECT_EQ (ostral::InterieurDuMoteur::normeDuNoyau (m), std::max (1.0f, normeMax));
}

TEST (PreparationMoteur, PreparerDeuxFoisRepartDeZero)
{
    const auto signal = dense (20000, 48000.0, 1.2f);
    ostral::Reglages r;
    r.entree = 6.0f;

    ostral::Moteur neuf, reutilise;
    neuf.preparer (48000.0, 256, 2);
    reutilise.preparer (48000.0, 256, 2);
    traiter (reutilise, signal, 256, r);   // leaves gain, histories and rings behind
    // Same rate, chunk size and channels as before: a reset done only when the format changes
    // would show as different samples below.
    reutilise.preparer (48000.0, 256, 2);

    EXPECT_EQ (reutilise.latence.load(), neuf.latence.load());
    const auto a = traiter (neuf, signal, 256, r);
    const auto b = traiter (reutilise, signal, 256, r);
    EXPECT_EQ (a.g, b.g);
    EXPECT_EQ (a.d, b.d);
}

TEST (TraitementMoteur, PremiersEchantillonsNuls)
{
    for (double taux : { 44100.0, 96000.0 })
    {
        ostral::Moteur m;
        m.preparer (taux, 512, 2);
        // Exact silence lasts for the look-ahead plus 65 samples, 131 at 44100 Hz, well short of
        // the latency of 259, because the filters respond before their centre arrives. Hence
        // sample 171 is already expected to be nonzero.
        const int zeros = ostral::InterieurDuMoteur::longueurAnticipation (m) + 65;
        const auto s = traiter (m, dense (2000, taux, 0.8f), 512);

        for (int k = 0; k < zeros; ++k)
            ASSERT_EQ (s.g[(size_t) k], 0.0f) << k;
        EXPECT_NE (s.g[(size_t) zeros + 40], 0.0f);
    }
}

// The output does not depend on the chunking: chunks of one sample against one of 4096 on loud
// material where the search and the limiter both work; chunks of 61 against 4096 on a signal
// that enters and leaves the limiter's rest, which the two chunkings reach at different samples.
TEST (TraitementMoteur, MemeSortieQuelleQueSoitLaDecoupe)
{
    const double taux = 48000.0;
    auto repos = dense ((int) (8.6 * taux), taux, 1.0f, 5);
    for (size_t k = 0; k < repos.g.size(); ++k)
    {
        // Loud, quiet long enough for the released gain to stop moving, loud and quiet again.
        const double t = (double) k / taux;
        const float niveau = t < 0.3 || (t >= 7.3 && t < 7.6) ? 1.5f : 0.03f;
        repos.g[k] *= niveau;
        repos.d[k] *= niveau;
    }

    // reductionMin is the reduction in dB that the large-chunk run must report, so two idle
    // limiters cannot pass as a match.
    struct Cas { const char* nom; Stereo signal; int petit; float reductionMin; };
    const Cas cas[] = { { "un échantillon", dense (6000, taux, 1.5f, 3), 1, 1.0f },
                        { "retour au repos", repos, 61, 3.0f } };

    // Settings stay fixed for the whole run: changes ramp over the length of a chunk, which would
    // make the output depend on the chunking.
    ostral::Reglages r;
    r.entree = 9.0f;
    r.caractere = 70.0f;

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        ostral::Moteur grand, petit;
        grand.preparer (taux, 4096, 2);
        petit.preparer (taux, 4096, 2);
        const auto a = traiter (grand, c.signal, 4096, r);
        const auto b = traiter (petit, c.signal, c.petit, r);
        EXPECT_EQ (a.g, b.g);
        EXPECT_EQ (a.d, b.d);
        EXPECT_GT (grand.limitDb.load(), c.reductionMin);
    }
}

TEST (TraitementMoteur, JamaisAuDessusDuPlafondRampe)
{
    struct Signal { const char* nom; Stereo s; };
    const int n = 24000;
    uint32_t etat = 99;
    auto bruit = [&etat] { etat = etat * 1664525u + 1013904223u; return (float) ((etat >> 8) / 8388608.0 - 1.0); };
    std::vector<Signal> signaux;
    signaux.push_back ({ "bruit blanc", genere (n, [&] (int) { return std::make_pair (bruit(), bruit()); }) });
    signaux.push_back ({ "carres", genere (n, [] (int k) { const float v = (k / 4) % 2 ? 1.0f : -1.0f; return std::make_pair (v, -v); }) });
    signaux.push_back ({ "fs/4 a 45 degres", genere (n, [] (int k) {
        const float v = (float) std::sin (std::acos (-1.0) * (0.5 * k + 0.25)); return std::make_pair (v, v); }) });
    signaux.push_back ({ "impulsions", genere (n, [] (int k) { const float v = k % 300 == 0 ? 1.0f : 0.0f; return std::make_pair (v, -v); }) });
    signaux.push_back ({ "dense", dense (n, 48000.0, 1.0f) });

    // Settings move between chunks: the ceiling ramps, the clipper switches.
    auto reglages = [] (int debut)
    {
        ostral::Reglages r;
        // 24000 samples make 47 chunks. As 101 is prime, the multiples of 37 and 53 repeat no
        // value within them: caractere runs 0, 37, 74, 10 and reaches 100, where the clipper is
        // off, at chunk 30 (1110 % 101).
        const int i = debut / 512;
        r.entree = (float) (i % 5) * 9.0f;   // up to +36 dB
        r.plafond = i % 3 == 0 ? -0.1f : i % 3 == 1 ? -6.0f : -11.0f;
        r.caractere = (float) ((i * 37) % 101);
        r.douceur = (float) ((i * 53) % 101);
        return r;
    };

    for (const auto& sig : signaux)
    {
        SCOPED_TRACE (sig.nom);
        ostral::Moteur m;
        m.preparer (48000.0, 512, 2);
        const auto s = traiter (m, sig.s, 512, 2, reglages);

        float precedent = std::pow (10.0f, reglages (0).plafond / 20.0f);
        for (int debut = 0; debut < n; debut += 512)
        {
            const float A = std::pow (10.0f, reglages (debut).plafond / 20.0f);
            const int t = std::min (512, n - debut);   // the last chunk is shorter
            for (int k = 0; k < t; ++k)
            {
                // The ceiling moves in a straight line and arrives on the chunk's last sample.
                // From -0.1 dB (0.9886) to -6 dB (0.5012) over 512 samples, the first sample may
                // reach 0.9876. Dividing by t lets the last chunk finish its ramp in 448 samples.
                const float Ak = precedent + (float) (k + 1) * (A - precedent) / (float) t;
                const size_t i = (size_t) (debut + k);
                ASSERT_LE (std::abs (s.g[i]), Ak) << i;
                ASSERT_LE (std::abs (s.d[i]), Ak) << i;
            }
            precedent = A;
        }
    }
}

TEST (TraitementMoteur, DeltaSansReductionPresqueMuet)
{
    // A quiet signal: nothing to remove, so Delta leaves only the filters' residue.
    const double taux = 48000.0;
    ostral::Moteur m;
    m.preparer (taux, 512, 2);
    ostral::Reglages r;
    r.delta = true;
    const auto entree = tonal (48000, taux, 0.1f);
    const auto s = traiter (m, entree, 512, r);

    double residu = 0.0, signal = 0.0;
    for (size_t k = 5000; k < entree.g.size(); ++k)
    {
        residu += (double) s.g[k] * s.g[k] + (double) s.d[k] * s.d[k];
        signal += (double) entree.g[k] * entree.g[k] + (double) entree.d[k] * entree.d[k];
    }

    const double rapportDb = 10.0 * std::log10 (residu / signal);
    EXPECT_LT (rapportDb, -55.0);
    EXPECT_EQ (m.limitDb.load(), 0.0f);
    EXPECT_EQ (m.clipDb.load(), 0.0f);

    // Without Delta, the same path gives back the input, delayed by exactly the latency.
    ostral::Moteur normal;
    normal.preparer (taux, 512, 2);
    const auto sortie = traiter (normal, entree, 512);
    const int lat = normal.latence.load();
    double ecart = 0.0;
    for (size_t k = 5000; k < entree.g.size(); ++k)
        ecart += std::pow ((double) sortie.g[k] - entree.g[k - (size_t) lat], 2.0);
    // signal holds the energy of both channels while ecart covers the left one, hence the halving.
    EXPECT_LT (10.0 * std::log10 (ecart / (signal / 2.0)), -50.0);
}

TEST (TraitementMoteur, ClipperBasculeSansRampe)
{
    const double taux = 48000.0;
    ostral::Moteur m;
    m.preparer (taux, 512, 1);
    // A constant well above the 60 % threshold: once the filters settle, its oversampled peak
    // is the constant itself.
    Stereo s = genere (512 * 6, [] (int) { return std::make_pair (2.5f, 2.5f); });

    ostral::Reglages r;
    r.caractere = 100.0f;
    // Works in place on chunk i and carries on from the engine's current state, so the calls must
    // go in order. Clearing the meter first ties the returned value to this chunk; r is captured
    // by reference, so edits between calls take effect.
    auto morceau = [&] (int i)
    {
        float* c[1] = { s.g.data() + 512 * i };
        m.clipDb.store (0.0f);
        m.traiterMorceau (c, 1, 512, r);
        return m.clipDb.load();
    };

    EXPECT_EQ (morceau (0), 0.0f);
    EXPECT_EQ (morceau (1), 0.0f);

    // Switched on: at its full threshold from the first sample, not ramping up from zero.
    r.caractere = 60.0f;
    // The threshold sits 9 * 0.6 = 5.4 dB above the -1 dB ceiling, at +4.4 dB or 1.66. Clipping
    // 2.5 (+7.96 dB) down to it reads 3.56 dB.
    const float seuil = std::pow (10.0f, -1.0f / 20.0f) * std::pow (10.0f, 9.0f * 0.6f / 20.0f);
    const float clip = morceau (2);
    EXPECT_NEAR (clip, 20.0f * std::log10 (2.5f / seuil), 0.01f);

    // Switched off again from the next chunk on.
    r.caractere = 100.0f;
    EXPECT_EQ (morceau (3), 0.0f);
}

TEST (TraitementMoteur, LimitCentPourCentNeClippeJamais)
{
    ostral::Moteur m;
    m.preparer (44100.0, 512, 2);
    ostral::Reglages r;
    r.caractere = 100.0f;
    r.entree = 24.0f;
    traiter (m, dense (30000, 44100.0, 1.0f), 512, r);
    // The clip meter is still at zero here, so the reading above 10 dB further down must come from
    // the second pass, although the engine is reused.
    EXPECT_EQ (m.clipDb.load(), 0.0f);
    EXPECT_GT (m.limitDb.load(), 20.0f);

    r.caractere = 99.0f;   // threshold 8.91 dB above the ceiling: now it clips
    traiter (m, dense (30000, 44100.0, 1.0f), 512, r);
    EXPECT_GT (m.clipDb.load(), 10.0f);
}

TEST (TraitementMoteur, EntreeNonFinieTraiteeCommeSilence)
{
    const double taux = 48000.0;
    ostral::Moteur m;
    m.preparer (taux, 256, 2);
    auto entree = tonal (24000, taux, 0.3f);
    // 3.0e38 is finite, but so close to the float limit of about 3.4e38 that a gain or a sum can
    // overflow it; the test expects a gap there too.
    const float poisons[] = { std::nanf (""), INFINITY, -INFINITY, 3.0e38f };
    for (int k = 6000; k < 6400; ++k)
        entree.g[(size_t) k] = poisons[k % 4];
    entree.d[6100] = std::nanf ("");

    const auto s = traiter (m, entree, 256);

    for (size_t k = 0; k < s.g.size(); ++k)
    {
        ASSERT_TRUE (std::isfinite (s.g[k]) && std::isfinite (s.d[k])) << k;
        // Not a burst at the ceiling either: the poisoned stretch comes out as a gap.
        ASSERT_LT (std::abs (s.g[k]), 0.5f) << k;
    }

    for (auto* meter : { &m.picEntree, &m.picSortie, &m.clipDb, &m.limitDb })
        EXPECT_TRUE (std::isfinite (meter->load()));

    // Once the poison has left the delay lines, the output follows the input again.
    const int lat = m.latence.load();
    double ecart = 0.0;
    // Starts 5600 samples after the poisoned stretch; the lowest input index compared, 12000 - 265
    // = 11735, lies beyond it as well.
    for (size_t k = 12000; k < s.g.size(); ++k)
        ecart = std::max (ecart, (double) std::abs (s.g[k] - entree.g[k - (size_t) lat]));
    EXPECT_LT (ecart, 1.0e-3);
}

TEST (TraitementMoteur, ReglagesNonFinisRestentSurs)
{
    ostral::Moteur m;
    m.preparer (48000.0, 512, 2);
    ostral::Reglages r;
    // Comparisons with NaN are false, so a clamp built on them can let it through to the gain and
    // the threshold. The test asks for finite output, not for particular fallback values.
    r.entree = std::nanf ("");
    r.plafond = std::nanf ("");
    r.caractere = std::nanf ("");
    r.douceur = std::nanf ("");
    const auto s = traiter (m, dense (8000, 48000.0, 0.9f), 512, r);

    for (size_t k = 0; k < s.g.size(); ++k)
        ASSERT_TRUE (std::isfinite (s.g[k])) << k;
}
