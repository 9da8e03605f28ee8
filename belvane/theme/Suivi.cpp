/*
 * Registers with the desktop for the object's lifetime and compares each notification or poll with
 * the stored state, so that repeats go no further.
 */
#include "Suivi.h"

namespace belvane::theme
{

Suivi::Suivi (std::function<void (bool)> r)
    : rappel (std::move (r)), sombre (juce::Desktop::getInstance().isDarkModeActive())
{
    juce::Desktop::getInstance().addDarkModeSettingListener (this);
}

Suivi::~Suivi()
{
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
}

void Suivi::darkModeSettingChanged()
{
    const bool maintenant = juce::Desktop::getInstance().isDarkModeActive();

    if (maintenant == sombre)
        return;

    // Stored before the callback, so a verifier() made from inside it does not call back again for
    // the same change.
    sombre = maintenant;

    if (rappel)
        rappel (sombre);
}

} // namespace belvane::theme
