/*
 * Feeds one or two channels of a stream to the peak meter and turns its linear peaks into
 * decibels, minus infinity standing for zero.
 */
#include "CretePointe.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rendu
{

CretePointe::CretePointe (int nombreCanaux)
    : canaux (Forme::canauxPris (nombreCanaux))
{
    mesure.preparer (canaux);
}

void CretePointe::ajouter (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    if (n <= 0)
        return;

    // In mono both entries point to channel 0, so neither is left unset.
    const float* pointeurs[canauxMax] = { bloc.getReadPointer (0, premier), bloc.getReadPointer (canaux - 1, premier) };
    mesure.ajouter (pointeurs, n);
}

double CretePointe::finir()
{
    mesure.finir();
    double plusHaute = -std::numeric_limits<double>::infinity();

    for (int c = 0; c < canaux; ++c)
        plusHaute = std::max (plusHaute, canal (c));

    return plusHaute;
}

std::vector<double> CretePointe::picsParPas() const
{
    std::vector<double> db;
    // A linear peak of 0.5 gives about −6.02 dB, and 1.0 gives 0.
    for (const float pic : mesure.picsParPas())
        db.push_back (pic > 0.0f ? 20.0 * std::log10 ((double) pic) : -std::numeric_limits<double>::infinity());
    return db;
}

double CretePointe::canal (int c) const
{
    const float pic = mesure.crete (c);
    return pic > 0.0f ? 20.0 * std::log10 ((double) pic) : -std::numeric_limits<double>::infinity();
}

} // namespace rendu
