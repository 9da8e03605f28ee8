/*
 * Plays an audio file through a hosted plug-in and either writes the result to a file or prints
 * what it cost and how high it peaks. Both entry points leave the work to traiter, which opens the
 * file, loads and sets up the plug-in, processes the audio and fills one Resultat. The order there
 * matters: the settings follow the preparation, and the latency is read only after a silent block,
 * since it fixes how much extra audio has to be run. Errors come back as text, empty on success.
 */
#include "RenduHote.h"

#include "CreteReference.h"
#include "EcritureAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ctime>
#include <sys/stat.h>
#include <iostream>

namespace renduHote
{

namespace
{
    // Counts only the calling thread's time on a processor: waiting, and work a plug-in gives to
    // other threads, are left out.
    double tempsProcesseur()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    struct Resultat
    {
        // As long as the input file, with the latency already cut off the front.
        juce::AudioBuffer<float> sortie;
        double frequence = 0.0;
        // The processBlock calls on the file's audio only: loading, preparing and the silent block
        // do not count.
        double secondesProcesseur = 0.0;
        int latence = 0;
        juce::String nom;
    };

    juce::String traiter (const juce::String& cible, const juce::File& entree, const juce::StringPairArray& reglages,
                          int tailleBloc, Resultat& r)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (entree));

        if (lecteur == nullptr)
            return "cannot read " + entree.getFullPathName();

        r.frequence = lecteur->sampleRate;
        const int canaux = (int) lecteur->numChannels;
        const int n = (int) lecteur->lengthInSamples;

        Chargeur chargeur;
        juce::String erreur;
        auto p = chargeur.charger (cible, r.frequence, tailleBloc, erreur);

        if (p == nullptr)
            return erreur;

        r.nom = p->getName();
        const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        // A plug-in that already has the file's channel count is left alone, so one with fixed
        // ports is not asked to change them.
        const bool dejaLa = p->getMainBusNumInputChannels() == canaux && p->getMainBusNumOutputChannels() == canaux;
        if (! dejaLa && (! p->setChannelLayoutOfBus (true, 0, disposition) || ! p->setChannelLayoutOfBus (false, 0, disposition)))
            return "the plug-in refuses " + disposition.getDescription();

        p->setRateAndBufferSizeDetails (r.frequence, tailleBloc);
        p->prepareToPlay (r.frequence, tailleBloc);

        // Settings after preparing: an LV2 host may build a new instance when it prepares.
        if (auto e = reglerParNom (*p, reglages); e.isNotEmpty())
            return e;

        // processBlock works in place, so the block needs room for the plug-in's outputs as well
        // as the file's channels.
        juce::AudioBuffer<float> bloc (std::max (canaux, p->getTotalNumOutputChannels()), tailleBloc);
        juce::MidiBuffer midi;

        // One silent block first: an LV2 plug-in applies parameter changes, and reports its
        // latency, once it has processed.
        bloc.clear();
        p->processBlock (bloc, midi);
        // Gives a latency change announced through the message thread time to arrive before it is
        // read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        r.latence = p->getLatencySamples();

        // The silence after the file pushes its last samples out of the plug-in. With 48000
        // samples and a latency of 100, 48100 are processed, and output sample 100 answers input
        // sample 0.
        juce::AudioBuffer<float> travail (canaux, n + r.latence);
        travail.clear();
        lecteur->read (&travail, 0, n, 0, true, canaux > 1);

        for (int debut = 0; debut < n + r.latence; debut += tailleBloc)
        {
            const int taille = std::min (tailleBloc, n + r.latence - debut);
            // Only the last block is shorter: 48100 samples in blocks of 512 make 93 full ones and
            // one of 484. The last argument keeps the memory already allocated.
            bloc.setSize (bloc.getNumChannels(), taille, false, false, true);
            bloc.clear();
            for (int c = 0; c < canaux; ++c)
                bloc.copyFrom (c, 0, travail, c, debut, taille);

            const double avant = tempsProcesseur();
            p->processBlock (bloc, midi);
            r.secondesProcesseur += tempsProcesseur() - avant;

            for (int c = 0; c < canaux; ++c)
                travail.copyFrom (c, debut, bloc, c, 0, taille);
        }

        r.sortie.setSize (canaux, n);
        for (int c = 0; c < canaux; ++c)
            r.sortie.copyFrom (c, 0, travail, c, r.latence, n);

        return {};
    }
}

juce::String rendre (const juce::String& cible, const juce::File& entree, const juce::File& sortie,
                     const juce::StringPairArray& reglages, int tailleBloc)
{
    struct stat a {}, b {};
    // Two different paths can lead to one file through a link, so device and inode are compared
    // too. If either file is missing, stat fails and the paths alone decide.
    if (entree == sortie || (::stat (entree.getFullPathName().toRawUTF8(), &a) == 0
                             && ::stat (sortie.getFullPathName().toRawUTF8(), &b) == 0
                             && a.st_dev == b.st_dev && a.st_ino == b.st_ino))
        return "the output would overwrite the input: " + sortie.getFullPathName();

    Resultat r;
    const auto erreur = traiter (cible, entree, reglages, tailleBloc, r);

    if (erreur.isNotEmpty())
        return erreur;

    try
    {
        ecriture::EcritureAudio ecrivain (sortie, r.frequence, r.sortie.getNumChannels(), 32);
        ecrivain.ecrire (r.sortie, 0, r.sortie.getNumSamples());
        ecrivain.terminer();
    }
    catch (const ecriture::ErreurEcriture& e)
    {
        return e.message;
    }

    std::cout << "rendered " << entree.getFileName() << " through " << r.nom << ", latency " << r.latence << "\n";
    return {};
}

juce::String banc (const juce::String& cible, const juce::File& entree, const juce::StringPairArray& reglages,
                   int tailleBloc)
{
    Resultat r;
    const auto erreur = traiter (cible, entree, reglages, tailleBloc, r);

    if (erreur.isNotEmpty())
        return erreur;

    const CreteReference mesure;
    float pic = 0.0f;

    for (int c = 0; c < r.sortie.getNumChannels(); ++c)
    {
        const std::vector<float> canal (r.sortie.getReadPointer (c), r.sortie.getReadPointer (c) + r.sortie.getNumSamples());
        pic = std::max (pic, mesure.mesurer (canal, 0, (int) canal.size()));
    }

    // Ten seconds of audio processed in 0.5 CPU seconds gives a realtime figure of 20. The floor
    // under the peak makes silence print as -240 dB rather than minus infinity.
    const double secondesAudio = r.sortie.getNumSamples() / r.frequence;
    std::cout << "plugin=" << r.nom.quoted() << " latency=" << r.latence << " cpu_seconds=" << r.secondesProcesseur
              << " realtime=" << secondesAudio / r.secondesProcesseur
              << " true_peak_dbtp=" << 20.0 * std::log10 (std::max (pic, 1.0e-12f)) << "\n";
    return {};
}

} // namespace renduHote
