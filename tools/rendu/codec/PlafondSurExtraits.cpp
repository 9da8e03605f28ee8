/*
 * Searches by trial for an engine ceiling that suits the codecs, on excerpts of the input. fondus
 * prepares those excerpts once; each turn of the loop renders them afresh, measures the result
 * through the codecs and lowers the ceiling by the excess found.
 */
#include "PlafondSurExtraits.h"

#include "MesureDesCodecs.h"
#include "Rendu.h"

#include <algorithm>
#include <cmath>

namespace rendu
{

namespace
{
    // The pieces end to end, each faded in and out over 10 ms, the lowering applied.
    juce::AudioBuffer<float> fondus (const Extraits& extraits, double frequence, double abaissementDb)
    {
        auto audio = extraits.audio();
        // Half a piece at most, so that the two fades never overlap; at 48 kHz a fade is 480
        // samples.
        const int taille = extraits.tailleExtrait(), fondu = std::min (taille / 2, (int) (0.01 * frequence));

        for (int debut = 0; debut + taille <= audio.getNumSamples(); debut += taille)
            for (int c = 0; c < audio.getNumChannels(); ++c)
            {
                audio.applyGainRamp (c, debut, fondu, 0.0f, 1.0f);
                audio.applyGainRamp (c, debut + taille - fondu, fondu, 1.0f, 0.0f);
            }

        // A positive value counts as 0 dB: the excerpts are never raised.
        audio.applyGain (juce::Decibels::decibelsToGain ((float) std::min (abaissementDb, 0.0), -1000.0f));
        return audio;
    }
}

float plafondSurExtraits (const Extraits& extraits, double frequence, ostral::Reglages reglages, double abaissementDb,
                          int bits, bool flottant, const std::vector<Codec>& codecs, int travaux, double plafond,
                          float plancher, double marge, int essais)
{
    if (extraits.vides())
        return reglages.plafond;

    const auto entree = fondus (extraits, frequence, abaissementDb);
    juce::AudioBuffer<float> sortie;

    for (int n = 0; n < essais; ++n)
    {
        rendre (entree, frequence, reglages, sortie);
        // Only the number is kept, since the measures are a temporary that PireCodec's pointer
        // would outlive. Without codecs it is minus infinity and the loop stops here.
        const double exces = pireCodec (mesurerCodecs (sortie, frequence, bits, flottant, codecs, travaux), plafond).exces;
        if (exces <= 0.0 || reglages.plafond <= plancher)
            break;
        // With a limit of -1.0 and a decode at -0.4, the excess is 0.6: a margin of 0.1 takes the
        // engine's ceiling from -1.0 to -1.7, or to `plancher` if that is higher.
        reglages.plafond = std::max (plancher, reglages.plafond - (float) (exces + marge));
    }

    return reglages.plafond;
}

} // namespace rendu
