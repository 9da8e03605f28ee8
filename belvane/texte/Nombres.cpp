/*
 * Turns numbers into text for people in the current language, turns such text back into the form
 * programs read, and parses numbers typed by a user. The signed forms put their sign in front of
 * what virgule returns, which formats the absolute value. The language is asked through enFrancais
 * at the time of the call, so two threads may write the same value differently. lireNombre depends
 * on no language: it takes a comma or a point, and either minus.
 */
#include "Nombres.h"

#include "Langue.h"

#include <charconv>
#include <cmath>
#include <string>

namespace belvane::texte
{

namespace
{
    const char* const moins = "\xe2\x88\x92";

    // French text takes the true minus sign and a decimal comma; English the ASCII ones.
    juce::String signeMoins() { return enFrancais() ? u8 (moins) : juce::String ("-"); }

    // Tests the rounded figure, not the number. «∞» and «—» hold no digit from 1 to 9 either and
    // so pass as zero, which is why callers deal with infinities separately.
    bool litZero (const juce::String& figure) { return ! figure.containsAnyOf ("123456789"); }
}

juce::String u8 (const char* texte)
{
    return juce::String (juce::CharPointer_UTF8 (texte));
}

juce::String virgule (double v, int decimales)
{
    if (std::isinf (v))
        return u8 ("\xe2\x88\x9e");
    if (std::isnan (v))
        return u8 ("\xe2\x80\x94");

    // The framework prints through a standard stream: fixed with decimals, general without.
    const juce::String figure (std::abs (v), decimales);
    return enFrancais() ? figure.replaceCharacter ('.', ',') : figure;
}

juce::String signe (double v, int decimales)
{
    return (v > 0.0 ? juce::String ("+") : v < 0.0 ? signeMoins() : juce::String()) + virgule (v, decimales);
}

juce::String signeSiNonNul (double v, int decimales)
{
    const auto figure = virgule (v, decimales);
    return litZero (figure) && std::isfinite (v) ? figure : signe (v, decimales);
}

juce::String nombre (double v, int decimales)
{
    if (std::isinf (v))
        return v < 0 ? signeMoins() + u8 ("\xe2\x88\x9e") : juce::String ("+inf");

    const auto figure = virgule (v, decimales);
    return v < 0 && ! litZero (figure) ? signeMoins() + figure : figure;
}

int decimalesFaceA (double v, double limite, int decimales)
{
    if (! std::isfinite (v) || ! std::isfinite (limite))
        return decimales;

    // With v = -0.997, limite = -1 and two decimals, the figure reads back as -1.00, which is not
    // above the limit while v is; three decimals give -0.997 and the loop stops there.
    for (int d = decimales; d < 6; ++d)
    {
        // The figure as it will read: the same rounding as the framework's stream.
        const double lu = juce::String (v, d).getDoubleValue();
        if ((lu > limite) == (v > limite))
            return d;
    }
    return 6;
}

juce::String hertz (double frequence)
{
    // French groups the thousands with a narrow space; English, as audio writes rates, not at all.
    auto hz = juce::String ((int) std::lround (frequence));
    if (hz.length() > 3 && enFrancais())
        hz = hz.dropLastCharacters (3) + u8 ("\xe2\x80\xaf") + hz.getLastCharacters (3);
    return hz + " Hz";
}

juce::String minutes (double secondes)
{
    // Rounding to tenths comes before the split: 59.96 s becomes 600 tenths, hence «1:00,0», where
    // splitting first would leave sixty seconds in minute 0.
    const double dixiemes = std::round (secondes * 10.0);
    const int64_t m = (int64_t) (dixiemes / 600.0);
    const double s = (dixiemes - 600.0 * (double) m) / 10.0;
    return juce::String (m) + ":" + (s < 10.0 ? "0" : "") + nombre (s, 1);
}

juce::String pourProgrammes (const juce::String& message)
{
    const auto chiffre = [&message] (int i) { return i >= 0 && i < message.length() && juce::CharacterFunctions::isDigit (message[i]); };
    juce::String t;

    for (int i = 0; i < message.length(); ++i)
    {
        const auto c = message[i];
        const bool entreChiffres = chiffre (i - 1) && chiffre (i + 1);

        if (c == 0x2212)
            t << "-";
        else if (c == ',' && entreChiffres)
            t << ".";
        else if (c != 0x202f || ! entreChiffres)
            t << juce::String::charToString (c);
    }
    return t;
}

std::optional<double> lireNombre (const juce::String& texte)
{
    std::string t = texte.trim().replace (u8 (moins), "-").replaceCharacter (',', '.').toStdString();
    size_t i = 0;

    const auto chiffres = [&t, &i]
    {
        const size_t debut = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - debut;
    };

    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;

    const size_t debutMantisse = i;
    size_t n = chiffres();

    if (i < t.size() && t[i] == '.')
    {
        ++i;
        n += chiffres();
    }

    // Digits on both sides of the point are counted together: «5.» and «.5» pass, a lone point
    // does not.
    if (n == 0)
        return std::nullopt;

    if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
    {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (chiffres() == 0)
            return std::nullopt;
    }

    // Text left over refuses the whole: «1,234.5» has become 1.234.5 and stops at the second
    // point.
    if (i != t.size())
        return std::nullopt;

    // from_chars reads the C way whatever the locale, but takes no "+".
    double v = 0.0;
    // Reading starts after the sign, which the return puts back; 1e999 is out of range and yields
    // nothing.
    const auto [fin, erreur] = std::from_chars (t.data() + debutMantisse, t.data() + t.size(), v);

    if (erreur != std::errc() || fin != t.data() + t.size() || ! std::isfinite (v))
        return std::nullopt;

    return debutMantisse > 0 && t[0] == '-' ? -v : v;
}

} // namespace belvane::texte
