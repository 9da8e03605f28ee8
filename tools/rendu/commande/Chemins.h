#pragma once

#include "Bilan.h"
#include "Demande.h"
#include "Fichier.h"
#include "Rapport.h"

#include <juce_core/juce_core.h>

#include <optional>

// Where a command reads and writes, the files its run names: checked before any work, written
// the way every output is.
namespace commande
{

// The folder the command runs in, as the system names it.
juce::File dossierCourant();

// Where a render writes: the output given, ENTREE-ostral.wav beside the input, or the demo's.
juce::File destinationDuRendu (const Demande& d, const juce::File& ici);

// Checked before any work, an album's outputs aside (the album checks them with its tracks):
// nothing the run writes replaces what it reads, another of its outputs, or anything but a file
// or a device; with several files, the folders of the curves and pictures exist and no two
// files would write the same one. Throws ErreurUsage.
void verifierDestinations (const Demande& d, const juce::File& ici);

// Where a file's loudness over time goes: the path given, or with several files NAME.csv and
// NAME.png in the folder given.
juce::File destinationTrace (const juce::String& donne, const juce::File& entree, const char* extension,
                             const juce::File& ici, bool plusieurs);

// With several files (`noms`), the folders of the curves and pictures exist and no two files
// would write the same one. Throws ErreurUsage.
void verifierTraces (const Demande& d, const juce::File& ici, const juce::StringArray& noms);

// A file's loudness over time, as a table and a picture where they were asked (with several
// files, NAME.csv and NAME.png in the folders given), judged on the target (a render's, with
// its tolerance; an album's tracks on none); a render's picture shows its `reductions` too. Throws ecriture::ErreurEcriture.
void ecrireTraces (const rendu::Bilan& b, const juce::File& entree, const Demande& d, const juce::File& ici, bool plusieurs,
                   const std::vector<rendu::Reduction>& reductions = {});

// What the reading of a file found wrong with it, on the error stream; `sortie`: the container
// its tags go to, when it is rendered.
void avertir (const rendu::Fichier& f, std::optional<ecriture::Conteneur> sortie = std::nullopt);

} // namespace commande
