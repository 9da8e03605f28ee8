#include "Rendu.h"

#include "Bords.h"
#include "EcritureDifferee.h"
#include "LectureAnticipee.h"
#include "PluginProcessor.h"
#include "belvane/Analyseur.h"
#include "belvane/SansLatence.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <future>

namespace rendu
{

namespace
{
    // Files are read in pieces of this many samples: enough to keep the decoder efficient.
    constexpr int tailleLecture = 65536;

    void analyser (const Source& audio, belvane::Analyseur& analyseur)
    {
        const bool stereo = audio.canaux > 1;
        parcourir (audio, [&] (const juce::AudioBuffer<float>& piece, int n)
        {
            analyseur.ajouter (piece.getReadPointer (0), stereo ? piece.getReadPointer (1) : nullptr, n);
        });
    }
}

int64_t parcourir (const Source& audio, const std::function<void (const juce::AudioBuffer<float>& piece, int n)>& traiter)
{
    const int canaux = std::clamp (audio.canaux, 1, 2);
    juce::AudioBuffer<float> pieces[2] = { { canaux, tailleLecture }, { canaux, tailleLecture } };
    const auto taille = [&] (int64_t debut) { return (int) std::min<int64_t> (tailleLecture, audio.echantillons - debut); };
    const auto lire = [&] (int i, int64_t debut) { return audio.lire (pieces[i], debut, taille (debut)); };
    std::future<int> suivante;
    int64_t lus = 0;

    if (audio.echantillons > 0)
        suivante = std::async (std::launch::async, lire, 0, 0);

    for (int64_t debut = 0, i = 0; debut < audio.echantillons; debut += tailleLecture, i ^= 1)
    {
        const int n = suivante.get();
        const bool fin = n < taille (debut);

        if (! fin && debut + tailleLecture < audio.echantillons)
            suivante = std::async (std::launch::async, lire, (int) (i ^ 1), debut + tailleLecture);

        traiter (pieces[i], n);
        lus += n;

        if (fin)
            break;
    }

    return lus;
}

std::unique_ptr<OstralProcessor> processeurHorsLigne (double frequence, int canaux, int tailleBloc,
                                                      const ostral::Reglages& reglages)
{
    auto processeur = std::make_unique<OstralProcessor> (OstralProcessor::Liaison::aucune);
    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processeur->setChannelLayoutOfBus (true, 0, disposition);
    processeur->setChannelLayoutOfBus (false, 0, disposition);
    processeur->poserReglages (reglages);
    processeur->setNonRealtime (true);
    processeur->setRateAndBufferSizeDetails (frequence, tailleBloc);
    processeur->prepareToPlay (frequence, tailleBloc);
    return processeur;
}

double cretePointe (const juce::AudioBuffer<float>& audio)
{
    if (audio.getNumChannels() == 0)
        return -std::numeric_limits<double>::infinity();

    CretePointe crete (audio.getNumChannels());
    crete.ajouter (audio, 0, audio.getNumSamples());
    return crete.finir();
}

Source depuisTampon (const juce::AudioBuffer<float>& tampon, double frequence)
{
    Source s;
    s.frequence = frequence;
    s.canaux = tampon.getNumChannels();
    s.echantillons = tampon.getNumSamples();
    s.lire = [&tampon] (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
    {
        for (int c = 0; c < std::min (bloc.getNumChannels(), tampon.getNumChannels()); ++c)
            bloc.copyFrom (c, 0, tampon, c, (int) debut, n);
        return n;
    };
    return s;
}

Rapport rendre (const Source& entree, const ostral::Reglages& reglages, const Ecriture& ecrire,
                const std::function<void (double)>& progression, int tailleBloc, double abaissementDb)
{
    const float abaissement = juce::Decibels::decibelsToGain ((float) std::min (abaissementDb, 0.0), -1000.0f);
    const int canaux = std::clamp (entree.canaux, 1, 2);
    const auto processeur = processeurHorsLigne (entree.frequence, canaux, tailleBloc, reglages);

    Rapport rapport;
    rapport.frequence = entree.frequence;
    rapport.canaux = canaux;
    rapport.latence = processeur->getLatencySamples();

    juce::MidiBuffer midi;
    CretePointe creteEntree (canaux), creteSortie (canaux);
    auto& m = processeur->moteur();

    belvane::SansLatence passage;
    passage.canaux = canaux;
    passage.tailleBloc = tailleBloc;
    passage.latence = rapport.latence;
    passage.longueur = entree.echantillons;

    // Reading (decoding, converting) and what becomes of the output (dither, encoding, measures)
    // run on other threads beside the processor's.
    passage.lire = anticiper (entree).lire;
    // The file's two ends held under the ceiling as players hear them; Delta's output is what
    // was removed, under no ceiling.
    const double plafond = reglages.delta ? HUGE_VAL : juce::Decibels::decibelsToGain ((double) reglages.plafond);
    Bords bords (canaux, plafond, [&] (const juce::AudioBuffer<float>& piece, int premier, int n)
    {
        ecrire (piece, premier, n);
        creteSortie.ajouter (piece, premier, n);
    });
    EcritureDifferee sortie (canaux, [&bords] (const juce::AudioBuffer<float>& piece, int premier, int n)
    {
        bords.ecrire (piece, premier, n);
    });
    float pic = 0.0f;
    float clipPrecedent = 0.0f, limitPrecedent = 0.0f;   // the last block's, weighed with this one's
    passage.traiter = [&] (juce::AudioBuffer<float>& bloc, int entrees)
    {
        creteEntree.ajouter (bloc, 0, entrees);
        if (abaissement != 1.0f)
            bloc.applyGain (abaissement);
        processeur->processBlock (bloc, midi);

        // Read the meters as the editor would, so that nothing is missed between blocks.
        const float clip = m.clipDb.exchange (0.0f), limit = m.limitDb.exchange (0.0f);
        rapport.clipMax = std::max (rapport.clipMax, clip);
        rapport.limitMax = std::max (rapport.limitMax, limit);
        rapport.ecrasement = std::max (rapport.ecrasement, ecrasementDuBloc (clipPrecedent, limitPrecedent, limit));
        clipPrecedent = clip;
        limitPrecedent = limit;
        pic = std::max (pic, m.picEntree.exchange (0.0f));
    };
    passage.sortir = [&sortie] (const juce::AudioBuffer<float>& bloc, int premier, int n) { sortie.ecrire (bloc, premier, n); };
    passage.progression = progression;
    const int64_t n = passage.executer();
    sortie.finir();
    bords.finir();

    rapport.ecrasement = std::max (rapport.ecrasement, ecrasementDuBloc (clipPrecedent, limitPrecedent, 0.0f));
    rapport.picEntree = juce::Decibels::gainToDecibels ((double) pic, -240.0);
    rapport.echantillons = n;
    rapport.depassements = m.depassements.load();
    rapport.picsFantomes = m.picsFantomes.load();
    rapport.creteEntree = creteEntree.finir();
    rapport.creteSortie = creteSortie.finir();
    return rapport;
}

Rapport rendre (const juce::AudioBuffer<float>& entree, double frequence, const ostral::Reglages& reglages,
                juce::AudioBuffer<float>& sortie, const std::function<void (double)>& progression)
{
    const int canaux = std::clamp (entree.getNumChannels(), 1, 2);
    sortie.setSize (canaux, entree.getNumSamples());
    int ecrits = 0;

    return rendre (depuisTampon (entree, frequence), reglages,
                   [&] (const juce::AudioBuffer<float>& bloc, int premier, int n)
                   {
                       for (int c = 0; c < canaux; ++c)
                           sortie.copyFrom (c, ecrits, bloc, c, premier, n);
                       ecrits += n;
                   },
                   progression);
}

belvane::autoreglage::Mesure mesurer (const Source& audio)
{
    belvane::Analyseur analyseur;
    analyseur.preparer (audio.frequence, std::clamp (audio.canaux, 1, 2));
    analyser (audio, analyseur);
    return belvane::autoreglage::mesurer (analyseur);
}

juce::AudioBuffer<float> sonDeDemo (double frequence, double secondes)
{
    const int n = (int) (secondes * frequence);
    juce::AudioBuffer<float> son (2, n);
    son.clear();
    juce::Random hasard (2024);
    const double tempo = 0.5;   // seconds per beat
    const double deuxPi = juce::MathConstants<double>::twoPi;
    const double accords[][3] = { { 220.0, 277.18, 329.63 }, { 196.0, 246.94, 293.66 },
                                  { 174.61, 220.0, 261.63 }, { 196.0, 246.94, 311.13 } };

    for (int k = 0; k < n; ++k)
    {
        const double t = k / frequence;
        const double dansTemps = std::fmod (t, tempo);
        const int temps = (int) (t / tempo);

        // Kick on every beat, snare on the off-beats, a bass line, sustained chords.
        const double kick = std::exp (-dansTemps * 18.0) * std::sin (deuxPi * (50.0 + 90.0 * std::exp (-dansTemps * 30.0)) * dansTemps);
        const double caisse = temps % 2 == 1 ? std::exp (-dansTemps * 25.0) * (hasard.nextDouble() * 2.0 - 1.0) : 0.0;
        const double basse = 0.5 * std::sin (deuxPi * accords[(temps / 4) % 4][0] / 4.0 * t);
        double accord = 0.0;
        for (double f : accords[(temps / 4) % 4])
            accord += 0.12 * std::sin (deuxPi * f * t) + 0.04 * std::sin (deuxPi * 3.0 * f * t);

        const double fondu = std::min ({ 1.0, t / 0.05, (secondes - t) / 0.2 });
        const double gauche = fondu * (0.9 * kick + 0.5 * caisse + basse + accord);
        const double droite = fondu * (0.9 * kick + 0.45 * caisse + basse + 0.8 * accord);
        son.setSample (0, k, (float) (0.7 * gauche));
        son.setSample (1, k, (float) (0.7 * droite));
    }

    return son;
}

int64_t partieLaPlusForte (const Source& audio, double secondes)
{
    // The analyser's 400 ms blocks start every 100 ms: a window holds the blocks that end inside
    // it, and the search moves by five blocks.
    constexpr int blocsParPas = 5;
    const int blocsParFenetre = (int) std::lround (secondes * 10.0) - 3;

    belvane::Analyseur analyseur;
    analyseur.preparer (audio.frequence, std::clamp (audio.canaux, 1, 2));
    analyser (audio, analyseur);
    const auto& blocs = analyseur.blocs();

    int meilleur = 0;
    double plusForte = -std::numeric_limits<double>::infinity();

    for (int debut = 0; debut + blocsParFenetre <= (int) blocs.size(); debut += blocsParPas)
    {
        const std::vector<double> fenetre (blocs.begin() + debut, blocs.begin() + debut + blocsParFenetre);
        const double sonie = belvane::Analyseur::gating (fenetre, -10.0);

        if (sonie > plusForte)
        {
            plusForte = sonie;
            meilleur = debut;
        }
    }

    return std::min (audio.echantillons, (int64_t) std::llround (meilleur * 0.1 * audio.frequence));
}

} // namespace rendu
