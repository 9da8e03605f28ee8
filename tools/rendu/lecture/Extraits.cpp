/*
 * Collects evenly spread excerpts of an input into one buffer, end to end. preparer sets their
 * number and size; ajouter then keeps whatever part of a passing piece falls inside them, while
 * lire fetches just those ranges from a source.
 */
#include "Extraits.h"

#include <algorithm>

namespace rendu
{

void Extraits::preparer (double frequence, int canaux, int64_t l, double secondesMax)
{
    longueur = l;
    taille = (int) (secondesParExtrait * frequence);
    const double secondes = std::min (part * (double) longueur / frequence, secondesMax);
    // Under 30 s there are no excerpts and the buffer is empty; otherwise there is at least one.
    nombre = (double) longueur / frequence < 30.0 ? 0 : std::max (1, (int) (secondes / secondesParExtrait));
    tampon.setSize (Forme::canauxPris (canaux), nombre * taille);
    tampon.clear();
}

int64_t Extraits::debutExtrait (int k) const noexcept
{
    // Centred in each of `nombre` equal spans of the input.
    return (int64_t) (((double) k + 0.5) * (double) longueur / nombre) - taille / 2;
}

void Extraits::ajouter (const juce::AudioBuffer<float>& piece, int64_t debut, int n)
{
    for (int k = 0; k < nombre; ++k)
    {
        // For an excerpt starting at 576000, a piece of 8192 samples from 570000 gives its last
        // 2192, copied from offset 6000.
        const int64_t d = std::max (debut, debutExtrait (k));
        const int64_t f = std::min (debut + n, debutExtrait (k) + taille);

        if (d >= f)
            continue;

        for (int c = 0; c < tampon.getNumChannels(); ++c)
            tampon.copyFrom (c, k * taille + (int) (d - debutExtrait (k)), piece, std::min (c, piece.getNumChannels() - 1),
                             (int) (d - debut), (int) (f - d));
    }
}

void Extraits::lire (const Source& source, double secondesMax)
{
    preparer (source.frequence, source.canaux, source.echantillons, secondesMax);
    juce::AudioBuffer<float> piece (source.canaux, taille);

    for (int k = 0; k < nombre; ++k)
    {
        const int64_t debut = std::max<int64_t> (0, debutExtrait (k));
        const int n = (int) std::min<int64_t> (taille, source.echantillons - debut);
        // A short read adds only what it returned; the rest of the excerpt stays silent.
        if (n > 0)
            ajouter (piece, debut, source.lire (piece, debut, n));
    }
}

} // namespace rendu
