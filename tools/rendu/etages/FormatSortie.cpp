/*
 * Settles an output's depth from its input, then describes the result as a line of text and as
 * JSON. Both descriptions read `bits` as it stands, so a depth of 0 has to be resolved through
 * `pourEntree` first.
 */
#include "FormatSortie.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <cmath>

namespace rendu
{

FormatSortie FormatSortie::pourEntree (int bitsEntree, bool flottantEntree) const
{
    auto f = *this;
    // A depth already set is kept. Otherwise a 12-bit integer input gives 16 and a 20-bit one 24.
    if (f.bits == 0)
        f.bits = flottantEntree ? (conteneur == ecriture::Conteneur::wav && ! ditherDemande ? 32 : 24)
                                : bitsEntree <= 16 ? 16 : 24;
    return f;
}

juce::String FormatSortie::enTexte (double frequenceEcrite, double depuis) const
{
    using belvane::texte::tr;
    using belvane::texte::trf;
    const auto point = belvane::texte::u8 (" \xc2\xb7 ");
    // Indexed by the value of `dither`, so the order must follow Tramage::Genre.
    const juce::String dithers[] = { tr ("sans dither"), tr ("dither TPDF"), tr ("dither TPDF mis en forme") };

    // The source rate appears only when known and different: 48000 written as 44100 shows it,
    // 44100 to 44100 does not.
    return juce::String (ecriture::EcritureAudio::nom (conteneur)) + " "
           + (entier() ? trf ("%1 bits", { juce::String (bits) }) : trf ("%1 bits flottants", { juce::String (bits) }))
           + (frequenceEcrite > 0.0 ? point + hertz (frequenceEcrite) : juce::String())
           + (entier() ? point + dithers[(int) dither] : juce::String())
           + (depuis > 0.0 && depuis != frequenceEcrite ? point + trf ("converti depuis %1", { hertz (depuis) }) : juce::String());
}

juce::var FormatSortie::enJson (double frequenceEcrite, double depuis) const
{
    using N = ecriture::Etiquettes::Nommage;
    const char* const dithers[] = { "aucun", "tpdf", "forme" };
    // Indexed by the value of `conteneur`: the order must follow ecriture::Conteneur.
    const N nommages[] = { N::info, N::vorbis, N::aiff };

    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty ("conteneur", juce::String (ecriture::EcritureAudio::nom (conteneur)).toLowerCase());
    o->setProperty ("bits", bits);
    o->setProperty ("flottant", ! entier());
    o->setProperty ("dither", entier() ? juce::var (dithers[(int) dither]) : juce::var());
    o->setProperty ("frequence_hz", (int) std::lround (frequenceEcrite));
    o->setProperty ("frequence_source_hz", (int) std::lround (depuis > 0.0 ? depuis : frequenceEcrite));
    juce::Array<juce::var> noms;
    for (const auto& n : etiquettes.ecrites (nommages[(int) conteneur]))
        noms.add (n);
    o->setProperty ("etiquettes", noms);
    // The returned var takes over the object and keeps it alive by reference count.
    return o.release();
}

} // namespace rendu
