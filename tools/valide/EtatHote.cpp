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

namespace
{
    // Whether a blob is the plug-in's own state ("VC2!", a length, XML whose root is OSTRAL)
    // rather than a host's: found from the root's name alone, without parsing what follows.
    bool etatDuPlugin (const juce::MemoryBlock& etat)
    {
        if (etat.getSize() <= 8 || juce::ByteOrder::littleEndianInt (etat.getData()) != 0x21324356)
            return false;

        auto texte = juce::String::fromUTF8 (static_cast<const char*> (etat.getData()) + 8,
                                             (int) std::min<size_t> (etat.getSize() - 8, 200)).trimStart();
        if (texte.startsWith ("<?"))
            texte = texte.fromFirstOccurrenceOf ("?>", false, false).trimStart();
        return texte.startsWithIgnoreCase ("<OSTRAL");
    }

    // The framework's VST3 hosting keeps the component's state in XML of its own: a plug-in's
    // state is handed over inside it, as a VST3 host would hand it over.
    juce::MemoryBlock commeEtatVst3 (const juce::MemoryBlock& etat)
    {
        juce::XmlElement hote ("VST3PluginState");
        hote.createNewChildElement ("IComponent")->addTextElement (etat.toBase64Encoding());
        juce::MemoryBlock enveloppe;
        juce::AudioProcessor::copyXmlToBinary (hote, enveloppe);
        return enveloppe;
    }
}

juce::String charger (const juce::String& cible, const juce::File& fichier)
{
    juce::MemoryBlock etat;
    if (! fichier.loadFileAsData (etat))
        return "cannot read " + fichier.getFullPathName();

    if (cible.endsWithIgnoreCase (".vst3") && etatDuPlugin (etat))
        etat = commeEtatVst3 (etat);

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
