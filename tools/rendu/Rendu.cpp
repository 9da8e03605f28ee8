/*
 * Runs a source block by block through a chain of stages, then fills a report from what they
 * counted. The three rendre overloads are layers: the buffer one calls the function one, which
 * wraps its own chain as a single stage and calls the first, where the reading loop is. Peaks and
 * counters are read only once finir has ended the stream. The rest feeds sources to the loudness
 * analyser and synthesises a demo signal.
 */
#include "Rendu.h"

#include "Bords.h"
#include "CreteMesuree.h"
#include "LectureAnticipee.h"
#include "Relais.h"
#include "Traitement.h"

#include "belvane/Analyseur.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <future>

namespace rendu
{

namespace
{
    void analyser (const Source& audio, belvane::Analyseur& analyseur)
    {
        // At most two channels reach the analyser: further ones are not read, and mono passes a
        // null second pointer.
        const bool stereo = audio.canaux > 1;
        parcourir (audio, [&] (const juce::AudioBuffer<float>& piece, int n)
        {
            analyseur.ajouter (piece.getReadPointer (0), stereo ? piece.getReadPointer (1) : nullptr, n);
        });
    }

    // The render's own progress: what the processor has passed on, of the source's length.
    class Avancement final : public Etage
    {
    public:
        Avancement (const std::function<void (double)>& p, int64_t t) : progression (p), total ((double) std::max<int64_t> (t, 1)) {}

        void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override
        {
            faits += n;
            if (progression)
                progression (std::min (1.0, (double) faits / total));
            passer (bloc, premier, n);
        }

    private:
        // Held by reference, so the caller's function must outlive the chain that holds this
        // stage.
        const std::function<void (double)>& progression;
        double total;
        int64_t faits = 0;
    };
}

double cretePointe (const juce::AudioBuffer<float>& audio)
{
    if (audio.getNumChannels() == 0)
        return -std::numeric_limits<double>::infinity();

    CretePointe crete (audio.getNumChannels());
    crete.ajouter (audio, 0, audio.getNumSamples());
    return crete.finir();
}

Rapport rendre (const Source& entree, const ostral::Reglages& reglages, Etage& sortie,
                const std::function<void (double)>& progression, int tailleBloc, double abaissementDb)
{
    Chaine chaine;
    // Stages run in the order they are added. This reference and the next are kept because the
    // report reads their results at the end.
    auto& creteEntree = chaine.ajouter<CreteMesuree>();
    auto& traitement = chaine.ajouter<Traitement> (reglages, tailleBloc, abaissementDb);
    chaine.ajouter<Avancement> (progression, entree.echantillons);
    chaine.ajouter<Relais>();
    // The ceiling is in dB and the stage takes a linear gain: −1 dB gives about 0.891. A Delta
    // render leaves this stage out.
    if (! reglages.delta)
        chaine.ajouter<Bords> (juce::Decibels::decibelsToGain ((double) reglages.plafond));
    chaine.preter (sortie);
    chaine.preparer (entree.forme());

    // Reading (decoding, converting) runs ahead on another thread; the blocks go down the chain
    // in the processor's own size.
    const auto source = anticiper (entree);
    juce::AudioBuffer<float> bloc (entree.canaux, tailleBloc);
    int64_t lus = 0;

    while (lus < entree.echantillons)
    {
        // The minimum is taken in 64 bits, so a long source cannot overflow the int. With 2500
        // samples and blocks of 1024, the reads ask for 1024, 1024 and 452.
        const int voulus = (int) std::min<int64_t> (tailleBloc, entree.echantillons - lus);
        const int recus = source.lire (bloc, lus, voulus);
        chaine.tete().recevoir (bloc, 0, recus);
        lus += recus;

        // The partial block has already been passed on and counted, so the report's length is what
        // was read, not what the source announced.
        if (recus < voulus)
            break;   // a damaged input ends here
    }

    // Must come before the report is filled: stages may still pass on samples they held back,
    // which can change the counters and peaks.
    chaine.tete().finir();

    const auto& c = traitement.compteurs();
    Rapport rapport;
    rapport.frequence = entree.frequence;
    rapport.canaux = entree.canaux;
    rapport.latence = traitement.latence();
    rapport.echantillons = lus;
    rapport.creteEntree = creteEntree.crete();
    // No output peak is known at this level; the caller that owns `sortie` replaces this value, as
    // the next overload does.
    rapport.creteSortie = -HUGE_VAL;
    rapport.clipMax = c.clipMax;
    rapport.limitMax = c.limitMax;
    rapport.picEntree = c.picEntree;
    rapport.ecrasement = c.ecrasement;
    rapport.depassements = c.depassements;
    rapport.picsFantomes = c.picsFantomes;
    rapport.reductions = c.reductions;
    return rapport;
}

Rapport rendre (const Source& entree, const ostral::Reglages& reglages, const Ecriture& ecrire,
                const std::function<void (double)>& progression, int tailleBloc, double abaissementDb)
{
    Chaine sortie;
    // Placed ahead of the function, so the peak is that of the very samples `ecrire` receives.
    auto& crete = sortie.ajouter<CreteMesuree>();
    sortie.ajouter<VersFonction> (ecrire);

    // The two as one stage at the end of the render's chain.
    struct Fin final : public Etage
    {
        Chaine& suite;
        explicit Fin (Chaine& c) : suite (c) {}
        Forme preparer (const Forme& f) override { return suite.preparer (f); }
        void recevoir (const juce::AudioBuffer<float>& b, int p, int n) override { suite.tete().recevoir (b, p, n); }
        void finir() override { suite.tete().finir(); }
    } fin (sortie);

    auto rapport = rendre (entree, reglages, fin, progression, tailleBloc, abaissementDb);
    rapport.creteSortie = crete.crete();
    return rapport;
}

Rapport rendre (const juce::AudioBuffer<float>& entree, double frequence, const ostral::Reglages& reglages,
                juce::AudioBuffer<float>& sortie, const std::function<void (double)>& progression)
{
    const int canaux = Forme::canauxPris (entree.getNumChannels());
    sortie.setSize (canaux, entree.getNumSamples());
    // Write position in the output, which relies on blocks arriving in order; `premier` is an
    // offset inside the block, not in the stream.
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
    analyseur.preparer (audio.frequence, audio.canaux);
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
        // Beat index from 0: at t = 2.5 s it is 5, which is odd, so the snare sounds, and 5 / 4 =
        // 1 picks the second chord.
        const int temps = (int) (t / tempo);

        // Kick on every beat, snare on the off-beats, a bass line, sustained chords.
        const double kick = std::exp (-dansTemps * 18.0) * std::sin (deuxPi * (50.0 + 90.0 * std::exp (-dansTemps * 30.0)) * dansTemps);
        const double caisse = temps % 2 == 1 ? std::exp (-dansTemps * 25.0) * (hasard.nextDouble() * 2.0 - 1.0) : 0.0;
        const double basse = 0.5 * std::sin (deuxPi * accords[(temps / 4) % 4][0] / 4.0 * t);
        double accord = 0.0;
        for (double f : accords[(temps / 4) % 4])
            accord += 0.12 * std::sin (deuxPi * f * t) + 0.04 * std::sin (deuxPi * 3.0 * f * t);

        // Fades in over 50 ms and out over the last 200 ms, so neither end clicks: 0.1 s before
        // the end the factor is 0.5.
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
    // Ten block starts a second, less the three whose blocks would run past the window's end: 6 s
    // gives 60 − 3 = 57, the last block running from 5.6 to 6.0 s.
    const int blocsParFenetre = (int) std::lround (secondes * 10.0) - 3;

    belvane::Analyseur analyseur;
    analyseur.preparer (audio.frequence, audio.canaux);
    analyser (audio, analyseur);
    const auto& blocs = analyseur.blocs();

    int meilleur = 0;
    double plusForte = -std::numeric_limits<double>::infinity();

    for (int debut = 0; debut + blocsParFenetre <= (int) blocs.size(); debut += blocsParPas)
    {
        const std::vector<double> fenetre (blocs.begin() + debut, blocs.begin() + debut + blocsParFenetre);
        const double sonie = belvane::Analyseur::gating (fenetre, -10.0);

        // Strict, so the earliest of equally loud windows is kept, and a window at −inf never
        // replaces the start.
        if (sonie > plusForte)
        {
            plusForte = sonie;
            meilleur = debut;
        }
    }

    // Block index back to samples, 100 ms a block: index 5 at 48 kHz gives 24000. The result never
    // exceeds the source's length.
    return std::min (audio.echantillons, (int64_t) std::llround (meilleur * 0.1 * audio.frequence));
}

} // namespace rendu
