#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// French text as the user reads it: UTF-8 literals, and numbers with a decimal comma and the
// true minus sign (U+2212). Any thread; the C locale is never touched.
namespace belvane::texte
{
    // A UTF-8 literal as a string.
    juce::String u8 (const char* texte);

    // |v| with `decimales` decimals as printf's %.*f rounds it, or with 0, as a stream prints a
    // double (six significant digits); then a decimal comma: «2,3», «10». Infinity reads «∞»,
    // and what is not a number «—».
    juce::String virgule (double v, int decimales);

    // "+" above 0, "−" below, nothing at 0, then virgule: «−3,2», «+0,4», «0,0».
    juce::String signe (double v, int decimales);

    // The same, but no sign on a figure that reads as zero: «0,0» for −0,04.
    juce::String signeSiNonNul (double v, int decimales);

    // "−" below zero on a figure that does not read as zero, no "+": «−1,25», «0,00»; the
    // infinities as «−∞» and «+inf».
    juce::String nombre (double v, int decimales);

    // `decimales`, or as many more (up to 6) as it takes for v's figure to lie on the same side
    // of `limite` as v itself: a true peak of −0,997 against a ceiling of −1 reads «−0,997»,
    // not «−1,00», beside a verdict that says it is above.
    int decimalesFaceA (double v, double limite, int decimales);

    // A rate as the language writes it: «44 100 Hz» (a narrow space between thousands) in
    // French, «44100 Hz» in English, as audio writes rates.
    juce::String hertz (double frequence);

    // A time in a file as the reports write it: «1:12,5» (in English «1:12.5»).
    juce::String minutes (double secondes);

    // A message with its numbers as programs read them, whatever the language: a decimal point
    // for a comma between digits, the ASCII minus for U+2212, no narrow space between
    // thousands. What the JSON reports carry («Input +5.3 dB → -10.0 LUFS»); the messages
    // write lists with «, », never a comma between two digits.
    juce::String pourProgrammes (const juce::String& message);

    // The finite number that a whole text spells, or nothing: spaces around, one sign ("+", "-"
    // or "−"), digits with at most one decimal point or comma, an exponent. "5-3", "..5",
    // "6.5.5", "--1", "0x10", "inf", "abc" and "" spell none.
    std::optional<double> lireNombre (const juce::String& texte);
}
