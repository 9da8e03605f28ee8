/*
 * Plays the whole capture through a newly built engine at one trial gain and reduces the run to
 * three figures: output loudness, input peak and deepest reduction. Results are kept by gain, so
 * asking again costs a lookup and starts no engine. The output buffer is reused from trial to
 * trial and holds only the latest run.
 */
#include "EssaisAuto.h"

#include "belvane/autoreglage/Ecrasement.h"

#include "belvane/SansLatence.h"
#include "belvane/autoreglage/Mesure.h"
#include "ostral/Moteur.h"

#include <cmath>
#include <limits>
#include <vector>

EssaisAuto::EssaisAuto (const juce::AudioBuffer<float>& c, double f)
    : capture (c), frequence (f), canaux (c.getNumChannels() < 2 ? 1 : 2)
{
}

const EssaisAuto::Essai& EssaisAuto::essayer (double gainDb)
{
    // The key is the gain in whole thousandths of a decibel: 3.2496 and 3.2504 both give 3250, so
    // the second receives the first one's result.
    const int64_t cle = std::lround (1000.0 * gainDb);

    if (const auto trouve = cache.find (cle); trouve != cache.end())
        return trouve->second;

    ++lances;
    if (surEssai)
        surEssai (gainDb);

    constexpr int tailleBloc = 1024;
    ostral::Moteur moteur;
    moteur.preparer (frequence, tailleBloc, canaux);
    const int n = capture.getNumSamples();

    if (sortie.getNumChannels() != canaux || sortie.getNumSamples() != n)
        sortie.setSize (canaux, n);

    ostral::Reglages reglages;
    reglages.entree = (float) gainDb;

    const int u = std::max (1, std::min (moteur.nombreCanaux(), canaux));
    float picMax = 0.0f;
    std::vector<float> clips, limits;
    int sortis = 0;

    belvane::SansLatence passage;
    passage.canaux = canaux;
    passage.tailleBloc = tailleBloc;
    passage.latence = moteur.latence.load();
    passage.longueur = n;
    passage.lire = [this] (juce::AudioBuffer<float>& bloc, int64_t debut, int m)
    {
        for (int c = 0; c < canaux; ++c)
            bloc.copyFrom (c, 0, capture, c, (int) debut, m);
        return m;
    };
    passage.traiter = [&] (juce::AudioBuffer<float>& bloc, int)
    {
        moteur.traiterBloc (bloc.getArrayOfWritePointers(), u, bloc.getNumSamples(), reglages);
        // Exchanging with zero empties each meter for the next block; the peak is kept for the
        // whole run, the reductions block by block.
        picMax = std::max (picMax, moteur.picEntree.exchange (0.0f));
        clips.push_back (moteur.clipDb.exchange (0.0f));
        limits.push_back (moteur.limitDb.exchange (0.0f));
    };
    passage.sortir = [&] (const juce::AudioBuffer<float>& bloc, int premier, int m)
    {
        for (int c = 0; c < canaux; ++c)
            sortie.copyFrom (c, sortis, bloc, c, premier, m);
        sortis += m;
    };
    passage.executer();

    double ecrasement = 0.0;
    // Each block is also judged with the limiter reduction of the block after it, 0 for the last,
    // so this has to wait until the run is over.
    for (size_t b = 0; b < clips.size(); ++b)
        ecrasement = std::max (ecrasement, belvane::autoreglage::ecrasementDuBloc (clips[b], limits[b], b + 1 < limits.size() ? limits[b + 1] : 0.0f));

    const auto mesure = belvane::autoreglage::mesurer (sortie, frequence);

    Essai e;
    e.sonie = mesure.valide && std::isfinite (mesure.integree) ? mesure.integree : -std::numeric_limits<double>::infinity();
    // The floor keeps the logarithm finite: a silent capture reads -240 dB.
    e.crete = 20.0 * std::log10 (std::max ((double) picMax, 1.0e-12));
    e.ecrasement = ecrasement;
    // Map entries never move, so the returned reference stays good while later trials are added.
    return cache.emplace (cle, e).first->second;
}
