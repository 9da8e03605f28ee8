#pragma once

#include "EcritureWav.h"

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
};

// An output as a render hands it on: written to its file (when there is one) and weighed on the
// way. One thread.
class SortieMesuree
{
public:
    // Throws ecriture::ErreurEcriture. Without a destination, the output is only weighed.
    SortieMesuree (const juce::File& destination, double frequence, int canaux, int bits);
    SortieMesuree (double frequence, int canaux);

    // A render's `Ecriture`. Throws ecriture::ErreurEcriture.
    void operator() (const juce::AudioBuffer<float>& bloc, int premier, int n);

    SonieEcrite sonie() const;

    // The file, once the render is over: completed and put in place, or completed and held
    // hidden (removed unless it is placed later). Nothing without a destination.
    void terminer();
    std::unique_ptr<ecriture::EcritureWav> achever();

private:
    std::unique_ptr<ecriture::EcritureWav> ecriture;
    belvane::Releve releve;
    int canaux;
};

} // namespace rendu
