#pragma once

#include "Forme.h"
#include "Source.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace rendu
{

// A few seconds taken evenly across an input while it is read for another reason, end to end in
// memory: a search can run on them first, at a tenth of the cost of whole renders, and the whole
// renders start near the answer. Bounded whatever the input's length.
//
// [one worker thread]
class Extraits
{
public:
    static constexpr double secondesParExtrait = 3.0;
    static constexpr double part = 0.1;   // of the input, at most

    // For an input of `longueur` samples: a tenth of it, `secondesMax` at most, in 3 s pieces.
    // Nothing for an input too short to be worth it (under 30 s): a search on it costs little.
    void preparer (double frequence, int canaux, int64_t longueur, double secondesMax = 60.0);

    // The input's samples `debut` … `debut` + n − 1, channels 0 … canaux − 1 of `piece`, in order.
    void ajouter (const juce::AudioBuffer<float>& piece, int64_t debut, int n);

    // Prepared for a whole source and filled from it, reading the pieces alone.
    void lire (const Source& source, double secondesMax = 60.0);

    // Samples in each piece.
    int tailleExtrait() const noexcept { return taille; }

    bool vides() const noexcept { return nombre == 0; }
    const juce::AudioBuffer<float>& audio() const noexcept { return tampon; }

private:
    juce::AudioBuffer<float> tampon;
    int64_t longueur = 0;
    int taille = 0;    // samples per piece
    int nombre = 0;    // pieces

    int64_t debutExtrait (int k) const noexcept;
};

} // namespace rendu
