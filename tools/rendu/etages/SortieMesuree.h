#pragma once

#include "CretePointe.h"
#include "Ecrit.h"
#include "Etage.h"
#include "FormatSortie.h"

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
    double crete = -HUGE_VAL;                             // dBTP, of the samples written
};

// The loudness and the true peak of what goes through, measured once, as `--mesure` reads a file;
// the stream passed on unchanged.
class SonieMesuree final : public Etage
{
public:
    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;
    void finir() override;

    // Once finished.
    const SonieEcrite& sonie() const noexcept { return mesuree; }

private:
    belvane::Releve releve;
    std::optional<CretePointe> crete;
    SonieEcrite mesuree;
};

// An output as a render hands it on, the end of its chain: for integers the dither, then what it
// measures, then its file (none: only weighed, as it would be written).
class SortieMesuree final : public Etage
{
public:
    // `plafondDb`: the ceiling the processor held, which the dither keeps.
    SortieMesuree (const juce::File& destination, const FormatSortie& format, double plafondDb);
    explicit SortieMesuree (const FormatSortie& format = {}, double plafondDb = 0.0);

    // Opens the file. Throws ecriture::ErreurEcriture, as every write does.
    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;
    void finir() override;

    // Once finished.
    const SonieEcrite& sonie() const noexcept { return mesure->sonie(); }

    // The file, once the render is over: completed and put in place, or completed and held
    // hidden (removed unless it is placed later). Nothing without a destination.
    void terminer();
    std::unique_ptr<ecriture::EcritureAudio> achever();

private:
    Chaine chaine;
    SonieMesuree* mesure = nullptr;
    Ecrit* fichier = nullptr;
};

} // namespace rendu
