#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace belvane::theme
{

// Follows the system's dark mode: calls back only when the state really changed, whether the
// framework's notification or a caller's poll saw it. Message thread only.
class Suivi final : public juce::DarkModeSettingListener
{
public:
    explicit Suivi (std::function<void (bool)> rappel);
    ~Suivi() override;

    void darkModeSettingChanged() override;

    // A poll: the same as a notification.
    void verifier() { darkModeSettingChanged(); }

    bool estSombre() const noexcept { return sombre; }

private:
    std::function<void (bool)> rappel;
    bool sombre;
};

} // namespace belvane::theme
