#pragma once

#include "Fichier.h"
#include "Rendu.h"

#include "belvane/autoreglage/Mesure.h"

#include <functional>
#include <memory>
#include <vector>

namespace rendu
{

// One track of an album render: its input, checked once (or why it could not be opened), its
// output, and what the render found. The input is opened again when its turn comes and closed
// when it is done: an album may hold more tracks than a process may open files.
struct Piste
{
    juce::File entree, sortie;
    bool lisible = false;                        // opened and checked before anything started
    double frequence = 0.0;                      // the input's shape, as the check found it
    int64_t echantillons = 0;
    std::optional<Rapport> rapport;              // once rendered and written whole
    belvane::autoreglage::Mesure sonieSortie;    // integrated loudness of the output
    std::vector<double> blocsSortie;             // its 400 ms blocks, for the album's loudness
    juce::String avertissements;                 // what the reading found, lines for stderr
    juce::String erreur;                         // why the track has no output
};

// Runs `travail (i)` for i = 0 … n − 1 on `travaux` threads, each index once; returns when all
// are done, calling `attente` on the calling thread about ten times a second meanwhile.
void enParallele (int n, int travaux, const std::function<void (int)>& travail, const std::function<void()>& attente = {});

// Opens the input to check it and learn its shape; sets `erreur` when it cannot be read.
void verifier (Piste& p);

// Renders every readable track with the same settings, `travaux` at a time, each into its output
// exactly as the single-file render writes it (a failed one leaves no file). `progression`
// receives the fraction of the album done, on the calling thread.
void rendreAlbum (std::vector<Piste>& pistes, const ostral::Reglages& reglages, int bits, int travaux,
                  const std::function<void (double)>& progression = {});

// The integrated loudness of every readable track's input, `travaux` at a time; the index of the
// loudest, or −1 when none is measurable.
int pisteLaPlusForte (std::vector<Piste>& pistes, int travaux);

} // namespace rendu
