/*
 * Gathers the tags found in WAV, FLAC and AIFF files into one set of fields, and turns that set
 * back into the chunks or strings each container stores. One table pairs a field with its names:
 * readers clean the raw bytes with texte and find the field through poser, while writers walk the
 * same rows and skip those meant for reading alone. The first non-empty text read for a field
 * wins, so the order of the reading calls decides between duplicates. The «bext» chunk bypasses
 * that table and is read at fixed offsets.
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
        // A pointer to member, so that one row serves both to fill and to read a field. A null
        // name in a row means that container has no such name: nothing matches it and nothing is
        // written under it.
        juce::String Etiquettes::* membre;
        const char* info;
        const char* vorbis;
        const char* aiff;
        bool ecrit = true;
    };

    // The last two rows are second names for piste and commentaire; writing them as well would put
    // the same text into a file twice.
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

    // Where a text of n bytes of UTF-8 may be cut at `limite` bytes at most: never inside a
    // character.
    size_t coupeUtf8 (const char* o, size_t n, size_t limite)
    {
        if (n <= limite)
            return n;

        // Here limite < n, so o[fin] can be read. With "abcé…" and a limit of 4, o[4] is the
        // second byte of é, fin steps back to 3, and the whole é is left out.
        size_t fin = limite;
        while (fin > 0 && (static_cast<unsigned char> (o[fin]) & 0xc0) == 0x80)
            --fin;   // o[fin] continues a character: cut before the character it belongs to
        return fin;
    }

    // A field's text: up to its first NUL, at most tailleMax bytes of it (`coupe` says when it
    // was longer: `entiere` is its whole size).
    juce::String texte (const void* octets, size_t taille, size_t entiere, bool& coupe)
    {
        const auto* o = static_cast<const char*> (octets);
        const size_t jusquAuNul = (size_t) (std::find (o, o + taille, '\0') - o);
        const bool nulLu = jusquAuNul < taille;
        taille = jusquAuNul;

        // Latin-1 when the start is not UTF-8 (one byte a character: cut anywhere).
        const size_t utf8 = coupeUtf8 (o, taille, Etiquettes::tailleMax);
        // The cut comes before this test: a character split at tailleMax would make valid UTF-8
        // look like Latin-1.
        const bool valide = juce::CharPointer_UTF8::isValidString (o, (int) utf8);
        const size_t garde = valide ? utf8 : std::min (taille, Etiquettes::tailleMax);
        // A NUL among the bytes read ends the text, whatever follows it: with a NUL at byte 10, an
        // entiere of 100000 is no cut. Without one, an entiere beyond the bytes read means the
        // rest was left behind.
        coupe = garde < taille || (! nulLu && entiere > taille);

        if (valide)
            return juce::String::fromUTF8 (o, (int) garde).trimEnd();

        std::string latin;
        latin.reserve (2 * garde);
        for (size_t k = 0; k < garde; ++k)
        {
            const auto c = static_cast<unsigned char> (o[k]);
            if (c < 0x80)
                latin += (char) c;
            else
            {
                // Latin-1 bytes from 0x80 up take two bytes in UTF-8, hence the doubled reserve:
                // 0xe9 becomes 0xc3 0xa9.
                latin += (char) (0xc0 | c >> 6);
                latin += (char) (0x80 | (c & 0x3f));
            }
        }
        return juce::String::fromUTF8 (latin.data(), (int) latin.size()).trimEnd();
    }

    // Whether a field took it.
    bool poser (Etiquettes& e, const char* const Champ::* nom, const juce::String& id, const juce::String& valeur)
    {
        // `nom` picks the column of names to compare. A field already filled is left alone and the
        // result is false, so callers do not report a cut in a text that was dropped.
        bool pose = false;
        for (const auto& c : champs)
            if (c.*nom != nullptr && id.equalsIgnoreCase (c.*nom) && (e.*c.membre).isEmpty())
            {
                e.*c.membre = valeur;
                pose = true;
            }
        return pose;
    }

    void ajouterBloc (juce::MemoryOutputStream& o, const char* id, const juce::String& valeur, bool petitBoutiste)
    {
        const auto octets = valeur.toStdString();
        // The size counts the closing NUL but not the padding byte. As INFO, "ab" has size 3 and
        // takes 12 bytes in all: id 4, size 4, text 2, NUL 1, padding 1.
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

    // Each field starts where the previous one ends, and the last ends at 330 + 8 = 338, where the
    // time reference begins.
    const ChampBext champsBext[] = {
        { "bwav description", 0, 256 },
        { "bwav originator", 256, 32 },
        { "bwav originator ref", 288, 32 },
        { "bwav origination date", 320, 10 },
        { "bwav origination time", 330, 8 },
    };

    constexpr size_t debutReference = 338, debutHistorique = Etiquettes::partieFixeBext;
    constexpr const char* cleReference = "bwav time reference";
    constexpr const char* cleHistorique = "bwav coding history";
}

bool Etiquettes::vides() const
{
    // Rows that are only read share their field with a written one, so testing them too changes
    // nothing.
    for (const auto& c : champs)
        if ((this->*c.membre).isNotEmpty())
            return false;
    return bext.size() == 0;
}

void Etiquettes::lireInfo (const char* id, const void* octets, size_t taille, size_t entiere)
{
    bool coupe = false;
    const juce::String nom (id, 4);
    // texte runs before poser, as its argument, and && comes after both, so `coupe` is already set
    // when it is tested. Exactly four bytes of `id` are taken; it needs no closing NUL.
    if (poser (*this, &Champ::info, nom, texte (octets, taille, entiere, coupe)) && coupe)
        coupees.addIfNotAlreadyThere (nom.trim());
}

void Etiquettes::lireAiff (const char* id, const void* octets, size_t taille, size_t entiere)
{
    bool coupe = false;
    const juce::String nom (id, 4);
    if (poser (*this, &Champ::aiff, nom, texte (octets, taille, entiere, coupe)) && coupe)
        coupees.addIfNotAlreadyThere (nom.trim());
}

void Etiquettes::lireVorbis (const void* octets, size_t taille)
{
    // The name first, whatever the value's length.
    const auto* o = static_cast<const char*> (octets);
    const auto* egal = std::find (o, o + taille, '=');
    if (egal == o + taille)
        return;

    bool coupe = false;
    // The limit on the name is far above the longest one in the table, so a shortened name cannot
    // match by accident.
    const auto nom = juce::String::fromUTF8 (o, (int) std::min<size_t> ((size_t) (egal - o), 256));
    const auto suite = (size_t) (o + taille - (egal + 1));
    if (poser (*this, &Champ::vorbis, nom, texte (egal + 1, suite, suite, coupe)) && coupe)
        coupees.addIfNotAlreadyThere (nom.toUpperCase());
}

void Etiquettes::lireBext (const void* octets, size_t taille, size_t entiere)
{
    const auto* o = static_cast<const unsigned char*> (octets);
    // A chunk shorter than its fixed part is ignored, and any fields read earlier stay.
    if (taille < debutHistorique)
        return;

    bool coupe = false;
    bext.clear();
    for (const auto& c : champsBext)
        if (const auto v = texte (o + c.debut, c.taille, c.taille, coupe); v.isNotEmpty())
            bext.set (c.cle, v);

    uint64_t reference = 0;
    // Eight bytes, least significant first, so the loop starts from the last: 80 bb followed by
    // six zeros gives 0xbb80, or 48000.
    for (int k = 7; k >= 0; --k)
        reference = reference << 8 | o[debutReference + (size_t) k];
    // Set even when it is zero, so once a chunk has been read bext is not empty and vides() is
    // false.
    bext.set (cleReference, juce::String ((juce::int64) reference));

    // `entiere` must be at least `taille`: the subtraction is unsigned and would wrap below 602.
    // The fixed fields are passed with their full size and cannot count as cut, so `coupe` tells
    // of the history alone.
    if (const auto h = texte (o + debutHistorique, taille - debutHistorique, entiere - debutHistorique, coupe); h.isNotEmpty())
        bext.set (cleHistorique, h);
    if (coupe)
        coupees.addIfNotAlreadyThere ("bext");
}

void Etiquettes::changerDeFrequence (double de, double vers)
{
    // The position in time stays the same: 96000 samples at 48000 Hz become 88200 at 44100 Hz.
    // Without a reference, or with a zero rate to divide by, nothing changes.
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
        // The size covers the word INFO and the fields, not the eight bytes of LIST and the size
        // itself. Each field was padded to an even length, so the list needs no padding of its
        // own.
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
        {
            const auto octets = (this->*c.membre).toStdString();
            ajouterBloc (o, c.aiff, juce::String::fromUTF8 (octets.data(), (int) coupeUtf8 (octets.data(), octets.size(), tailleMaxAiff)), false);
        }
    return o.getMemoryBlock();
}

juce::StringArray Etiquettes::coupeesEnAiff() const
{
    juce::StringArray noms;
    // The same rows and limit as blocsAiff, so the names reported are those of the texts it
    // shortens.
    for (const auto& c : champs)
        if (c.ecrit && c.aiff != nullptr && (size_t) (this->*c.membre).getNumBytesAsUTF8() > tailleMaxAiff)
            noms.add (c.aiff);
    return noms;
}

std::vector<std::string> Etiquettes::commentairesVorbis() const
{
    std::vector<std::string> commentaires;
    for (const auto& c : champs)
        if (c.ecrit && c.vorbis != nullptr && (this->*c.membre).isNotEmpty())
            commentaires.push_back (std::string (c.vorbis) + "=" + (this->*c.membre).toStdString());
    return commentaires;
}

juce::StringArray Etiquettes::ecrites (Nommage nommage) const
{
    juce::StringArray noms;
    for (const auto& c : champs)
    {
        // The tests below mirror those of the three writers; a change to what they write must be
        // made here too.
        const char* nom = nommage == Nommage::info ? c.info : nommage == Nommage::vorbis ? c.vorbis : c.aiff;
        if (c.ecrit && nom != nullptr && (this->*c.membre).isNotEmpty())
            noms.add (nom);
    }
    if (nommage == Nommage::info && bext.size() > 0)
        noms.add ("bext");
    return noms;
}

} // namespace ecriture
