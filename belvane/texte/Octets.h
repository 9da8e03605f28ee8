#pragma once

#include <juce_core/juce_core.h>

#include <streambuf>
#include <string>

// File names as the system has them: bytes, UTF-8 or not. The tools carry them in the
// framework's strings with every byte that is not part of valid UTF-8 as the code point
// U+DC00 + byte (the lone surrogates that no text holds, as Python's «surrogateescape» does),
// so that a name goes back to the system, to a terminal and into JSON («\udce9») as it came.
// Any thread.
namespace belvane::texte
{
    // Bytes (a command-line argument, what the system gave) as a string.
    juce::String depuisOctets (const char* octets);

    // The string as bytes for the system: a path for its calls.
    std::string enOctets (const juce::String& texte);
    inline std::string enOctets (const juce::File& fichier) { return enOctets (fichier.getFullPathName()); }

    // The string drawn for the eye, in a picture: each such code point as U+FFFD («�»).
    juce::String lisible (const juce::String& texte);

    // While it lives, `flux` writes those code points as the bytes they stand for, and all else
    // as it is: a report names a file as the user typed it. The stream's own buffer is given
    // back at the end.
    class FluxEnOctets final : public std::streambuf
    {
    public:
        explicit FluxEnOctets (std::ostream& flux);
        ~FluxEnOctets() override;
        FluxEnOctets (const FluxEnOctets&) = delete;
        FluxEnOctets& operator= (const FluxEnOctets&) = delete;

    protected:
        int_type overflow (int_type c) override;
        std::streamsize xsputn (const char* octets, std::streamsize n) override;
        int sync() override;

    private:
        std::ostream& flux;
        std::streambuf* suite;
        unsigned char debut[2] = {};   // the start of what may be such a code point
        int tenus = 0;

        void passer (unsigned char octet);
        void lacher();
    };

    // A value as one line of JSON, strings escaped as JSON reads them (the framework's writer
    // leaves BEL as «\a», which no JSON reader takes).
    juce::String enJson (const juce::var& valeur);
}
