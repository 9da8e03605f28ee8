/*
 * Plays a file through an offline processor so that its Auto can listen and decide, then reports
 * the decision as text or JSON. decider feeds blocks until Auto stops listening or the file runs
 * out, waits for the calculation, and gathers the message, the span and any settings into a
 * DecisionHorsLigne. The two other functions only format that result.
 */
#include "AutoHorsLigne.h"

#include "Traitement.h"

#include "PluginProcessor.h"
#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace commande
{

using belvane::texte::minutes;
using belvane::texte::nombre;
using belvane::texte::trf;

DecisionHorsLigne decider (const rendu::Source& entree, int64_t debutEcoute, const ObjectifAuto& objectif)
{
    constexpr int tailleBloc = 512;
    const auto processeur = rendu::processeurHorsLigne (entree.frequence, entree.canaux, tailleBloc);

    auto& a = processeur->autoReglage();
    // Set before demarrer, and holding its own copy of `objectif`, so the calculation does not
    // depend on the caller's reference.
    a.calculer = [objectif] (const juce::AudioBuffer<float>& capture, double frequence)
    {
        return calculerAuto (capture, frequence, {}, objectif);
    };
    a.demarrer();

    juce::AudioBuffer<float> bloc (entree.canaux, tailleBloc);
    juce::MidiBuffer midi;
    int64_t fin = debutEcoute;   // the end of what was heard

    for (int64_t debut = debutEcoute; debut < entree.echantillons && a.enEcoute(); debut += tailleBloc)
    {
        const int n = (int) std::min<int64_t> (tailleBloc, entree.echantillons - debut);
        bloc.setSize (entree.canaux, n, false, false, true);
        const int lus = entree.lire (bloc, debut, n);

        if (lus <= 0)
            break;

        // Cut to what was really read, keeping the samples, so that a short read does not feed
        // stale ones to Auto.
        bloc.setSize (entree.canaux, lus, true, false, true);
        processeur->processBlock (bloc, midi);
        fin = debut + lus;
    }

    // The file is over: Auto decides on what it heard.
    a.finirEcoute();
    // The loop below runs only in the calcul state, so the state is moved on once before it is
    // tested.
    a.avancer();

    while (a.etat() == belvane::autoreglage::Auto::calcul)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        a.avancer();
    }

    DecisionHorsLigne d;
    d.de = (double) debutEcoute / entree.frequence;
    // Six seconds at most, fewer when the reading stopped sooner: from 10 s, a file ending at
    // 14.26 s gives 14.26.
    d.a = std::min (d.de + 6.0, (double) fin / entree.frequence);

    // Its figure is the loudness of what it heard, not of the song.
    const double ecoute = std::round ((d.a - d.de) * 10.0) / 10.0;
    // A whole number of seconds is written without decimals: 6.0 gives 6, while 4.26, rounded
    // above, gives 4.3. A message without " LUFS" stays as it is.
    d.message = a.messageAAfficher().replaceFirstOccurrenceOf (" LUFS", trf (" LUFS sur les %1 s écoutées",
                                                                             { nombre (ecoute, ecoute == std::floor (ecoute) ? 0 : 1) }), false);

    // In any other final state the settings stay empty, while the message and the span are still
    // filled in.
    if (a.etat() == belvane::autoreglage::Auto::applique)
        d.reglages = processeur->lireReglages();
    return d;
}

void afficherDecision (const DecisionHorsLigne& d, const juce::String& pourquoi, std::ostream& flux)
{
    flux << d.message << "\n" << trf ("  écouté de %1 à %2", { minutes (d.de), minutes (d.a) }) << pourquoi << "\n";
}

juce::var decisionEnJson (const DecisionHorsLigne& d)
{
    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty ("message", belvane::texte::pourProgrammes (d.message));
    o->setProperty ("ecoute_debut_s", d.de);
    o->setProperty ("ecoute_fin_s", d.a);
    // The var takes over the object, which is reference-counted.
    return o.release();
}

} // namespace commande
