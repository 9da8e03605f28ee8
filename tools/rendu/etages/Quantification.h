#pragma once

#include "Etage.h"
#include "Tramage.h"

#include <optional>

namespace rendu
{

// Integer output: every sample brought to the file's depth once, last, after the processor
// (Tramage), and passed on as the float that the integer stands for, exactly: what is measured
// is what is written.
class Quantification final : public Etage
{
public:
    // `plafond`: the ceiling the input respects, linear; `tramerSilences`: see Tramage.
    Quantification (int bits, Tramage::Genre genre, double plafond, bool tramerSilences);

    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;

private:
    int bits;
    Tramage::Genre genre;
    double plafond;
    bool tramerSilences;
    std::optional<Tramage> tramage;
    juce::AudioBuffer<float> ecrits;
};

} // namespace rendu
