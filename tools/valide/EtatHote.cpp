#include "EtatHote.h"

#include <iostream>

namespace etatHote
{

namespace
{
    std::unique_ptr<juce::AudioPluginInstance> preparer (const juce::String& cible, juce::String& erreur)
    {
        Chargeur chargeur;
        auto p = chargeur.charger (cible, 48000.0, 512, erreur);

        if (p != nullptr)
        {
            p->setRateAndBufferSizeDetails (48000.0, 512);
            p->prepareToPlay (48000.0, 512);
        }

        return p;
    }

    // An LV2 plug-in applies what the host sent once it has processed.
    void unBloc (juce::AudioPluginInstance& p)
    {
        juce::AudioBuffer<float> bloc (std::max (2, p.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        bloc.clear();
        p.processBlock (bloc, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

juce::String sauver (const juce::String& cible, const juce::File& fichier, const juce::StringPairArray& reglages)
{
    juce::String erreur;
    auto p = preparer (cible, erreur);

    if (p == nullptr)
        return erreur;

    if (auto e = reglerParNom (*p, reglages); e.isNotEmpty())
        return e;

    unBloc (*p);
    juce::MemoryBlock etat;
    p->getStateInformation (etat);
    return fichier.replaceWithData (etat.getData(), etat.getSize()) ? juce::String() : "cannot write " + fichier.getFullPathName();
}

juce::String charger (const juce::String& cible, const juce::File& fichier)
{
    juce::MemoryBlock etat;
    if (! fichier.loadFileAsData (etat))
        return "cannot read " + fichier.getFullPathName();

    juce::String erreur;
    auto p = preparer (cible, erreur);

    if (p == nullptr)
        return erreur;

    p->setStateInformation (etat.getData(), (int) etat.getSize());
    unBloc (*p);

    for (auto* param : p->getParameters())
        std::cout << param->getName (100) << ": " << param->getCurrentValueAsText() << "\n";

    return {};
}

} // namespace etatHote
