#include "Chargeur.h"

Chargeur::Chargeur()
{
    auto v = std::make_unique<juce::VST3PluginFormat>();
    auto l = std::make_unique<juce::LV2PluginFormat>();
    vst3 = v.get();
    lv2 = l.get();
    formats.addFormat (v.release());
    formats.addFormat (l.release());
}

juce::String Chargeur::uriDuManifeste (const juce::File& bundle)
{
    const auto texte = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    int debut = 0;

    // The first subject declared "a lv2:Plugin".
    while ((debut = texte.indexOfChar (debut, '<')) >= 0)
    {
        const int fin = texte.indexOfChar (debut, '>');

        if (fin < 0)
            break;

        const auto suite = texte.substring (fin + 1).trimStart();

        if (suite.startsWith ("a lv2:Plugin"))
            return texte.substring (debut + 1, fin);

        debut = fin + 1;
    }

    return {};
}

std::unique_ptr<juce::AudioPluginInstance> Chargeur::charger (const juce::String& cible, double frequence,
                                                              int tailleBloc, juce::String& erreur)
{
    juce::OwnedArray<juce::PluginDescription> types;
    const auto chemin = juce::File::getCurrentWorkingDirectory().getChildFile (cible);

    if (cible.startsWith ("http://") || cible.startsWith ("https://") || cible.startsWith ("urn:"))
    {
        // An installed LV2 plug-in, by URI, from the standard locations.
        lv2->findAllTypesForFile (types, cible);
    }
    else if (chemin.hasFileExtension ("vst3"))
    {
        vst3->findAllTypesForFile (types, chemin.getFullPathName());
    }
    else if (chemin.hasFileExtension ("lv2"))
    {
        const auto uri = uriDuManifeste (chemin);

        if (uri.isEmpty())
        {
            erreur = "no plug-in URI in " + chemin.getChildFile ("manifest.ttl").getFullPathName();
            return {};
        }

        lv2->searchPathsForPlugins (juce::FileSearchPath (chemin.getParentDirectory().getFullPathName()), false, false);
        lv2->findAllTypesForFile (types, uri);
    }
    else
    {
        erreur = "not a .vst3 or .lv2 bundle, nor an LV2 URI: " + cible;
        return {};
    }

    if (types.isEmpty())
    {
        if (erreur.isEmpty())
            erreur = "no plug-in found for " + cible;
        return {};
    }

    return formats.createPluginInstance (*types[0], frequence, tailleBloc, erreur);
}

juce::String reglerParNom (juce::AudioPluginInstance& p, const juce::StringPairArray& reglages)
{
    for (const auto& nom : reglages.getAllKeys())
    {
        juce::AudioProcessorParameter* param = nullptr;
        for (auto* candidat : p.getParameters())
            if (candidat->getName (100) == nom)
                param = candidat;

        if (param == nullptr)
            return "no parameter " + nom;

        param->setValueNotifyingHost (param->getValueForText (reglages[nom]));
    }

    return {};
}
