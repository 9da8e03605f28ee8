#include "Validation.h"

#include <cmath>
#include <iostream>

namespace
{
    constexpr double frequenceDeBase = 48000.0;
    constexpr int tailleDeBase = 4096;

    const char* const nomsOstral[] = { "Input", "Ceiling", "Clip / Limit", "Soft", "Delta" };

    // Lets the plug-in and its wrapper settle: asynchronous host notifications (a VST3 latency
    // change) are delivered, and parameter changes an LV2 plug-in receives as messages are
    // applied by processing one short silent block.
    void appliquer (juce::AudioPluginInstance& p)
    {
        juce::AudioBuffer<float> silence (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), 32);
        silence.clear();
        juce::MidiBuffer midi;
        p.processBlock (silence, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    void preparer (juce::AudioPluginInstance& p, double frequence, int taille)
    {
        p.releaseResources();
        p.setRateAndBufferSizeDetails (frequence, taille);
        p.prepareToPlay (frequence, taille);
        appliquer (p);
    }

    juce::AudioProcessorParameter* parametreNomme (juce::AudioPluginInstance& p, const juce::String& nom)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == nom)
                return param;

        return nullptr;
    }

    float valeurTexte (juce::AudioProcessorParameter& p, float normalisee)
    {
        return p.getText (normalisee, 64).getFloatValue();
    }

    // The parameters as the plug-in declares them: name, minimum, maximum, default.
    juce::String verifierParametres (juce::AudioPluginInstance& p)
    {
        struct Attendu { const char* nom; float min, max, defaut; };
        const Attendu attendus[] = {
            { "Input", 0.0f, 24.0f, 0.0f },
            { "Ceiling", -6.0f, 0.0f, -1.0f },
            { "Clip / Limit", 0.0f, 100.0f, 50.0f },
            { "Soft", 0.0f, 100.0f, 30.0f },
        };

        juce::String rapport;

        for (const auto& a : attendus)
        {
            auto* param = parametreNomme (p, a.nom);

            if (param == nullptr)
            {
                rapport << "missing " << a.nom << "; ";
                continue;
            }

            const float min = valeurTexte (*param, 0.0f), max = valeurTexte (*param, 1.0f);
            const float defaut = valeurTexte (*param, param->getDefaultValue());

            if (std::abs (min - a.min) > 1.0e-3f || std::abs (max - a.max) > 1.0e-3f
                || std::abs (defaut - a.defaut) > 1.0e-3f)
                rapport << a.nom << " reads " << min << ".." << max << " default " << defaut << "; ";

            std::cout << "  " << a.nom << ": " << param->getText (0.0f, 64) << " .. "
                      << param->getText (1.0f, 64) << ", default " << param->getText (param->getDefaultValue(), 64)
                      << " " << param->getLabel() << "\n";
        }

        auto* delta = parametreNomme (p, "Delta");

        if (delta == nullptr)
            rapport << "missing Delta; ";
        else if (delta->getDefaultValue() != 0.0f)
            rapport << "Delta is on by default; ";

        // Wrappers may add their own (a VST3 bypass): anything else is unexpected.
        for (auto* param : p.getParameters())
        {
            const auto nom = param->getName (100);

            if (! juce::StringArray (nomsOstral).contains (nom) && nom != "Bypass")
                rapport << "unexpected parameter " << nom << "; ";
        }

        return rapport;
    }

    std::vector<float> valeursNormalisees (juce::AudioPluginInstance& p)
    {
        std::vector<float> v;
        for (auto* nom : nomsOstral)
            if (auto* param = parametreNomme (p, nom))
                v.push_back (param->getValue());
        return v;
    }

    // Saved state restores every parameter after they all moved.
    juce::String verifierEtat (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock etat;
        const auto avant = valeursNormalisees (p);
        p.getStateInformation (etat);

        juce::Random hasard (7);
        for (auto* nom : nomsOstral)
            if (auto* param = parametreNomme (p, nom))
                param->setValueNotifyingHost (hasard.nextFloat());

        appliquer (p);
        juce::MemoryBlock autre;
        p.getStateInformation (autre);

        if (autre == etat)
            return "the state did not change with the parameters";

        p.setStateInformation (etat.getData(), (int) etat.getSize());
        appliquer (p);
        const auto apres = valeursNormalisees (p);

        // Within half a step: a host keeps the unsnapped value it sent when the plug-in's own
        // value did not move. Delta is compared as the switch it is.
        const float demiPas[] = { 0.05f / 24.0f, 0.05f / 6.0f, 0.005f, 0.005f };

        for (size_t i = 0; i < avant.size(); ++i)
            if (i < 4 ? std::abs (avant[i] - apres[i]) > demiPas[i] : (avant[i] > 0.5f) != (apres[i] > 0.5f))
                return juce::String (nomsOstral[i]) + " came back as " + juce::String (apres[i])
                       + " instead of " + juce::String (avant[i]);

        return {};
    }

    // A quiet tone passes through every block size, delayed by exactly the reported latency.
    juce::String verifierAudio (juce::AudioPluginInstance& p)
    {
        const int tailles[] = { 1, 16, 512, 1000, 4096 };
        juce::String rapport;

        for (int taille : tailles)
        {
            preparer (p, frequenceDeBase, tailleDeBase);

            const int total = 48000;
            juce::AudioBuffer<float> entree (2, total), sortie (2, total), bloc (2, taille);
            juce::MidiBuffer midi;

            for (int k = 0; k < total; ++k)
            {
                const float v = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * k / frequenceDeBase)
                                * std::min (1.0f, (float) k / 512.0f);
                entree.setSample (0, k, v);
                entree.setSample (1, k, -v);
            }

            for (int debut = 0; debut < total; debut += taille)
            {
                const int n = std::min (taille, total - debut);
                bloc.setSize (2, n, false, false, true);

                for (int c = 0; c < 2; ++c)
                    bloc.copyFrom (c, 0, entree, c, debut, n);

                p.processBlock (bloc, midi);

                for (int c = 0; c < 2; ++c)
                    sortie.copyFrom (c, debut, bloc, c, 0, n);
            }

            const int latence = p.getLatencySamples();
            float ecart = 0.0f;
            bool fini = true;

            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < total; ++k)
                {
                    const float y = sortie.getSample (c, k);
                    fini = fini && std::isfinite (y);

                    if (k >= latence)
                        ecart = std::max (ecart, std::abs (y - entree.getSample (c, k - latence)));
                }

            std::cout << "  blocks of " << taille << ": latency " << latence << ", largest difference "
                      << ecart << "\n";

            if (! fini)
                rapport << "non-finite output with blocks of " << taille << "; ";
            else if (latence <= 0 || ecart > 1.0e-3f)
                rapport << "blocks of " << taille << ": latency " << latence << ", difference " << ecart << "; ";
        }

        return rapport;
    }
}

Validation::Validation (juce::String c, int n) : cible (std::move (c)), niveau (n) {}

std::vector<Validation::Verification> Validation::verifications() const
{
    return {
        { "parametres", 1, verifierParametres },
        { "etat", 1, verifierEtat },
        { "audio", 1, verifierAudio },
    };
}

int Validation::executer()
{
    juce::String erreur;
    auto plugin = chargeur.charger (cible, frequenceDeBase, tailleDeBase, erreur);

    if (plugin == nullptr)
    {
        std::cout << "FAIL ouverture: " << erreur << "\n";
        return -1;
    }

    preparer (*plugin, frequenceDeBase, tailleDeBase);
    juce::MemoryBlock etatInitial;
    plugin->getStateInformation (etatInitial);

    std::cout << "PASS ouverture: " << plugin->getName() << ", " << plugin->getTotalNumInputChannels()
              << " in / " << plugin->getTotalNumOutputChannels() << " out, tail "
              << plugin->getTailLengthSeconds() << " s\n";

    int echecs = 0;

    for (const auto& v : verifications())
    {
        if (v.niveau > niveau)
            continue;

        // Every check starts from the plug-in's first state, prepared at the base rate.
        plugin->setStateInformation (etatInitial.getData(), (int) etatInitial.getSize());
        preparer (*plugin, frequenceDeBase, tailleDeBase);

        const auto resultat = v.executer (*plugin);
        std::cout << (resultat.isEmpty() ? "PASS " : "FAIL ") << v.nom
                  << (resultat.isEmpty() ? juce::String() : ": " + resultat) << "\n";

        if (resultat.isNotEmpty())
            ++echecs;
    }

    return echecs;
}
