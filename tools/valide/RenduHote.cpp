#include "RenduHote.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace renduHote
{

namespace
{
    struct Plage { const char* nom; float min, max; };
    const Plage plages[] = { { "Input", 0.0f, 24.0f }, { "Ceiling", -6.0f, 0.0f }, { "Clip / Limit", 0.0f, 100.0f },
                             { "Soft", 0.0f, 100.0f }, { "Delta", 0.0f, 1.0f } };

    void traiterBloc (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& audio, int debut, int n,
                      juce::AudioBuffer<float>& bloc)
    {
        bloc.setSize (bloc.getNumChannels(), n, false, false, true);
        bloc.clear();
        for (int c = 0; c < audio.getNumChannels(); ++c)
            bloc.copyFrom (c, 0, audio, c, debut, n);

        juce::MidiBuffer midi;
        p.processBlock (bloc, midi);

        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.copyFrom (c, debut, bloc, c, 0, n);
    }
}

juce::String rendre (const juce::String& cible, const juce::File& entree, const juce::File& sortie,
                     const juce::StringPairArray& reglages, int tailleBloc)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (entree));

    if (lecteur == nullptr)
        return "cannot read " + entree.getFullPathName();

    const double frequence = lecteur->sampleRate;
    const int canaux = (int) lecteur->numChannels;
    const int n = (int) lecteur->lengthInSamples;

    Chargeur chargeur;
    juce::String erreur;
    auto p = chargeur.charger (cible, frequence, tailleBloc, erreur);

    if (p == nullptr)
        return erreur;

    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (! p->setChannelLayoutOfBus (true, 0, disposition) || ! p->setChannelLayoutOfBus (false, 0, disposition))
        return "the plug-in refuses " + disposition.getDescription();

    for (const auto& nom : reglages.getAllKeys())
    {
        const Plage* plage = nullptr;
        for (const auto& candidate : plages)
            if (nom == candidate.nom)
                plage = &candidate;

        juce::AudioProcessorParameter* param = nullptr;
        for (auto* candidat : p->getParameters())
            if (candidat->getName (100) == nom)
                param = candidat;

        if (plage == nullptr || param == nullptr)
            return "no parameter " + nom;

        const float v = reglages[nom].getFloatValue();
        param->setValueNotifyingHost ((v - plage->min) / (plage->max - plage->min));
    }

    p->setRateAndBufferSizeDetails (frequence, tailleBloc);
    p->prepareToPlay (frequence, tailleBloc);

    juce::AudioBuffer<float> audio (canaux, n), bloc (std::max (canaux, p->getTotalNumOutputChannels()), tailleBloc);
    lecteur->read (&audio, 0, n, 0, true, canaux > 1);

    // One silent block first: an LV2 plug-in applies parameter messages and reports its
    // latency only once it has processed. The engine state it leaves is silence, as at the start.
    juce::AudioBuffer<float> amorce (canaux, tailleBloc);
    amorce.clear();
    traiterBloc (*p, amorce, 0, tailleBloc, bloc);
    p->releaseResources();
    p->prepareToPlay (frequence, tailleBloc);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const int latence = p->getLatencySamples();
    juce::AudioBuffer<float> travail (canaux, n + latence);
    travail.clear();
    for (int c = 0; c < canaux; ++c)
        travail.copyFrom (c, 0, audio, c, 0, n);

    for (int debut = 0; debut < n + latence; debut += tailleBloc)
        traiterBloc (*p, travail, debut, std::min (tailleBloc, n + latence - debut), bloc);

    sortie.deleteFile();
    auto flux = std::make_unique<juce::FileOutputStream> (sortie);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain (wav.createWriterFor (flux.get(), frequence, (unsigned) canaux, 32, {}, 0));

    if (ecrivain == nullptr)
        return "cannot write " + sortie.getFullPathName();

    flux.release();
    juce::AudioBuffer<float> aligne (canaux, n);
    for (int c = 0; c < canaux; ++c)
        aligne.copyFrom (c, 0, travail, c, latence, n);
    ecrivain->writeFromAudioSampleBuffer (aligne, 0, n);

    std::cout << "rendered " << entree.getFileName() << " through " << p->getName() << ", latency " << latence << "\n";
    return {};
}

} // namespace renduHote
