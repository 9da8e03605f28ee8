#pragma once

#include "EcritureAudio.h"
#include "Tramage.h"

#include "belvane/texte/Nombres.h"

#include <juce_core/juce_core.h>

namespace rendu
{

// What an output is written as: its container (from its name), its depth (32: floating point;
// 0: the input's, until pourEntree), for integers its dither, the rate asked (0: the input's),
// and the tags it carries.
struct FormatSortie
{
    ecriture::Conteneur conteneur = ecriture::Conteneur::wav;
    int bits = 32;
    Tramage::Genre dither = Tramage::Genre::tpdf;
    bool ditherDemande = false;     // a dither asked is an integer output asked
    bool tramerSilences = false;    // dither digital silence too
    double frequence = 0.0;
    ecriture::Etiquettes etiquettes;

    bool entier() const noexcept { return bits > 0 && bits < 32; }

    // The depth asked, else the input's as the file can hold it: 16 bits and under stay 16,
    // other integers 24, dithered; floating point stays floating point in WAV and becomes 24
    // bits in FLAC and AIFF, which have none, or when a dither is asked.
    FormatSortie pourEntree (int bitsEntree, bool flottantEntree) const;

    // «FLAC 16 bits · 44 100 Hz · dither TPDF · converti depuis 48 000 Hz», «WAV 32 bits
    // flottants · 48 000 Hz»: written at `frequence`, from an input at `depuis` (0: the same).
    // Without a rate (0), what the outputs of different rates share: «WAV 32 bits flottants».
    juce::String enTexte (double frequence, double depuis = 0.0) const;

    // The same as JSON: {"conteneur": "flac", "bits": 16, "flottant": false, "dither": "tpdf"
    // (null for floats), "frequence_hz": 44100, "frequence_source_hz": 48000, "etiquettes":
    // ["TITLE", …]}, the tags as the container names those it carries.
    juce::var enJson (double frequence, double depuis) const;
};

using belvane::texte::hertz;

} // namespace rendu
