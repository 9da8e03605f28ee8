/*
 * Moves tags between the raw bytes of audio containers and one set of text fields. The table
 * champs ties each field to its name in INFO, Vorbis and AIFF, and both directions walk it: the
 * readers decode bytes with texte() and store them through poser(), the writers emit the non-empty
 * fields in table order. The «bext» data takes a separate path, from fixed byte offsets into a
 * list of keyed strings, where its time reference can be rescaled for a new sample rate.
 */
#include "Etiquettes.h"

#include <cstring>

namespace ecriture
{

namespace
{
    // Each field under its names; `ecrit` false for a name only read, as other taggers write it.
    struct Champ
    {
        juce::String Etiquettes::* membre;
        const char* info;
        const char* vorbis;
        const char* aiff;
        bool ecrit = true;
    };

    // A null name means the container has no such field. The read-only rows come last and point at
    // a field that already has a written row, so a track number read from IPRT goes out as ITRK,
    // once.
    const Champ champs[] = {
        { &Etiquettes::titre, "INAM", "TITLE", "NAME" },
        { &Etiquettes::artiste, "IART", "ARTIST", "AUTH" },
        { &Etiquettes::album, "IPRD", "ALBUM", nullptr },
        { &Etiquettes::date, "ICRD", "DATE", nullptr },
        { &Etiquettes::genre, "IGNR", "GENRE", nullptr },
        { &Etiquettes::piste, "ITRK", "TRACKNUMBER", nullptr },
        { &Etiquettes::isrc, "ISRC", "ISRC", nullptr },
        { &Etiquettes::commentaire, "ICMT", "COMMENT", "ANNO" },
        { &Etiquettes::piste, "IPRT", nullptr, nullptr, false },
        { &Etiquettes::commentaire, nullptr, "DESCRIPTION", nullptr, false },
    };

    // A field's text holds no NUL, and never fills a whole file: longer is cut.
    constexpr size_t tailleMax = 65536;

    juce::String texte (const void* octets, size_t taille)
    {
        const auto* o = static_cast<const char*> (octets);
        taille = std::min (taille, tailleMax);
        // Fixed-width fields are padded with NULs, so the text stops at the first one; without a
        // NUL the whole size is kept.
        taille = (size_t) (std::find (o, o + taille, '\0') - o);

        if (juce::CharPointer_UTF8::isValidString (o, (int) taille))
            return juce::String::fromUTF8 (o, (int) taille).trimEnd();

        // Latin-1 codes equal the first 256 Unicode code points, so each byte converts directly:
        // 0xE9 becomes é. The cast to unsigned char keeps bytes above 127 from turning negative.
        juce::String latin;
        for (size_t k = 0; k < taille; ++k)
            latin += (juce::juce_wchar) (unsigned char) o[k];
        return latin.trimEnd();
    }

    // `nom` selects the column of the table to compare, so one loop serves the three containers. A
    // field already filled is left alone: with both COMMENT and DESCRIPTION present, the first
    // non-empty one in the file wins.
    void poser (Etiquettes& e, const char* const Champ::* nom, const juce::String& id, const juce::String& valeur)
    {
        for (const auto& c : champs)
            if (c.*nom != nullptr && id.equalsIgnoreCase (c.*nom) && (e.*c.membre).isEmpty())
                e.*c.membre = valeur;
    }

    void ajouterBloc (juce::MemoryOutputStream& o, const char* id, const juce::String& valeur, bool petitBoutiste)
    {
        const auto octets = valeur.toStdString();
        // The size counts the closing NUL but not the padding byte. In INFO, "abc" gives size 4
        // and no padding; "abcd" gives size 5, then the NUL and one padding byte.
        const auto taille = (uint32_t) octets.size() + (petitBoutiste ? 1 : 0);   // INFO text ends with a NUL
        o.write (id, 4);
        if (petitBoutiste)
            o.writeInt ((int) taille);
        else
            o.writeIntBigEndian ((int) taille);
        o.write (octets.data(), octets.size());
        if (petitBoutiste)
            o.writeByte (0);
        if (taille & 1)
            o.writeByte (0);   // chunks start on even bytes
    }

    // The «bext» chunk's layout (EBU Tech 3285): fixed text fields, the time reference, then
    // the coding history from byte 602.
    struct ChampBext
    {
        const char* cle;
        size_t debut, taille;
    };

    const ChampBext champsBext[] = {
        { "bwav description", 0, 256 },
        { "bwav originator", 256, 32 },
        { "bwav originator ref", 288, 32 },
        { "bwav origination date", 320, 10 },
        { "bwav origination time", 330, 8 },
    };

    constexpr size_t debutReference = 338, debutHistorique = 602;
    constexpr const char* cleReference = "bwav time reference";
    constexpr const char* cleHistorique = "bwav coding history";
}

bool Etiquettes::vides() const
{
    for (const auto& c : champs)
        if ((this->*c.membre).isNotEmpty())
            return false;
    // A «bext» chunk alone is enough to make the tags non-empty.
    return bext.size() == 0;
}

void Etiquettes::lireInfo (const char* id, const void* octets, size_t taille)
{
    poser (*this, &Champ::info, juce::String (id, 4), texte (octets, taille));
}

void Etiquettes::lireAiff (const char* id, const void* octets, size_t taille)
{
    poser (*this, &Champ::aiff, juce::String (id, 4), texte (octets, taille));
}

void Etiquettes::lireVorbis (const void* octets, size_t taille)
{
    const auto t = texte (octets, taille);
    // The split is at the first equals sign, so "COMMENT=a=b" gives the value "a=b". A comment
    // without one is ignored.
    if (t.containsChar ('='))
        poser (*this, &Champ::vorbis, t.upToFirstOccurrenceOf ("=", false, false), t.fromFirstOccurrenceOf ("=", false, false));
}

void Etiquettes::lireBext (const void* octets, size_t taille)
{
    const auto* o = static_cast<const unsigned char*> (octets);
    // A chunk too short for the fixed part is ignored before anything is cleared, so earlier
    // values survive and the fixed offsets below stay within the data.
    if (taille < debutHistorique)
        return;

    bext.clear();
    for (const auto& c : champsBext)
        if (const auto v = texte (o + c.debut, c.taille); v.isNotEmpty())
            bext.set (c.cle, v);

    // The reference is 8 bytes, least significant first, so it is rebuilt from the last byte down:
    // 80 BB followed by six zeros gives 0xBB80, or 48000 samples. It is stored even when zero.
    uint64_t reference = 0;
    for (int k = 7; k >= 0; --k)
        reference = reference << 8 | o[debutReference + (size_t) k];
    bext.set (cleReference, juce::String ((juce::int64) reference));

    if (const auto h = texte (o + debutHistorique, taille - debutHistorique); h.isNotEmpty())
        bext.set (cleHistorique, h);
}

void Etiquettes::changerDeFrequence (double de, double vers)
{
    // The same instant is kept: 96000 samples at 48000 Hz become 88200 at 44100 Hz, rounded to the
    // nearest sample.
    if (bext.containsKey (cleReference) && de > 0.0)
        bext.set (cleReference, juce::String ((juce::int64) std::llround ((double) bext[cleReference].getLargeIntValue() * vers / de)));
}

juce::MemoryBlock Etiquettes::listeInfo() const
{
    juce::MemoryOutputStream champsInfo;
    for (const auto& c : champs)
        if (c.ecrit && c.info != nullptr && (this->*c.membre).isNotEmpty())
            ajouterBloc (champsInfo, c.info, this->*c.membre, true);

    juce::MemoryOutputStream liste;
    if (champsInfo.getDataSize() > 0)
    {
        liste.write ("LIST", 4);
        // The LIST size covers the word INFO as well, hence the 4. A lone title "abc" makes a
        // 12-byte chunk, so the size is 16. Each inner chunk is padded to an even length, so the
        // list needs no padding of its own.
        liste.writeInt ((int) champsInfo.getDataSize() + 4);
        liste.write ("INFO", 4);
        liste << champsInfo.getMemoryBlock();
    }
    return liste.getMemoryBlock();
}

juce::MemoryBlock Etiquettes::blocsAiff() const
{
    juce::MemoryOutputStream o;
    for (const auto& c : champs)
        if (c.ecrit && c.aiff != nullptr && (this->*c.membre).isNotEmpty())
            ajouterBloc (o, c.aiff, this->*c.membre, false);
    return o.getMemoryBlock();
}

std::vector<std::string> Etiquettes::commentairesVorbis() const
{
    std::vector<std::string> commentaires;
    for (const auto& c : champs)
        if (c.ecrit && c.vorbis != nullptr && (this->*c.membre).isNotEmpty())
            commentaires.push_back (std::string (c.vorbis) + "=" + (this->*c.membre).toStdString());
    return commentaires;
}

} // namespace ecriture
