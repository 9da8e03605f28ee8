#pragma once

#include "EcritureAudio.h"
#include "Tramage.h"

#include <juce_core/juce_core.h>

namespace rendu
{

// What an output is written as: its container (from its name), its depth (32: floating point)
// and, for integers, its dither.
struct FormatSortie
{
    ecriture::Conteneur conteneur = ecriture::Conteneur::wav;
    int bits = 32;
    Tramage::Genre dither = Tramage::Genre::tpdf;

    bool entier() const noexcept { return bits < 32; }

    // «FLAC 16 bits · 44 100 Hz · dither TPDF», «WAV 32 bits flottants · 48 000 Hz».
    juce::String enTexte (double frequence) const;
};

} // namespace rendu
