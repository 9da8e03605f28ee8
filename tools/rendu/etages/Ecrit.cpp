/*
 * Opens the output when the chain is prepared, writes each block as floats or left-aligned
 * integers, and passes that block on unchanged. Blocks may come only after `preparer`, and the
 * file is completed by one of two calls made apart from the stream's own end.
 */
#include "Ecrit.h"

#include <cmath>

namespace rendu
{

Ecrit::Ecrit (const juce::File& d, const FormatSortie& f)
    : destination (d), format (f)
{
}

Forme Ecrit::preparer (const Forme& forme)
{
    ecriture = std::make_unique<ecriture::EcritureAudio> (destination, forme.frequence, forme.canaux, format.bits,
                                                          format.conteneur, format.etiquettes);
    return forme;
}

void Ecrit::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    if (! format.entier())
    {
        ecriture->ecrire (bloc, premier, n);
        passer (bloc, premier, n);
        return;
    }

    // The float k / 2^(bits − 1) is the step k: back to it exactly, in the top bits of an int.
    const float echelle = std::ldexp (1.0f, format.bits - 1);
    // At 16 bits the scale is 32768 and the shift 16: 0.5 becomes step 16384, then 1073741824.
    // Multiplying also serves negative steps.
    const int decalage = 32 - format.bits;
    // The extra entry stays null and ends the list.
    const int* canaux[canauxMax + 1] = {};

    for (int c = 0; c < bloc.getNumChannels() && c < canauxMax; ++c)
    {
        auto& k = entiers[c];
        k.resize ((size_t) n);
        const float* x = bloc.getReadPointer (c, premier);
        for (int i = 0; i < n; ++i)
            k[(size_t) i] = (int) (x[i] * echelle) * (1 << decalage);
        canaux[c] = k.data();
    }

    ecriture->ecrireEntiers (canaux, n);
    passer (bloc, premier, n);
}

void Ecrit::terminer()
{
    ecriture->terminer();
}

std::unique_ptr<ecriture::EcritureAudio> Ecrit::achever()
{
    ecriture->achever();
    // Ownership leaves with the return: `ecriture` is null until `preparer` runs again.
    return std::move (ecriture);
}

} // namespace rendu
