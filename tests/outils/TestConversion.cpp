#include "Conversion.h"

#include <gtest/gtest.h>

#include <cmath>

// Rate conversion before the engine: what libsoxr must give a delivery, checked on pure tones
// where any fault shows (a residue, an alias, a level), and read as a render reads it.
namespace
{
    juce::AudioBuffer<float> sinus (double frequence, double hz, double db, double secondes)
    {
        const int n = (int) (secondes * frequence);
        const double a = std::pow (10.0, db / 20.0);
        juce::AudioBuffer<float> b (2, n);
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, k, (float) (a * std::sin (2.0 * M_PI * hz * k / frequence)));
        return b;
    }

    // The whole converted source, read in blocks of `bloc` as a render reads it.
    juce::AudioBuffer<float> toutLire (const rendu::Source& s, int bloc = 1024)
    {
        juce::AudioBuffer<float> tout (s.canaux, (int) s.echantillons), morceau (s.canaux, bloc);
        for (int64_t debut = 0; debut < s.echantillons; debut += bloc)
        {
            const int n = (int) std::min<int64_t> (bloc, s.echantillons - debut);
            EXPECT_EQ (s.lire (morceau, debut, n), n);
            for (int c = 0; c < s.canaux; ++c)
                tout.copyFrom (c, (int) debut, morceau, c, 0, n);
        }
        return tout;
    }

    // What a least-squares sine of `hz` leaves of channel 0 over [debut, fin), relative to the
    // sine's amplitude, dB; and that amplitude.
    struct Ajustement
    {
        double residuDb, amplitude;
    };

    Ajustement ajuster (const juce::AudioBuffer<float>& b, double frequence, double hz, int debut, int fin)
    {
        // Normal equations of x ≈ p·sin + q·cos + r.
        double m[3][3] = {}, v[3] = {};
        const auto base = [&] (int k, double (&e)[3])
        {
            const double w = 2.0 * M_PI * hz * k / frequence;
            e[0] = std::sin (w);
            e[1] = std::cos (w);
            e[2] = 1.0;
        };

        for (int k = debut; k < fin; ++k)
        {
            double e[3];
            base (k, e);
            for (int i = 0; i < 3; ++i)
            {
                v[i] += e[i] * b.getSample (0, k);
                for (int j = 0; j < 3; ++j)
                    m[i][j] += e[i] * e[j];
            }
        }

        // Gauss-Jordan on the 3 × 3 system.
        for (int i = 0; i < 3; ++i)
            for (int l = 0; l < 3; ++l)
                if (l != i)
                {
                    const double f = m[l][i] / m[i][i];
                    for (int j = 0; j < 3; ++j)
                        m[l][j] -= f * m[i][j];
                    v[l] -= f * v[i];
                }

        const double p = v[0] / m[0][0], q = v[1] / m[1][1], r = v[2] / m[2][2];
        double reste = 0.0;
        for (int k = debut; k < fin; ++k)
        {
            double e[3];
            base (k, e);
            const double d = b.getSample (0, k) - (p * e[0] + q * e[1] + r);
            reste += d * d;
        }

        const double amplitude = std::hypot (p, q);
        return { 10.0 * std::log10 (reste / (fin - debut) / (amplitude * amplitude / 2.0)), amplitude };
    }
}

TEST (Conversion, LesSonsPursRestentPurs)
{
    struct Cas
    {
        double de, vers, hz;
    };

    // The rates a delivery moves between, both ways, and an odd one.
    const Cas cas[] = { { 96000.0, 44100.0, 1000.0 }, { 48000.0, 44100.0, 1000.0 }, { 44100.0, 48000.0, 1000.0 },
                        { 192000.0, 88200.0, 1000.0 }, { 44100.0, 32000.0, 997.0 } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.de) + " -> " + juce::String (c.vers));
        const auto entree = sinus (c.de, c.hz, -3.0, 2.0);
        const auto sortie = toutLire (rendu::convertir (rendu::depuisTampon (entree, c.de), c.vers));

        // Away from the abrupt start and end, whose clicks the filter spreads a little.
        const int marge = (int) (0.2 * c.vers);
        const auto a = ajuster (sortie, c.vers, c.hz, marge, sortie.getNumSamples() - marge);
        // The very high quality leaves only float rounding (about −150 dB); a converter made for
        // 16 bits would leave about −114.
        EXPECT_LT (a.residuDb, -130.0);
        EXPECT_NEAR (20.0 * std::log10 (a.amplitude), -3.0, 0.01);
    }
}

TEST (Conversion, NiRepliNiPerteDansLaBande)
{
    struct Cas
    {
        double de, hz;
    };

    for (const auto& c : { Cas { 96000.0, 18000.0 }, Cas { 48000.0, 18000.0 }, Cas { 96000.0, 30000.0 }, Cas { 48000.0, 23000.0 } })
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz from " + juce::String (c.de));
        constexpr double vers = 44100.0;
        const auto sortie = toutLire (rendu::convertir (rendu::depuisTampon (sinus (c.de, c.hz, -1.0, 2.0), c.de), vers));
        const int marge = (int) (0.2 * vers), fin = sortie.getNumSamples() - marge;

        if (c.hz < vers / 2.0)
        {
            // In the band: the level kept.
            EXPECT_NEAR (20.0 * std::log10 (ajuster (sortie, vers, c.hz, marge, fin).amplitude), -1.0, 0.05);
        }
        else
        {
            // Above the new Nyquist frequency: nothing folds back.
            float pire = 0.0f;
            for (int k = marge; k < fin; ++k)
                pire = std::max (pire, std::abs (sortie.getSample (0, k)));
            EXPECT_LT (20.0 * std::log10 (pire + 1.0e-12f), -100.0);
        }
    }
}

TEST (Conversion, SeLitCommeUnFichier)
{
    constexpr double de = 48000.0, vers = 44100.0;
    const auto entree = sinus (de, 440.0, -6.0, 3.0);
    const auto source = rendu::depuisTampon (entree, de);
    const auto convertie = rendu::convertir (source, vers);

    // As long as the input, in time.
    EXPECT_EQ (convertie.echantillons, 3 * 44100);
    const auto tout = toutLire (convertie, 1000);

    // A read from part-way (Auto listening from a point), or back at the start, gives the samples
    // a read from the start gives.
    for (const int64_t debut : { (int64_t) 77777, (int64_t) 500, (int64_t) 0, (int64_t) 130000 })
    {
        SCOPED_TRACE (debut);
        juce::AudioBuffer<float> morceau (2, 2000);
        const int n = (int) std::min<int64_t> (2000, convertie.echantillons - debut);
        ASSERT_EQ (convertie.lire (morceau, debut, n), n);

        float ecart = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < n; ++k)
                ecart = std::max (ecart, std::abs (morceau.getSample (c, k) - tout.getSample (c, (int) debut + k)));
        EXPECT_LT (ecart, 1.0e-6f);
    }

    // A source that ends before it said (a damaged file) ends the output there.
    auto courte = source;
    courte.lire = [&] (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
    {
        const int donnes = (int) std::clamp<int64_t> (de - debut, 0, n);   // one second of three
        return donnes > 0 ? source.lire (bloc, debut, donnes) : 0;
    };
    const auto tronquee = rendu::convertir (courte, vers);
    juce::AudioBuffer<float> bloc (2, 4096);
    int64_t lus = 0;
    for (int n; (n = tronquee.lire (bloc, lus, 4096)) > 0;)
        lus += n;
    EXPECT_NEAR ((double) lus, vers, 1.0);
}
