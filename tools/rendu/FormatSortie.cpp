/*
 * Words an output's format for display: container, depth, then rate, dither and original rate
 * where they apply.
 */
#include "FormatSortie.h"

#include "belvane/texte/Nombres.h"

namespace rendu
{

juce::String hertz (double frequence)
{
    auto hz = juce::String ((int) std::lround (frequence));
    // Splits off the last three digits: 44100 gives 44 and 100 with a narrow space between, while
    // a rate under 1000 stays whole.
    if (hz.length() > 3)
        hz = hz.dropLastCharacters (3) + belvane::texte::u8 ("\xe2\x80\xaf") + hz.getLastCharacters (3);
    return hz + " Hz";
}

juce::String FormatSortie::enTexte (double frequenceEcrite, double depuis) const
{
    using belvane::texte::u8;
    const auto point = u8 (" \xc2\xb7 ");
    const juce::String dithers[] = { "sans dither", "dither TPDF", "dither TPDF mis en forme" };

    // A rate of 0 is left out, as is an original rate equal to the written one. Floating point
    // names no dither.
    return juce::String (ecriture::EcritureAudio::nom (conteneur)) + " " + juce::String (bits)
           + (entier() ? " bits" : u8 (" bits flottants"))
           + (frequenceEcrite > 0.0 ? point + hertz (frequenceEcrite) : juce::String())
           + (entier() ? point + dithers[(int) dither] : juce::String())
           + (depuis > 0.0 && depuis != frequenceEcrite ? point + "converti depuis " + hertz (depuis) : juce::String());
}

} // namespace rendu
