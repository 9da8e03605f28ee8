#include "FormatSortie.h"

#include "belvane/texte/Nombres.h"

namespace rendu
{

juce::String FormatSortie::enTexte (double frequence) const
{
    using belvane::texte::u8;
    const auto point = u8 (" \xc2\xb7 ");
    const juce::String dithers[] = { "sans dither", "dither TPDF", "dither TPDF mis en forme" };

    // The rate with a thin space between thousands, as French writes it: «44 100 Hz».
    auto hz = juce::String ((int) frequence);
    if (hz.length() > 3)
        hz = hz.dropLastCharacters (3) + u8 ("\xe2\x80\xaf") + hz.getLastCharacters (3);

    return juce::String (ecriture::EcritureAudio::nom (conteneur)) + " " + juce::String (bits)
           + (entier() ? " bits" : u8 (" bits flottants")) + point + hz + " Hz"
           + (entier() ? point + dithers[(int) dither] : juce::String());
}

} // namespace rendu
