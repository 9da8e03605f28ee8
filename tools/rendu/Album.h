#pragma once

#include "Extraits.h"
#include "Fichier.h"
#include "FormatSortie.h"
#include "Rendu.h"
#include "SortieMesuree.h"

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
    double frequenceDemandee = 0.0;              // the output's rate, when asked (0: the input's)
    bool lisible = false;                        // opened and checked before anything started
    double frequence = 0.0;                      // the input's shape as rendered, as the check found it
    int64_t echantillons = 0;
    double frequenceFichier = 0.0;               // the input file's own rate
    int bitsFichier = 0;                         // and its samples' depth
    bool flottantFichier = false;
    std::optional<Rapport> rapport;              // once rendered and written whole
    FormatSortie ecrit;                          // what it was written as, then
    SonieEcrite sonieSortie;                     // what the output measures
    std::shared_ptr<ecriture::EcritureAudio> enAttente;   // the output held hidden, when asked
    std::vector<double> blocsEntree;             // the input's 400 ms blocks, once weighed
    Extraits extraits;                           // and a few seconds of it, for a search
    juce::String avertissements;                 // what the reading found, lines for stderr
    juce::String erreur;                         // why the track has no output
};

// Opens the track's input, converted to the rate asked. Throws ErreurFichier.
std::unique_ptr<Fichier> ouvrirEntree (const Piste& p);

// Opens the input to check it and learn its shape; sets `erreur` when it cannot be read.
void verifier (Piste& p);

// How an album's tracks go through: the same settings for all, a plain lowering before the
// processor (0 or less, see `rendre`), and whether each output is put in place as soon as it is
// written, or completed and held hidden in its track's `enAttente` until the caller decides.
struct Passe
{
    ostral::Reglages reglages;
    double abaissementDb = 0.0;
    bool enAttente = false;
};

// What the track's output is written as: `format`, at the input's depth when none was asked.
FormatSortie formatDe (const Piste& p, const FormatSortie& format);

// Renders every readable track, `travaux` at a time, each into its output exactly as the
// single-file render writes it (a failed one leaves no file), in formatDe. `progression` receives the
// fraction of the album done, on the calling thread.
void rendreAlbum (std::vector<Piste>& pistes, const Passe& passe, const FormatSortie& format, int travaux,
                  const std::function<void (double)>& progression = {});

// The loudness of the outputs written, gated together as if played one after another.
belvane::autoreglage::Mesure sonieDeLAlbum (const std::vector<Piste>& pistes);

// Weighs every readable track's input, `travaux` at a time: its `blocsEntree`, and with
// `extraire` its `extraits` (a minute for the whole record, 3 s a track at least, from twenty
// tracks at most).
void mesurerEntrees (std::vector<Piste>& pistes, int travaux, bool extraire = false);

// Once they are weighed: the inputs' loudness gated together, and the index of the loudest input
// (−1 when none is measurable).
belvane::autoreglage::Mesure sonieDesEntrees (const std::vector<Piste>& pistes);
int pisteLaPlusForte (const std::vector<Piste>& pistes);

} // namespace rendu
