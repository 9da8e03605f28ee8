/*
 * Runs a table of named checks one after the other on a single loaded plug-in and counts the
 * failures. The first state and bus layout are kept, and both are put back before each check that
 * runs, so a check is free to leave the instance changed. A check that needs another instance gets
 * it from the factory in the context, which loads the same target again.
 */
#include "Validation.h"

#include "AidesVerification.h"
#include "Verifications.h"

#include <iostream>

Validation::Validation (juce::String c, int n) : cible (std::move (c)), niveau (n)
{
}

std::vector<Validation::Verification> Validation::verifications()
{
    using namespace verifications;
    // Name, level, function. Level 1 runs the first eleven, level 2 adds automation and fuzzing,
    // level 3 the checks with a second thread or an editor.
    return {
        { "ouverture a chaud", 1, ouvertureAChaud },
        { "programmes", 1, programmes },
        { "parametres", 1, parametresDeclares },
        { "textes des parametres", 1, textesDesParametres },
        { "etat", 1, etatRestaure },
        { "etat identique", 1, etatIdentique },
        { "latence", 1, latenceParFrequence },
        { "audio", 1, audioSurToutesLesFrequences },
        { "dispositions", 1, dispositions },
        { "blocs plus grands que prevu", 1, blocsPlusGrands },
        { "allocations", 1, allocations },
        { "automation", 2, automation },
        { "fuzz des parametres", 2, fuzzParametres },
        { "parametres depuis un autre fil", 3, parametresConcurrents },
        { "etat depuis un autre fil", 3, etatConcurrent },
        { "editeur", 3, editeur },
    };
}

int Validation::executer()
{
    juce::String erreur;
    auto plugin = chargeur.charger (cible, verifications::frequenceDeBase, verifications::tailleDeBase, erreur);

    if (plugin == nullptr)
    {
        std::cout << "FAIL ouverture: " << erreur << "\n";
        // Kept apart from 0, which means that the checks ran and none failed.
        return -1;
    }

    aides::preparer (*plugin, verifications::frequenceDeBase, verifications::tailleDeBase);
    juce::MemoryBlock etatInitial;
    plugin->getStateInformation (etatInitial);
    const auto disposition = plugin->getBusesLayout();

    std::cout << "PASS ouverture: " << plugin->getName() << ", latency " << plugin->getLatencySamples() << ", tail "
              << plugin->getTailLengthSeconds() << " s, " << disposition.getMainInputChannelSet().getDescription()
              << " in / " << disposition.getMainOutputChannelSet().getDescription() << " out\n";

    Contexte contexte;
    contexte.niveau = niveau;
    contexte.lv2 = plugin->getPluginDescription().pluginFormatName == "LV2";
    // Holds this object's address, so the context must not outlive it.
    contexte.fabrique = [this] (juce::String& erreur)
    {
        return chargeur.charger (cible, verifications::frequenceDeBase, verifications::tailleDeBase, erreur);
    };

    int echecs = 0;

    for (const auto& v : verifications())
    {
        if (v.niveau > niveau)
            continue;

        // Every check starts from the plug-in's first state and layout, prepared at the base rate.
        plugin->setBusesLayout (disposition);
        plugin->setStateInformation (etatInitial.getData(), (int) etatInitial.getSize());
        // Comes after the restored state, because settling also makes an LV2 plug-in apply the
        // values it has just received.
        aides::preparer (*plugin, verifications::frequenceDeBase, verifications::tailleDeBase);

        const auto resultat = v.executer (*plugin, contexte);
        // Flushed at once, so the results so far stay visible if a later check crashes or hangs.
        std::cout << (resultat.isEmpty() ? "PASS " : "FAIL ") << v.nom
                  << (resultat.isEmpty() ? juce::String() : ": " + resultat) << "\n" << std::flush;

        if (resultat.isNotEmpty())
            ++echecs;
    }

    return echecs;
}
