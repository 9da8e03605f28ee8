#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ecriture
{

// What a recording's tags say, carried from an input to its output: each field as WAV's
// LIST/INFO, FLAC's Vorbis comments and AIFF's text chunks name it (AIFF has chunks for the
// title, the artist and a comment only), and a broadcast WAV's «bext» chunk, which goes to WAV
// outputs alone. Its loudness figures are left behind: they describe the input, not the output.
struct Etiquettes
{
    juce::String titre, artiste, album, date, genre, piste, isrc, commentaire;

    // The «bext» fields, under the keys the framework's WAV writer takes («bwav description»…);
    // empty when the input had none.
    juce::StringPairArray bext;

    bool vides() const;

    // A field's text never fills a whole file: longer is cut, at the end of a character.
    static constexpr size_t tailleMax = 65536;

    // What a file had that did not come whole: its fields cut (as the container names them,
    // «INAM», «TITLE»). Read by the warnings.
    juce::StringArray coupees;

    // The field a container names `id` (an INFO or AIFF chunk id, a Vorbis comment's name in any
    // case) set to `valeur`; names no field carries are ignored. Text is read as UTF-8 where it is
    // valid, else as Latin-1; trailing NULs and spaces are dropped. `octets` may be the start of
    // a longer text of `entiere` bytes (tailleMax and a few more are enough).
    void lireInfo (const char* id, const void* octets, size_t taille, size_t entiere);
    void lireAiff (const char* id, const void* octets, size_t taille, size_t entiere);
    void lireVorbis (const void* octets, size_t taille);   // «NAME=value»

    // The «bext» chunk's content, as read from a file: its fixed part, then the start of a coding
    // history of `entiere` bytes in all.
    static constexpr size_t partieFixeBext = 602;
    void lireBext (const void* octets, size_t taille, size_t entiere);

    // Where the «bext» chunk's time reference, counted in samples, stands at another rate.
    void changerDeFrequence (double de, double vers);

    // The fields as each container writes them: a whole «LIST» chunk of type INFO (empty when
    // there is nothing to write), AIFF's chunks one after another, Vorbis comments.
    juce::MemoryBlock listeInfo() const;
    juce::MemoryBlock blocsAiff() const;

    // AIFF's text chunks stay under what common readers take (libsndfile refuses 8 190 bytes):
    // a longer field is cut there, at the end of a character. The AIFF names of those cut.
    static constexpr size_t tailleMaxAiff = 8000;
    juce::StringArray coupeesEnAiff() const;
    std::vector<std::string> commentairesVorbis() const;

    // The fields an output carries, by its container's names: INFO ids and «bext» (WAV), Vorbis
    // comment names (FLAC), AIFF chunk ids.
    enum class Nommage { info, vorbis, aiff };
    juce::StringArray ecrites (Nommage nommage) const;
};

} // namespace ecriture
