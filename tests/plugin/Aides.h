#pragma once

#include "PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>

// A play head whose transport the test moves by hand.
class TeteDeLecture final : public juce::AudioPlayHead
{
public:
    bool enLecture = false;
    bool positionDisponible = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! positionDisponible)
            return {};

        PositionInfo info;
        info.setIsPlaying (enLecture);
        return info;
    }
};

// Sets a parameter by id in its own unit, as a host gesture would.
inline void poserParametre (OstralProcessor& p, const juce::String& id, float valeur)
{
    auto* param = p.parametres().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (valeur));
}

inline float lireParametre (const OstralProcessor& p, const juce::String& id)
{
    return p.parametres().getRawParameterValue (id)->load();
}

// A sine of the given peak and frequency in every channel, with a short fade-in so that the
// start itself makes no inter-sample peak.
inline void remplirSinus (juce::AudioBuffer<float>& b, double frequence, double taux, float crete,
                          int64_t depart = 0)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const double t = (double) (depart + k);
            const double fondu = std::min (1.0, t / 256.0);
            b.setSample (c, k, (float) (crete * fondu * std::sin (juce::MathConstants<double>::twoPi * frequence * t / taux)));
        }
}

// Turns the message loop (where "regler" is obeyed and the link's losses are seen) until
// `condition` holds or time is up.
inline bool attendre (const std::function<bool()>& condition, double secondes = 6.0)
{
    using Horloge = std::chrono::steady_clock;
    const auto fin = Horloge::now() + std::chrono::milliseconds ((int) (secondes * 1000));
    while (Horloge::now() < fin)
    {
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return condition();
}
