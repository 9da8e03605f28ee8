#include "Nombres.h"

#include <cmath>

namespace belvane::texte
{

namespace
{
    const char* const moins = "\xe2\x88\x92";

    bool litZero (const juce::String& figure) { return ! figure.containsAnyOf ("123456789"); }
}

juce::String u8 (const char* texte)
{
    return juce::String (juce::CharPointer_UTF8 (texte));
}

juce::String virgule (double v, int decimales)
{
    // The framework prints through a standard stream: fixed with decimals, general without.
    return juce::String (std::abs (v), decimales).replaceCharacter ('.', ',');
}

juce::String signe (double v, int decimales)
{
    return (v > 0.0 ? juce::String ("+") : v < 0.0 ? u8 (moins) : juce::String()) + virgule (v, decimales);
}

juce::String signeSiNonNul (double v, int decimales)
{
    const auto figure = virgule (v, decimales);
    return litZero (figure) ? figure : signe (v, decimales);
}

juce::String nombre (double v, int decimales)
{
    if (std::isinf (v))
        return v < 0 ? u8 ("\xe2\x88\x92\xe2\x88\x9e") : juce::String ("+inf");

    const auto figure = virgule (v, decimales);
    return v < 0 && ! litZero (figure) ? u8 (moins) + figure : figure;
}

} // namespace belvane::texte
