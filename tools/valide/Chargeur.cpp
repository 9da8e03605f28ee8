#include "Chargeur.h"

#include <cstdlib>
#include <fstream>

namespace
{
    // The framework's LV2 host reads every standard folder (~/.lv2, /usr/lib/lv2, …) when it
    // starts, and the first bundle of a URI wins: an installed copy would be loaded instead of
    // the bundle given. With an empty home, ~/.lv2 is out of the way.
    std::unique_ptr<juce::LV2PluginFormat> lv2SansDossierPersonnel()
    {
        const juce::TemporaryFile maison;
        maison.getFile().createDirectory();
        const char* avant = std::getenv ("HOME");
        const std::string ancien = avant != nullptr ? avant : "";
        ::setenv ("HOME", maison.getFile().getFullPathName().toRawUTF8(), 1);
        auto format = std::make_unique<juce::LV2PluginFormat>();

        if (avant != nullptr)
            ::setenv ("HOME", ancien.c_str(), 1);
        else
            ::unsetenv ("HOME");

        maison.getFile().deleteRecursively();
        return format;
    }

    // The binaries of this process whose file is in `dossier`: how the loaded plug-in shows
    // where it came from.
    bool binaireChargeDepuis (const juce::File& dossier)
    {
        std::ifstream cartes ("/proc/self/maps");
        const auto prefixe = dossier.getLinkedTarget().getFullPathName() + "/";

        for (std::string ligne; std::getline (cartes, ligne);)
        {
            const auto chemin = juce::String (ligne).fromFirstOccurrenceOf (" /", true, false).trim();

            if (chemin.startsWith (prefixe) && chemin.endsWith (".so"))
                return true;
        }

        return false;
    }
}

Chargeur::Chargeur()
{
    auto v = std::make_unique<juce::VST3PluginFormat>();
    vst3 = v.get();
    formats.addFormat (v.release());
}

void Chargeur::preparerLv2 (bool dossierPersonnel)
{
    if (lv2 != nullptr)
        return;

    auto l = dossierPersonnel ? std::make_unique<juce::LV2PluginFormat>() : lv2SansDossierPersonnel();
    lv2 = l.get();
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
        preparerLv2 (true);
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

        preparerLv2 (false);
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

    auto instance = formats.createPluginInstance (*types[0], frequence, tailleBloc, erreur);

    // A bundle of the same URI in a system folder still comes first: say so rather than check
    // another binary than the one given.
    if (instance != nullptr && chemin.hasFileExtension ("lv2") && ! binaireChargeDepuis (chemin))
    {
        erreur = "another bundle with the URI of " + chemin.getFullPathName()
                 + " was loaded instead (installed in /usr/lib/lv2 or /usr/local/lib/lv2?)";
        return {};
    }

    return instance;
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
