/*
 * Runs each block through a Tramage built for the stream's channel count, and hands on its result,
 * which starts at index 0 whatever `premier` was.
 */
#include "Quantification.h"

namespace rendu
{

Quantification::Quantification (int b, Tramage::Genre g, double p, bool t)
    : bits (b), genre (g), plafond (p), tramerSilences (t)
{
}

Forme Quantification::preparer (const Forme& forme)
{
    tramage.emplace (bits, genre, forme.canaux, plafond, tramerSilences);
    return forme;
}

void Quantification::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    tramage->quantifier (bloc, premier, n, ecrits);
    passer (ecrits, 0, n);
}

} // namespace rendu
