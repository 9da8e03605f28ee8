/*
 * Carries file names between raw bytes and the framework's strings without loss: a byte outside
 * valid UTF-8 becomes a code point built on echappe, and is turned back on the way out.
 * depuisOctets makes these code points, enOctets undoes them for system calls, and FluxEnOctets
 * undoes them in the UTF-8 passing through a stream. That filter holds up to two bytes between
 * writes, so its flush and its destructor must let them go. enJson stands apart and repairs one
 * escape in the framework's JSON.
 */
#include "Octets.h"

#include <ostream>

namespace belvane::texte
{

namespace
{
    constexpr juce::juce_wchar echappe = 0xdc00;   // U+DC80 … U+DCFF: bytes 0x80 … 0xff

    // The length of the valid UTF-8 sequence at o (at most `reste` bytes there) and its code
    // point; 0 when none starts there (overlong forms, surrogates and code points past U+10FFFF
    // are none).
    int sequence (const unsigned char* o, size_t reste, juce::juce_wchar& code)
    {
        const unsigned char c = o[0];
        const int n = c < 0x80 ? 1 : c >= 0xc2 && c < 0xe0 ? 2 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xf0 && c < 0xf5 ? 4 : 0;

        if (n == 0 || (size_t) n > reste)
            return 0;

        code = n == 1 ? c : (juce::juce_wchar) (c & (0x7f >> n));
        for (int k = 1; k < n; ++k)
        {
            if ((o[k] & 0xc0) != 0x80)
                return 0;
            code = (code << 6) | (o[k] & 0x3f);
        }

        // The smallest code point each length may carry, indexed by length: E0 80 80 decodes to 0,
        // below 0x800, and is refused. Refusing surrogates too means that the bytes ED B3 A9 in a
        // name are escaped one by one, and so return as three bytes, not one.
        const juce::juce_wchar plusPetit[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < plusPetit[n] || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
            return 0;
        return n;
    }
}

juce::String depuisOctets (const char* octets)
{
    const auto* o = reinterpret_cast<const unsigned char*> (octets);
    const size_t n = std::strlen (octets);
    std::vector<juce::juce_wchar> codes;
    codes.reserve (n + 1);

    for (size_t i = 0; i < n;)
    {
        juce::juce_wchar code = 0;
        const int longueur = sequence (o + i, n - i, code);
        // A refused byte moves the reading on by one, so that valid text right after it is still
        // found: E9 before a space becomes U+DCE9, then the space.
        codes.push_back (longueur > 0 ? code : echappe + o[i]);
        i += (size_t) std::max (1, longueur);
    }

    codes.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (codes.data()));
}

std::string enOctets (const juce::String& texte)
{
    std::string octets;
    octets.reserve ((size_t) texte.getNumBytesAsUTF8());

    for (auto p = texte.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c >= echappe + 0x80 && c <= echappe + 0xff)
        {
            octets += (char) (c - echappe);
            continue;
        }

        char utf8[8] = {};
        juce::CharPointer_UTF8 ecrit (utf8);
        ecrit.write (c);
        octets += utf8;
    }

    return octets;
}

juce::String lisible (const juce::String& texte)
{
    juce::String vu;
    for (auto p = texte.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        vu += juce::String::charToString (c >= echappe + 0x80 && c <= echappe + 0xff ? (juce::juce_wchar) 0xfffd : c);
    }
    return vu;
}

// Installs itself as the stream's buffer and keeps the previous one in suite; both stream and
// buffer must outlive this object, since the destructor uses them.
FluxEnOctets::FluxEnOctets (std::ostream& f)
    : flux (f), suite (f.rdbuf (this))
{
}

FluxEnOctets::~FluxEnOctets()
{
    lacher();
    flux.rdbuf (suite);
}

void FluxEnOctets::lacher()
{
    if (tenus > 0)
        suite->sputn (reinterpret_cast<const char*> (debut), tenus);
    tenus = 0;
}

// U+DC80 … U+DCFF in UTF-8: ED B2 80 … ED B3 BF.
void FluxEnOctets::passer (unsigned char octet)
{
    if (tenus == 0 && octet == 0xed)
    {
        debut[tenus++] = octet;
        return;
    }

    if (tenus == 1 && (octet == 0xb2 || octet == 0xb3))
    {
        debut[tenus++] = octet;
        return;
    }

    if (tenus == 2 && (octet & 0xc0) == 0x80)
    {
        // ED B3 A9 gives 0xd000 | 0xcc0 | 0x29 = 0xdce9, hence the byte E9.
        const int code = 0xd000 | (debut[1] & 0x3f) << 6 | (octet & 0x3f);
        tenus = 0;
        if (code >= (int) echappe + 0x80)
        {
            suite->sputc ((char) (code - (int) echappe));
            return;
        }

        const char trois[3] = { (char) 0xed, (char) debut[1], (char) octet };
        suite->sputn (trois, 3);
        return;
    }

    // Not such a code point: what was held goes out as it was, and this byte starts afresh.
    if (tenus > 0)
    {
        // lacher empties the hold first, so the second call cannot come back here. In ED ED B3 A9
        // the first ED goes out and the second begins a new sequence.
        lacher();
        passer (octet);
        return;
    }

    suite->sputc ((char) octet);
}

FluxEnOctets::int_type FluxEnOctets::overflow (int_type c)
{
    if (! traits_type::eq_int_type (c, traits_type::eof()))
        passer ((unsigned char) traits_type::to_char_type (c));
    return traits_type::not_eof (c);
}

std::streamsize FluxEnOctets::xsputn (const char* octets, std::streamsize n)
{
    for (std::streamsize k = 0; k < n; ++k)
        passer ((unsigned char) octets[k]);
    return n;
}

int FluxEnOctets::sync()
{
    lacher();
    return suite->pubsync();
}

juce::String enJson (const juce::var& valeur)
{
    // The framework's output is ASCII, and each of its backslashes starts an escape: read in
    // pairs.
    const auto brut = juce::JSON::toString (valeur, true).toStdString();
    std::string json;
    json.reserve (brut.size() + 16);

    for (size_t i = 0; i < brut.size(); ++i)
    {
        if (brut[i] != '\\' || i + 1 == brut.size())
        {
            json += brut[i];
            continue;
        }

        // Taking the pair whole keeps an escaped backslash followed by the letter a intact; a
        // plain search for «\a» would turn it into BEL.
        ++i;
        json += brut[i] == 'a' ? std::string ("\\u0007") : std::string ("\\") + brut[i];
    }

    return juce::String (json);
}

} // namespace belvane::texte
