#include "Rendu.h"

#include "PluginProcessor.h"
#include "belvane/Analyseur.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace rendu
{

namespace
{
    void poser (OstralProcessor& p, const char* id, float valeur)
    {
        auto* param = p.parametres.getParameter (id);
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (valeur));
        param->endChangeGesture();
    }
}

double cretePointe (const juce::AudioBuffer<float>& audio)
{
    const int n = audio.getNumSamples();

    if (n == 0 || audio.getNumChannels() == 0)
        return -std::numeric_limits<double>::infinity();

    constexpr int bloc = 4096;
    juce::dsp::Oversampling<float> surech ((size_t) audio.getNumChannels(), 2,
                                           juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    surech.initProcessing (bloc);
    const int retard = (int) std::ceil (surech.getLatencyInSamples());

    // Padded with silence so that the filters' delay lets the last samples through.
    juce::AudioBuffer<float> copie (audio.getNumChannels(), n + retard + bloc);
    copie.clear();
    for (int c = 0; c < audio.getNumChannels(); ++c)
        copie.copyFrom (c, 0, audio, c, 0, n);

    float pic = 0.0f;

    for (int debut = 0; debut < n + retard; debut += bloc)
    {
        auto morceau = juce::dsp::AudioBlock<float> (copie).getSubBlock ((size_t) debut, (size_t) bloc);
        auto haut = surech.processSamplesUp (morceau);

        for (size_t c = 0; c < haut.getNumChannels(); ++c)
            pic = std::max (pic, juce::FloatVectorOperations::findMaximum (haut.getChannelPointer (c), (int) haut.getNumSamples()));

        for (size_t c = 0; c < haut.getNumChannels(); ++c)
            pic = std::max (pic, -juce::FloatVectorOperations::findMinimum (haut.getChannelPointer (c), (int) haut.getNumSamples()));
    }

    return pic > 0.0f ? 20.0 * std::log10 ((double) pic) : -std::numeric_limits<double>::infinity();
}

Rapport rendre (const juce::AudioBuffer<float>& entree, double frequence, const ostral::Reglages& reglages,
                juce::AudioBuffer<float>& sortie, const std::function<void (double)>& progression)
{
    constexpr int tailleBloc = 1024;
    const int canaux = std::clamp (entree.getNumChannels(), 1, 2);
    const int n = entree.getNumSamples();

    OstralProcessor processeur;
    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processeur.setChannelLayoutOfBus (true, 0, disposition);
    processeur.setChannelLayoutOfBus (false, 0, disposition);
    poser (processeur, "entree", reglages.entree);
    poser (processeur, "plafond", reglages.plafond);
    poser (processeur, "caractere", reglages.caractere);
    poser (processeur, "douceur", reglages.douceur);
    poser (processeur, "delta", reglages.delta ? 1.0f : 0.0f);
    processeur.setRateAndBufferSizeDetails (frequence, tailleBloc);
    processeur.prepareToPlay (frequence, tailleBloc);

    Rapport rapport;
    rapport.frequence = frequence;
    rapport.canaux = canaux;
    rapport.echantillons = n;
    rapport.latence = processeur.getLatencySamples();

    // The input, then as many zeros as the latency so that its end comes out too.
    const int total = n + rapport.latence;
    juce::AudioBuffer<float> travail (canaux, total);
    travail.clear();
    for (int c = 0; c < canaux; ++c)
        travail.copyFrom (c, 0, entree, c, 0, n);

    juce::AudioBuffer<float> bloc (canaux, tailleBloc);
    juce::MidiBuffer midi;
    auto& m = processeur.moteur;

    for (int debut = 0; debut < total; debut += tailleBloc)
    {
        const int taille = std::min (tailleBloc, total - debut);
        bloc.setSize (canaux, taille, false, false, true);
        for (int c = 0; c < canaux; ++c)
            bloc.copyFrom (c, 0, travail, c, debut, taille);

        processeur.processBlock (bloc, midi);

        for (int c = 0; c < canaux; ++c)
            travail.copyFrom (c, debut, bloc, c, 0, taille);

        // Read the meters as the editor would, so that nothing is missed between blocks.
        rapport.clipMax = std::max (rapport.clipMax, m.clipDb.exchange (0.0f));
        rapport.limitMax = std::max (rapport.limitMax, m.limitDb.exchange (0.0f));

        if (progression)
            progression ((double) (debut + taille) / total);
    }

    rapport.depassements = m.depassements.load();
    rapport.picsFantomes = m.picsFantomes.load();

    sortie.setSize (canaux, n);
    for (int c = 0; c < canaux; ++c)
        sortie.copyFrom (c, 0, travail, c, rapport.latence, n);

    rapport.creteEntree = cretePointe (entree);
    rapport.creteSortie = cretePointe (sortie);
    return rapport;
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

int64_t partieLaPlusForte (const juce::AudioBuffer<float>& audio, double frequence, double secondes)
{
    // The analyser's 400 ms blocks start every 100 ms: a window holds the blocks that end inside
    // it, and the search moves by five blocks.
    constexpr int blocsParPas = 5;
    const int blocsParFenetre = (int) std::lround (secondes * 10.0) - 3;

    belvane::Analyseur analyseur;
    analyseur.preparer (frequence, std::min (2, audio.getNumChannels()));
    analyseur.ajouter (audio.getReadPointer (0), audio.getNumChannels() > 1 ? audio.getReadPointer (1) : nullptr,
                       audio.getNumSamples());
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

    return std::min ((int64_t) audio.getNumSamples(), (int64_t) std::llround (meilleur * 0.1 * frequence));
}

juce::String nombre (double v, int decimales)
{
    if (std::isinf (v))
        return v < 0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e")) : juce::String ("+inf");

    auto texte = juce::String (std::abs (v), decimales).replaceCharacter ('.', ',');
    const bool negatif = v < 0 && texte.containsAnyOf ("123456789");
    return negatif ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + texte : texte;
}

} // namespace rendu
