/*
 * Sets one parameter, found by id, inside a begin/end gesture pair; the two public functions share
 * one helper and differ only in how they turn the value into a normalised one.
 */
#include "Gestes.h"

namespace belvane
{

namespace
{
    bool geste (juce::AudioProcessorValueTreeState& arbre, const juce::String& id,
                const std::function<float (juce::RangedAudioParameter&)>& normalise)
    {
        auto* p = arbre.getParameter (id);

        if (p == nullptr)
            return false;

        p->beginChangeGesture();
        p->setValueNotifyingHost (normalise (*p));
        p->endChangeGesture();
        return true;
    }
}

bool poserGeste (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, float valeur)
{
    return geste (arbre, id, [valeur] (juce::RangedAudioParameter& p)
    {
        const auto& plage = p.getNormalisableRange();
        // Clamped in the parameter's own unit before conversion: with a range of 0 to 10, 12
        // becomes 10 and is sent as 1.0.
        return p.convertTo0to1 (juce::jlimit (plage.start, plage.end, valeur));
    });
}

bool poserGesteNormalise (juce::AudioProcessorValueTreeState& arbre, const juce::String& id, float valeur)
{
    return geste (arbre, id, [valeur] (juce::RangedAudioParameter&) { return juce::jlimit (0.0f, 1.0f, valeur); });
}

} // namespace belvane
