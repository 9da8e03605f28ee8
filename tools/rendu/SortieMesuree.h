#pragma once

#include "CretePointe.h"
#include "EcritureAudio.h"
#include "FormatSortie.h"
#include "Rendu.h"
#include "Tramage.h"

#include "belvane/Releve.h"
#include "belvane/autoreglage/Mesure.h"

#include <memory>
#include <optional>
#include <vector>

namespace rendu
{

// What an output measures, as `--mesure` would read the written file: the end of a render's
// report, and what a target is judged on.
struct SonieEcrite
{
    belvane::autoreglage::Mesure integree;
    std::optional<belvane::Releve::Maximum> courtTerme;   // nothing under 3 s or in silence
    std::optional<belvane::Releve::Plage> plage;
    std::vector<double> blocs;                            // its 400 ms blocks, for an album's loudness
    std::optional<double> crete;                          // dBTP, when the samples written are not the
                                                          // processor's (integers, dithered)
};

// A render's report about what was written: the true peak of the samples themselves when they
// were dithered, else the processor's output's, which the render measured.
inline Rapport ecrit (Rapport rapport, const SonieEcrite& sonie)
{
    rapport.creteSortie = sonie.crete.value_or (rapport.creteSortie);
    return rapport;
}

// An output as a render hands it on: written to its file (when there is one) and weighed on the
// way. One thread.
class SortieMesuree
{
public:
    // Throws ecriture::ErreurEcriture. Without a destination, the output is only weighed, as it
    // would be written. `plafondDb`: the ceiling the processor held, which the dither keeps.
    SortieMesuree (const juce::File& destination, double frequence, int canaux, const FormatSortie& format, double plafondDb);
    SortieMesuree (double frequence, int canaux, const FormatSortie& format = {}, double plafondDb = 0.0);

    // A render's `Ecriture`. Throws ecriture::ErreurEcriture.
    void operator() (const juce::AudioBuffer<float>& bloc, int premier, int n);

    SonieEcrite sonie();

    // The file, once the render is over: completed and put in place, or completed and held
    // hidden (removed unless it is placed later). Nothing without a destination.
    void terminer();
    std::unique_ptr<ecriture::EcritureAudio> achever();

private:
    std::unique_ptr<ecriture::EcritureAudio> ecriture;
    belvane::Releve releve;
    int canaux;

    // Integers only: the dither, what it wrote (as ints and as floats) and their true peak.
    std::optional<Tramage> tramage;
    std::vector<std::vector<int>> entiers;
    juce::AudioBuffer<float> ecrits;
    std::optional<CretePointe> crete;
    std::optional<double> creteFinie;
};

} // namespace rendu
