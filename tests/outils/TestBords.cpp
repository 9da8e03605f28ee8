#include "CreteDuFichier.h"
#include "Processus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The ceiling at a file's two ends, as every player reconstructs them: with silence before and
// after. Signals cut loud at one end, rendered, then read by the independent 16× meter with that
// silence; the report and --mesure say what it reads.
namespace
{
    constexpr double pi = 3.14159265358979323846;

    Execution lancerRendu (juce::StringArray args)
    {
        args.insert (0, OSTRAL_RENDU);
        return executer (args);
    }

    struct Bord
    {
        const char* nom;
        double frequence;
        int canaux;
        double secondes;
        std::function<float (int k, int n, int canal)> echantillon;
        juce::StringArray options;
        double plafond;
    };

    const Bord bords[] = {
        { "continu plein après [1, −1]", 44100.0, 2, 0.5, [] (int k, int, int) { return k == 1 ? -1.0f : 1.0f; },
          { "--plafond", "-0.1" }, -0.1 },
        { "50 Hz finissant sur sa crête", 44100.0, 1, 1.0,
          [] (int k, int n, int) { return (float) std::cos (2.0 * pi * 50.0 * (k - (n - 1)) / 44100.0); }, {}, -1.0 },
        { "50 Hz commençant sur sa crête, poussé", 48000.0, 2, 1.0,
          [] (int k, int, int c) { return (float) (0.9 * std::cos (2.0 * pi * 50.0 * k / 48000.0 + c)); }, { "--entree", "12" }, -1.0 },
        { "alternance pleine vers 192 kHz, 24 bits sans dither", 48000.0, 2, 0.5,
          [] (int k, int, int) { return k % 2 == 0 ? 1.0f : -1.0f; },
          { "--frequence", "192000", "--bits", "24", "--dither", "aucun" }, -1.0 },
        { "bruit plein de 40 ms", 48000.0, 1, 0.04,
          [] (int k, int, int) { return (float) std::sin (k * 12.9898) > 0.0f ? 1.0f : -1.0f; }, { "--plafond", "-0.5" }, -0.5 },
        { "un seul échantillon plein", 48000.0, 1, 1.0 / 48000.0, [] (int, int, int) { return 1.0f; }, {}, -1.0 },
    };

    double jsonDouble (const juce::String& json, const char* cle)
    {
        return (double) juce::JSON::parse (json).getProperty (cle, juce::var());
    }
}

TEST (Bords, LePlafondTientJusquAuDernierEchantillon)
{
    for (const auto& b : bords)
    {
        SCOPED_TRACE (b.nom);
        DossierTemporaire d;
        const int n = std::max (1, (int) std::lround (b.secondes * b.frequence));
        juce::AudioBuffer<float> signal (b.canaux, n);
        for (int c = 0; c < b.canaux; ++c)
            for (int k = 0; k < n; ++k)
                signal.setSample (c, k, b.echantillon (k, n, c));
        ecrireWav (d["in.wav"], signal, b.frequence);

        auto options = b.options;
        options.addArray ({ "--json", d["in.wav"].getFullPathName(), d["out.wav"].getFullPathName() });
        const auto rendu = lancerRendu (options);
        ASSERT_EQ (rendu.code, 0) << rendu.sortie;

        const double reference = creteReference (lireWav (d["out.wav"]));
        EXPECT_LE (reference, b.plafond + 1.0e-3);

        // The report and the measure read what the independent meter reads (a hair more, between
        // its points), and so give the same verdict.
        const double rapport = jsonDouble (rendu.sortie, "crete_sortie_dbtp");
        EXPECT_LE (rapport, b.plafond + 1.0e-4);
        EXPECT_NEAR (rapport, reference, 0.03);
        const auto mesure = lancerRendu ({ "--mesure", "--json", d["out.wav"].getFullPathName() });
        ASSERT_EQ (mesure.code, 0) << mesure.sortie;
        EXPECT_NEAR (jsonDouble (mesure.sortie, "crete_vraie_dbtp"), rapport, 1.0e-9);
    }
}
