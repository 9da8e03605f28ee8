#pragma once

#include "EcritureAudio.h"
#include "Tramage.h"

#include "belvane/texte/Nombres.h"

#include <juce_core/juce_core.h>

namespace rendu
{

// What an output is written as: its container (from its name), its depth (32: floating point),
// for integers its dither, the rate asked (0: the input's), and the tags it carries.
struct FormatSortie
{
    ecriture::Conteneur conteneur = ecriture::Conteneur::wav;
    int bits = 32;
    Tramage::Genre dither = Tramage::Genre::tpdf;
    double frequence = 0.0;
    ecriture::Etiquettes etiquettes;

    bool entier() const noexcept { return bits < 32; }

    // «FLAC 16 bits · 44 100 Hz · dither TPDF · converti depuis 48 000 Hz», «WAV 32 bits
    // flottants · 48 000 Hz»: written at `frequence`, from an input at `depuis` (0: the same).
    // Without a rate (0), what the outputs of different rates share: «WAV 32 bits flottants».
    juce::String enTexte (double frequence, double depuis = 0.0) const;
};

using belvane::texte::hertz;

} // namespace rendu
