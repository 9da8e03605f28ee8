#pragma once

#include "Cible.h"
#include "Codec.h"
#include "EcritureAudio.h"
#include "FormatSortie.h"
#include "Tramage.h"

#include "belvane/texte/Options.h"
#include "DecisionAuto.h"
#include "ostral/Reglages.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <thread>
#include <vector>

// ostral-rendu's command line: what it asks for, read from one table of options, each row with
// its names, its value's kind and bounds, where the value goes and the modes it goes with; the
// usage is printed from the same rows.
namespace commande
{

// The option reader's error is this tool's usage error too: one type, caught once.
using ErreurUsage = belvane::texte::ErreurOption;

// What a command does, once read: render one file (or the demo sound), measure files, say what
// Auto would decide without rendering, render an album.
enum class Mode { rendu, mesure, decision, album, demo };

// What the command line asks for.
struct Demande
{
    ostral::Reglages reglages;
    std::optional<int> bits;                        // 32: floating point
    std::optional<rendu::Tramage::Genre> dither;
    bool tramerSilences = false;
    std::optional<int> frequence;                   // of the output, when it is to be converted
    std::optional<ecriture::Conteneur> conteneur;   // of an album's outputs
    bool aide = false, version = false, mesure = false, json = false, autoDemande = false;
    double depuis = -1.0;
    std::optional<double> secondesDemo;   // the demo sound, asked for by --demo
    std::optional<rendu::Cible> cible;
    std::optional<double> tolerance;
    std::optional<juce::String> album;   // the output folder
    std::optional<juce::String> courbe, graphique;   // the loudness over time: a CSV, a PNG (or folders)
    std::optional<std::vector<rendu::Codec>> codecs;  // the listeners' codecs to check the file through
    juce::StringArray options;            // those given, by their French name
    int travaux = (int) std::max (1u, std::thread::hardware_concurrency());   // an album's tracks at a time
    juce::StringArray fichiers;

    Mode mode() const noexcept;
};

// Reads the command line against the table and checks what goes with what, before any file is
// touched (the destinations are checked apart). Throws ErreurUsage.
Demande lireDemande (const juce::StringArray& args);

// The usage, in the user's language, from the table's rows.
juce::String usage();

// An option known by its French name, as the user's language names it.
juce::String dansLaLangue (const juce::String& francais);

// A value as the user typed it, cut short: a pasted page must not fill the terminal.
juce::String cite (const juce::String& texte);

// A render aimed at the target's loudness over the whole file (or album), not a measure nor
// Auto's decision alone.
bool visee (const Demande& d);

// What Auto aims at: the target's loudness and ceiling, or the button's.
ObjectifAuto objectif (const Demande& d);

// The target a render is judged on: the loudness asked, its ceiling, and the tolerance of the
// search (0,1 LU) unless the user gives another.
rendu::Cible cibleDuRendu (const Demande& d);

// The settings a render to a target starts from: those given (or Auto's), at its ceiling.
ostral::Reglages reglagesVises (const Demande& d);

// The container, depth and dither of an output, checked as soon as its name is known.
rendu::FormatSortie formatPour (const Demande& d, const juce::File& destination);

// The shaped dither's filter is made for 44.1 kHz and close at 48: refused elsewhere, once
// the input's rate is known and before any work.
void verifierFrequence (const rendu::FormatSortie& f, double frequence);

} // namespace commande
