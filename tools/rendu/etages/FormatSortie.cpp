#include "FormatSortie.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

namespace rendu
{


juce::String FormatSortie::enTexte (double frequenceEcrite, double depuis) const
{
    using belvane::texte::tr;
    using belvane::texte::trf;
    const auto point = belvane::texte::u8 (" \xc2\xb7 ");
    const juce::String dithers[] = { tr ("sans dither"), tr ("dither TPDF"), tr ("dither TPDF mis en forme") };

    return juce::String (ecriture::EcritureAudio::nom (conteneur)) + " "
           + (entier() ? trf ("%1 bits", { juce::String (bits) }) : trf ("%1 bits flottants", { juce::String (bits) }))
           + (frequenceEcrite > 0.0 ? point + hertz (frequenceEcrite) : juce::String())
           + (entier() ? point + dithers[(int) dither] : juce::String())
           + (depuis > 0.0 && depuis != frequenceEcrite ? point + trf ("converti depuis %1", { hertz (depuis) }) : juce::String());
}

} // namespace rendu
