#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a plug-in by path through the framework's own hosting, as a host would:
// a .vst3 bundle directly, an .lv2 bundle through the URI its manifest names, or an
// installed LV2 plug-in by URI.
class Chargeur
{
public:
    Chargeur();

    // [message thread] `cible` is a bundle path or an installed LV2 plug-in's URI.
    // Null with `erreur` filled when the plug-in cannot be loaded.
    std::unique_ptr<juce::AudioPluginInstance> charger (const juce::String& cible, double frequence,
                                                        int tailleBloc, juce::String& erreur);

    // The URI an LV2 bundle's manifest gives to its plug-in, empty if none.
    static juce::String uriDuManifeste (const juce::File& bundle);

private:
    juce::AudioPluginFormatManager formats;
    juce::VST3PluginFormat* vst3 = nullptr;
    juce::LV2PluginFormat* lv2 = nullptr;   // made at the first LV2 load

    // By URI, the standard folders; by path, those but the user's ~/.lv2, which would
    // otherwise hide the bundle given.
    void preparerLv2 (bool dossierPersonnel);
};

// Sets each parameter named in `reglages` (name = value as the plug-in's own text, e.g.
// "Input=6") as a host would. An error naming the first unknown parameter, or empty.
juce::String reglerParNom (juce::AudioPluginInstance& p, const juce::StringPairArray& reglages);
