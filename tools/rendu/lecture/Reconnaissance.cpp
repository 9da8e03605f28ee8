#include "Reconnaissance.h"

#include "LectureFlac.h"
#include "LecturePcm.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace rendu
{

namespace
{
    using belvane::texte::tr;
    using belvane::texte::trf;
    using belvane::texte::u8;

    // Chunk headers read at a place in the stream; nothing is believed past its end.
    class Octets
    {
    public:
        explicit Octets (juce::InputStream& f) : taille (std::max<int64_t> (0, f.getTotalLength())), flux (f) {}

        const int64_t taille;

        // n ≤ 64 bytes at `ou`, or nothing if the file ends first.
        std::optional<std::array<unsigned char, 64>> lire (int64_t ou, int n)
        {
            std::array<unsigned char, 64> o {};

            if (ou < 0 || ou + n > taille || ! flux.setPosition (ou) || flux.read (o.data(), n) != n)
                return std::nullopt;
            return o;
        }

        // The start of a chunk's content of n bytes, for a tag: its first `garde` bytes at most,
        // and nothing when the chunk goes past the file's end.
        std::optional<juce::MemoryBlock> contenu (int64_t ou, uint64_t n, uint64_t garde)
        {
            juce::MemoryBlock m;

            if (ou < 0 || n > (uint64_t) taille || ou + (int64_t) n > taille || ! flux.setPosition (ou))
                return std::nullopt;
            n = std::min (n, garde);
            m.setSize ((size_t) n);
            if (flux.read (m.getData(), (int) n) != (int) n)
                return std::nullopt;
            return m;
        }

    private:
        juce::InputStream& flux;
    };

    uint32_t le32 (const unsigned char* o) { return (uint32_t) o[0] | (uint32_t) o[1] << 8 | (uint32_t) o[2] << 16 | (uint32_t) o[3] << 24; }
    uint16_t le16 (const unsigned char* o) { return (uint16_t) (o[0] | o[1] << 8); }
    uint64_t le64 (const unsigned char* o) { return (uint64_t) le32 (o) | (uint64_t) le32 (o + 4) << 32; }
    uint32_t be32 (const unsigned char* o) { return (uint32_t) o[0] << 24 | (uint32_t) o[1] << 16 | (uint32_t) o[2] << 8 | (uint32_t) o[3]; }
    uint16_t be16 (const unsigned char* o) { return (uint16_t) (o[0] << 8 | o[1]); }
    bool est (const unsigned char* o, const char* nom) { return std::memcmp (o, nom, 4) == 0; }

    juce::String quatre (const unsigned char* o)
    {
        juce::String s;
        for (int k = 0; k < 4; ++k)
            s << (o[k] >= 32 && o[k] < 127 ? juce::String::charToString ((juce::juce_wchar) o[k]) : juce::String ("?"));
        return s.trim();
    }

    // Bytes of data a chunk claims, as far as the file really goes.
    int64_t tenus (const Octets& o, int64_t debut, uint64_t annonce)
    {
        return (int64_t) std::min<uint64_t> (annonce, (uint64_t) std::max<int64_t> (0, o.taille - debut));
    }

    void exigerEntiers (const juce::String& format, int bits)
    {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            throw Illisible { trf ("%1 en entiers de %2 bits : Ostral lit les entiers de 8, 16, 24 ou 32 bits", { format, juce::String (bits) }) };
    }

    void exigerFlottant32 (const juce::String& format, int bits)
    {
        if (bits != 32)
            throw Illisible { trf ("%1 à virgule flottante de %2 bits : Ostral lit la virgule flottante de 32 bits", { format, juce::String (bits) }) };
    }

    // A WAVE "fmt " chunk: the shape into `f`; returns the sample format's code (1: PCM, 3: float,
    // −1: an extensible format of an unknown kind).
    int lireFmt (Octets& o, int64_t contenu, uint32_t taille, FormatPcm& f)
    {
        const auto d = o.lire (contenu, std::min<int> (40, (int) std::min<uint32_t> (taille, 40)));
        if (! d || taille < 16)
            throw Illisible { tr ("WAV au bloc « fmt » tronqué") };

        const auto* v = d->data();
        int format = le16 (v);
        f.canaux = le16 (v + 2);
        f.frequence = le32 (v + 4);
        f.bits = le16 (v + 14);

        // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of its GUID.
        static const unsigned char suffixe[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                   0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        if (format == 0xfffe)
            format = taille >= 40 && std::memcmp (v + 26, suffixe, 14) == 0 ? le16 (v + 24) : -1;
        return format;
    }

    // Enough of a tag's text to keep tailleMax bytes of it, cut at a character's end.
    constexpr uint64_t texteLu = ecriture::Etiquettes::tailleMax + 4;

    // The fields of a «LIST» chunk of type INFO, each read from the file as far as it is kept:
    // id, size, text, on even bytes. A field that goes past the chunk ends the list.
    void lireListeInfo (Octets& o, int64_t debut, uint32_t taille, ecriture::Etiquettes& e)
    {
        const auto type = o.lire (debut, 4);
        if (! type || ! est (type->data(), "INFO"))
            return;

        const int64_t fin = debut + (int64_t) taille;
        for (int64_t ou = debut + 4; ou + 8 <= fin;)
        {
            const auto tete = o.lire (ou, 8);
            if (! tete)
                break;

            const uint32_t n = le32 (tete->data() + 4);
            if ((int64_t) n > fin - ou - 8)
                break;
            if (const auto texte = o.contenu (ou + 8, n, texteLu))
                e.lireInfo (reinterpret_cast<const char*> (tete->data()), texte->getData(), texte->getSize(), n);
            ou += 8 + (int64_t) n + (n & 1);
        }
    }

    // A WAVE "LIST" (of type INFO) or "bext" chunk's tags; one that goes past the file's end has
    // none.
    void lireEtiquettesWav (Octets& o, const unsigned char* tete, int64_t contenu, uint32_t taille, ecriture::Etiquettes& e)
    {
        if (contenu + (int64_t) taille > o.taille)
            return;

        if (est (tete, "LIST"))
            lireListeInfo (o, contenu, taille, e);
        else if (const auto octets = o.contenu (contenu, taille, ecriture::Etiquettes::partieFixeBext + texteLu))
            e.lireBext (octets->getData(), octets->getSize(), taille);
    }

    // RIFF/RF64 WAVE: a "fmt " chunk, then "data"; RF64 gives the data's size in "ds64".
    FormatPcm wav (Octets& o, bool rf64)
    {
        FormatPcm f;
        f.nom = "WAV";
        uint64_t tailleDs64 = 0, annonceOctets = 0;
        bool fmt = false, data = false;
        int format = 0;

        for (int64_t ou = 12;;)
        {
            const auto tete = o.lire (ou, 8);
            if (! tete)
                break;

            const auto* t = tete->data();
            const uint32_t taille = le32 (t + 4);
            const int64_t contenu = ou + 8;

            if (est (t, "ds64") && rf64)
            {
                if (const auto d = o.lire (contenu, 16))
                    tailleDs64 = le64 (d->data() + 8);
            }
            else if (est (t, "fmt "))
            {
                format = lireFmt (o, contenu, taille, f);
                fmt = true;
            }
            else if (est (t, "data") && ! data)
            {
                annonceOctets = rf64 && taille == 0xffffffffu ? tailleDs64 : taille;
                f.debutDonnees = contenu;
                f.octetsDonnees = tenus (o, contenu, annonceOctets);
                data = true;

                // Tags may follow the audio; a file cut short in it has none.
                if ((uint64_t) f.octetsDonnees < annonceOctets || annonceOctets > (uint64_t) o.taille)
                    break;
                ou = contenu + (int64_t) annonceOctets + (int64_t) (annonceOctets & 1);
                continue;
            }
            else if (est (t, "LIST") || est (t, "bext"))
            {
                lireEtiquettesWav (o, t, contenu, taille, f.etiquettes);
            }

            ou = contenu + (int64_t) taille + (taille & 1);
        }

        if (! fmt)
            throw Illisible { tr ("WAV sans bloc « fmt » : format des échantillons inconnu") };

        if (format == 1)
            exigerEntiers ("WAV", f.bits);
        else if (format == 3)
            exigerFlottant32 ("WAV", f.bits);
        else
            throw Illisible { format < 0 ? tr ("WAV extensible d'un format inconnu : Ostral lit le PCM et la virgule flottante")
                                         : trf ("WAV compressé (format 0x%1) : Ostral lit le PCM et la virgule flottante",
                                                { juce::String::toHexString (format).paddedLeft ('0', 4) }) };

        if (! data)
            throw Illisible { tr ("WAV sans données audio (pas de bloc « data »)") };

        f.flottant = format == 3;
        f.huitNonSigne = f.bits == 8;
        const int trame = f.canaux * f.bits / 8;
        f.annonces = trame > 0 ? (int64_t) std::min<uint64_t> (annonceOctets / (uint64_t) trame, INT64_MAX) : 0;
        return f;
    }

    // AIFF-C's compression type: byte order and sample kind, or why it cannot be read.
    void compressionAifc (const unsigned char* c, FormatPcm& f)
    {
        if (est (c, "sowt"))
            f.grandBoutiste = false;
        else if (est (c, "NONE") || est (c, "twos"))
            f.grandBoutiste = true;
        else if (est (c, "fl32") || est (c, "FL32"))
            f.grandBoutiste = f.flottant = true;
        else if (est (c, "fl64") || est (c, "FL64"))
            throw Illisible { tr ("AIFF-C à virgule flottante de 64 bits : Ostral lit la virgule flottante de 32 bits") };
        else
            throw Illisible { trf ("AIFF-C compressé (%1) : Ostral lit l'AIFF non compressé", { quatre (c) }) };
    }

    // The "COMM" chunk's fields: channels, frames, bits, rate, and AIFF-C's compression.
    void lireComm (const unsigned char* v, bool aifc, FormatPcm& f)
    {
        f.canaux = be16 (v);
        f.annonces = be32 (v + 2);
        f.bits = (int16_t) be16 (v + 6);

        // An 80-bit extended float; anything negative, tiny or huge reads as 0 Hz.
        const int exposant = ((v[8] & 0x7f) << 8 | v[9]) - 16383;
        const uint64_t mantisse = (uint64_t) be32 (v + 10) << 32 | be32 (v + 14);
        f.frequence = (v[8] & 0x80) == 0 && exposant >= 0 && exposant < 32
                          ? std::floor (std::ldexp ((double) mantisse, exposant - 63)) : 0.0;

        f.grandBoutiste = true;

        if (aifc)
            compressionAifc (v + 18, f);
    }

    // AIFF and AIFF-C: "COMM" gives the shape and the length in frames, "SSND" the data.
    FormatPcm aiff (Octets& o, bool aifc)
    {
        FormatPcm f;
        f.nom = aifc ? "AIFF-C" : "AIFF";
        bool comm = false, ssnd = false;
        uint64_t octetsSsnd = 0;

        for (int64_t ou = 12;;)
        {
            const auto tete = o.lire (ou, 8);
            if (! tete)
                break;

            const auto* t = tete->data();
            const uint32_t taille = be32 (t + 4);
            const int64_t contenu = ou + 8;

            if (est (t, "COMM"))
            {
                const auto d = o.lire (contenu, aifc ? 22 : 18);
                if (! d || taille < (aifc ? 22u : 18u))
                    throw Illisible { trf ("%1 au bloc « COMM » tronqué", { f.nom }) };

                lireComm (d->data(), aifc, f);
                comm = true;
            }
            else if (est (t, "SSND"))
            {
                const auto d = o.lire (contenu, 8);
                if (d)
                {
                    f.debutDonnees = contenu + 8 + be32 (d->data());
                    octetsSsnd = taille >= 8 + (uint64_t) be32 (d->data()) ? taille - 8 - (uint64_t) be32 (d->data()) : 0;
                    ssnd = true;
                }
            }
            else if (est (t, "NAME") || est (t, "AUTH") || est (t, "ANNO"))
            {
                if (const auto texte = o.contenu (contenu, taille, texteLu))
                    f.etiquettes.lireAiff (reinterpret_cast<const char*> (t), texte->getData(), texte->getSize(), taille);
            }

            ou = contenu + (int64_t) taille + (taille & 1);
        }

        if (! comm)
            throw Illisible { trf ("%1 sans bloc « COMM » : format des échantillons inconnu", { f.nom }) };

        if (f.flottant)
            exigerFlottant32 (f.nom, f.bits);
        else
            exigerEntiers (f.nom, f.bits);

        if (! ssnd)
            throw Illisible { trf ("%1 sans données audio (pas de bloc « SSND »)", { f.nom }) };

        f.octetsDonnees = tenus (o, f.debutDonnees, octetsSsnd);
        return f;
    }

    // An ID3v2 tag that some taggers put before a FLAC stream.
    bool flacApresId3 (Octets& o, const unsigned char* t)
    {
        if (std::memcmp (t, "ID3", 3) != 0)
            return false;

        const int64_t taille = 10 + ((int64_t) (t[6] & 0x7f) << 21 | (t[7] & 0x7f) << 14 | (t[8] & 0x7f) << 7 | (t[9] & 0x7f));
        const auto suite = o.lire (taille, 4);
        return suite && est (suite->data(), "fLaC");
    }

    // The first bytes say what the file is; its name does not.
    std::unique_ptr<LectureAudio> selonLeContenu (std::unique_ptr<juce::InputStream> flux)
    {
        Octets o (*flux);
        const auto tete = o.lire (0, 12);

        if (tete)
        {
            const auto* t = tete->data();
            std::optional<FormatPcm> pcm;

            if ((est (t, "RIFF") || est (t, "RF64") || est (t, "BW64")) && est (t + 8, "WAVE"))
                pcm = wav (o, ! est (t, "RIFF"));
            else if (est (t, "FORM") && (est (t + 8, "AIFF") || est (t + 8, "AIFC")))
                pcm = aiff (o, est (t + 8, "AIFC"));
            else if (est (t, "fLaC") || flacApresId3 (o, t))
            {
                flux->setPosition (0);   // the decoder reads the stream from its start
                return std::make_unique<LectureFlac> (std::move (flux));
            }
            else if (est (t, "OggS"))
                throw Illisible { tr ("fichier Ogg : Ostral lit le WAV, l'AIFF et le FLAC") };

            if (pcm)
                return std::make_unique<LecturePcm> (std::move (flux), *pcm);
        }

        throw Illisible { tr ("fichier illisible ou format non pris en charge (WAV, AIFF, FLAC)") };
    }
}

std::unique_ptr<LectureAudio> ouvrirLecture (std::unique_ptr<juce::InputStream> flux)
{
    if (flux == nullptr)
        throw Illisible { tr ("fichier illisible") };

    return selonLeContenu (std::move (flux));
}

} // namespace rendu
