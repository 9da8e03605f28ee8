/*
 * Runs the program at OSTRAL_RENDU as a child process on small files in temporary folders, and
 * judges it by its exit code, its messages and the bytes it leaves. Output conflicts are tried in
 * a fresh folder per case, ill-matched options in one shared folder. Another test writes tagged or
 * damaged files, renders them, and reads the results back with a small chunk walker, a libsndfile
 * tool and system calls. The last one measures four synthetic signals and checks the rows of the
 * CSV. Here exit code 2 goes with a refused command line, 1 with damaged input.
 */
#include "Processus.h"
#include "Rendu.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

// What a run writes besides its audio, and the paths around it, as a red team tries them: every
// case a command line on small files the test writes, its status, what it says, and what is left
// on the disk. Nothing the run reads is ever replaced, nor a device or a pipe.
namespace
{
    constexpr double f = 48000.0;

    // A file that is missing or cannot be opened gives an empty block, not an error.
    juce::MemoryBlock octetsDe (const juce::File& fichier)
    {
        juce::MemoryBlock m;
        fichier.loadFileAsData (m);
        return m;
    }

    // lstat looks at the path itself, so a link put in place of the node would show as a link, not
    // as what it points to. A missing path gives 0, which matches neither S_IFCHR nor S_IFIFO.
    mode_t genre (const juce::File& fichier)
    {
        struct stat etat {};
        return ::lstat (fichier.getFullPathName().toRawUTF8(), &etat) == 0 ? etat.st_mode & S_IFMT : 0;
    }

    // The folder of a case: a song, a copy of its bytes to compare with, a pipe and a device
    // node of the test's own (a twin of /dev/null).
    struct Lieu
    {
        DossierTemporaire d;
        juce::MemoryBlock chanson;

        // The song is written first, then read back into chanson, so later comparisons are against
        // the file's bytes and not the samples. Making the device node takes the CAP_MKNOD
        // privilege on Linux, and the device cases rely on it.
        Lieu()
        {
            ecrireWav (d["in.wav"], rendu::sonDeDemo (f, 2.0), f);
            chanson = octetsDe (d["in.wav"]);
            ::mkfifo (d["tube"].getFullPathName().toRawUTF8(), 0600);
            ::mknod (d["nul"].getFullPathName().toRawUTF8(), S_IFCHR | 0666, ::makedev (1, 3));
        }

        // A full path, so that it holds whatever folder the program runs in; the file need not
        // exist yet.
        juce::String operator() (const char* nom) const { return d[nom].getFullPathName(); }
    };

    struct Cas
    {
        const char* nom;
        // A function rather than a list, because the paths exist only once the case has its
        // folder. It may also prepare files there before the run.
        std::function<juce::StringArray (const Lieu&)> arguments;
        int code;
        const char* dit;                                  // part of what it says, or nothing
        std::function<void (const Lieu&)> verifier;       // what is on the disk afterwards
    };

    void entreeIntacte (const Lieu& l)
    {
        EXPECT_EQ (octetsDe (l.d["in.wav"]), l.chanson);
    }

    // exists() is true for a folder as well as a file, so either one left under that name fails
    // the test.
    void rienDe (const Lieu& l, const char* nom)
    {
        EXPECT_FALSE (l.d[nom].exists()) << nom;
    }
}

TEST (SortiesSures, AucuneSortieNeRemplaceCeQuiEstLu)
{
    const Cas cas[] = {
        { "le graphique sur l'entrée", [] (const Lieu& l) { return juce::StringArray { "--graphique", l ("in.wav"), l ("in.wav"), l ("out.wav") }; },
          2, "la sortie écraserait l'entrée", [] (const Lieu& l) { entreeIntacte (l); rienDe (l, "out.wav"); } },
        { "la courbe sur la sortie", [] (const Lieu& l) { return juce::StringArray { "--courbe", l ("out.wav"), l ("in.wav"), l ("out.wav") }; },
          2, "deux sorties iraient au même endroit", [] (const Lieu& l) { entreeIntacte (l); rienDe (l, "out.wav"); } },
        { "la courbe d'une mesure sur le fichier mesuré", [] (const Lieu& l) { return juce::StringArray { "--mesure", "--courbe", l ("in.wav"), l ("in.wav") }; },
          2, "la sortie écraserait l'entrée", entreeIntacte },
        { "la courbe et le graphique au même endroit",
          [] (const Lieu& l) { return juce::StringArray { "--courbe", l ("x"), "--graphique", l ("x"), l ("in.wav"), l ("out.wav") }; },
          2, "deux sorties iraient au même endroit", [] (const Lieu& l) { rienDe (l, "x"); rienDe (l, "out.wav"); } },
        { "la courbe par un autre nom du même dossier",
          [] (const Lieu& l) { return juce::StringArray { "--courbe", l ("in.wav") + "/../in.wav", "--mesure", l ("in.wav") }; },
          2, "la sortie écraserait l'entrée", entreeIntacte },
        { "le graphique vers un périphérique", [] (const Lieu& l) { return juce::StringArray { "--graphique", l ("nul"), l ("in.wav"), l ("out.wav") }; },
          0, nullptr, [] (const Lieu& l) { EXPECT_EQ (genre (l.d["nul"]), (mode_t) S_IFCHR); EXPECT_TRUE (l.d["out.wav"].existsAsFile()); } },
        { "la courbe d'une mesure vers un périphérique", [] (const Lieu& l) { return juce::StringArray { "--mesure", "--courbe", l ("nul"), l ("in.wav") }; },
          0, nullptr, [] (const Lieu& l) { EXPECT_EQ (genre (l.d["nul"]), (mode_t) S_IFCHR); } },
        { "la courbe et l'audio vers le même périphérique",
          [] (const Lieu& l) { return juce::StringArray { "--mesure", "--courbe", l ("nul"), "--graphique", l ("nul"), l ("in.wav") }; },
          0, nullptr, [] (const Lieu& l) { EXPECT_EQ (genre (l.d["nul"]), (mode_t) S_IFCHR); } },
        { "la courbe dans un tube", [] (const Lieu& l) { return juce::StringArray { "--courbe", l ("tube"), l ("in.wav"), l ("out.wav") }; },
          2, "n'est pas un fichier ordinaire", [] (const Lieu& l) { EXPECT_EQ (genre (l.d["tube"]), (mode_t) S_IFIFO); rienDe (l, "out.wav"); } },
        { "le graphique d'une mesure dans un tube", [] (const Lieu& l) { return juce::StringArray { "--mesure", "--graphique", l ("tube"), l ("in.wav") }; },
          2, "n'est pas un fichier ordinaire", [] (const Lieu& l) { EXPECT_EQ (genre (l.d["tube"]), (mode_t) S_IFIFO); } },
        { "un album sur ses propres entrées", [] (const Lieu& l)
          {
              // Album outputs take the input's name plus "-ostral.wav". With the album folder set
              // to the inputs' own folder, in.wav would land on in-ostral.wav, which is the second
              // input, so that file has to exist before the run.
              l.d["in-ostral.wav"].replaceWithData (l.chanson.getData(), l.chanson.getSize());
              return juce::StringArray { "--album", l.d.dossier.getFullPathName(), l ("in.wav"), l ("in-ostral.wav") };
          },
          2, "la sortie écraserait l'entrée", entreeIntacte },
        { "la courbe et le graphique d'un rendu au nom de l'entrée",
          [] (const Lieu& l) { return juce::StringArray { "--courbe", l ("c.csv"), "--graphique", l ("g.png"), l ("in.wav"), l ("in.flac") }; },
          0, nullptr, [] (const Lieu& l)
          {
              // in.wav and in.flac share a stem but are two files, so this run must go through,
              // with all three outputs written and the input unchanged.
              entreeIntacte (l);
              for (const char* nom : { "in.flac", "c.csv", "g.png" })
                  EXPECT_TRUE (l.d[nom].existsAsFile()) << nom;
          } },
        { "la démonstration sur sa propre entrée", [] (const Lieu& l) { return juce::StringArray { "--demo", "1", "--courbe", l ("ostral-demo-entree.wav") }; },
          2, "deux sorties iraient au même endroit", [] (const Lieu& l) { rienDe (l, "ostral-demo-sortie.wav"); } },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // A new folder for each case, so that an out.wav written by one that succeeds cannot fail
        // the next one's check that none is there.
        const Lieu l;
        // Run in the case's folder: the demo writes there.
        juce::StringArray commande { "sh", "-c", "cd \"$0\" && exec \"$@\"", l.d.dossier.getFullPathName(), OSTRAL_RENDU };
        // After the script, sh takes the next word as $0, here the folder, and the rest as "$@",
        // the program and these arguments. The && keeps the program from running elsewhere if cd
        // fails, and exec makes the exit code the program's own.
        commande.addArray (c.arguments (l));
        const auto e = executer (commande);
        EXPECT_EQ (e.code, c.code) << e.sortie;
        if (c.dit != nullptr)
        {
            // The bytes are read as UTF-8, since the expected messages hold accents.
            EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.dit))) << e.sortie;
        }
        c.verifier (l);
    }
}

// An option that would be silently overruled or ignored is a usage error that says so.
TEST (SortiesSures, RienDeDonneNEstIgnore)
{
    // One folder serves all the cases because each must be refused before it writes; rienDe checks
    // this after every run.
    const Lieu l;
    // Plain lists are enough here: the folder already exists when the table is built.
    const struct { juce::StringArray arguments; const char* dit; } cas[] = {
        { { "--input", "3", "--entree", "5", l ("in.wav"), l ("out.wav") }, "--entree est donné deux fois (aussi comme --input)" },
        { { "--courbe", l ("a.csv"), "--courbe", l ("b.csv"), l ("in.wav"), l ("out.wav") }, "--courbe est donné deux fois" },
        { { "--travaux", "2", l ("in.wav"), l ("out.wav") }, "--travaux va avec --album" },
        { { "--mesure", "--travaux", "2", l ("in.wav") }, "--travaux va avec --album ou --codec" },
        { { "--auto", "--frequence", "44100", l ("in.wav") }, "--frequence va avec un rendu : --auto sans SORTIE ne rend rien" },
        { { "--auto", "--bits", "16", l ("in.wav") }, "--bits va avec un rendu" },
        { { "--auto", "--caractere", "80", l ("in.wav"), l ("out.wav") }, "--caractere ne va pas avec --auto" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        auto args = c.arguments;
        args.insert (0, OSTRAL_RENDU);
        const auto e = executer (args);
        EXPECT_EQ (e.code, 2) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (c.dit)) << e.sortie;
        rienDe (l, "out.wav");
    }
}

namespace
{
    // Each byte goes through uint8_t first. Where char is signed, 0xff would otherwise widen to
    // 0xffffffff and overwrite the bytes beside it.
    uint32_t le32 (const char* o) { return (uint32_t) (uint8_t) o[0] | (uint32_t) (uint8_t) o[1] << 8 | (uint32_t) (uint8_t) o[2] << 16 | (uint32_t) (uint8_t) o[3] << 24; }
    uint32_t be32 (const char* o) { return (uint32_t) (uint8_t) o[0] << 24 | (uint32_t) (uint8_t) o[1] << 16 | (uint32_t) (uint8_t) o[2] << 8 | (uint32_t) (uint8_t) o[3]; }

    // A WAV file with a LIST/INFO chunk of these fields after its audio.
    void ecrireWavEtiquete (const juce::File& fichier, const juce::AudioBuffer<float>& son, const std::vector<std::pair<const char*, std::string>>& champs)
    {
        // At 16 bits the audio takes an even number of bytes, so the LIST chunk can follow it
        // directly, with no pad byte.
        ecrireWav (fichier, son, f, 16);
        juce::MemoryBlock octets = octetsDe (fichier);
        // The list is built apart because its size has to be written before its contents.
        juce::MemoryOutputStream info;
        info.write ("INFO", 4);
        for (const auto& [id, texte] : champs)
        {
            info.write (id, 4);
            // The size counts the closing zero but not the pad: "Zoe" gives 4 and needs no pad,
            // while the 9000-letter title gives 9001 and gets one.
            info.writeInt ((int) texte.size() + 1);
            info.write (texte.data(), texte.size());
            info.writeByte (0);
            if ((texte.size() + 1) & 1)
                info.writeByte (0);
        }

        juce::MemoryOutputStream tout;
        tout << octets;
        tout.write ("LIST", 4);
        tout.writeInt ((int) info.getDataSize());
        tout << info.getMemoryBlock();
        auto resultat = tout.getMemoryBlock();
        // The RIFF size leaves out the first 8 bytes, the "RIFF" mark and the size itself. It is
        // written again in bytes 4 to 7, low byte first, because a reader that trusts the old
        // value would stop before the LIST chunk.
        const auto taille = (uint32_t) resultat.getSize() - 8;
        for (int k = 0; k < 4; ++k)
            static_cast<char*> (resultat.getData())[4 + k] = (char) (taille >> (8 * k));
        fichier.replaceWithData (resultat.getData(), resultat.getSize());
    }

    // The text of a chunk's field as a file holds it: INFO's (little-endian sizes) or AIFF's.
    std::string champ (const juce::File& fichier, const char* id, bool aiff)
    {
        const auto m = octetsDe (fichier);
        const auto* o = static_cast<const char*> (m.getData());
        // The first 12 bytes are the container's mark, size and type. The bound keeps a whole
        // 8-byte chunk header inside the file before it is read.
        for (size_t i = 12; i + 8 <= m.getSize();)
        {
            const uint32_t n = aiff ? be32 (o + i + 4) : le32 (o + i + 4);
            if (std::memcmp (o + i, "LIST", 4) == 0 && ! aiff)
            {
                // 4 bytes of "LIST", 4 of size and 4 of "INFO"; the fields then have the same
                // layout as chunks, and the same loop walks them.
                i += 12;   // into the list: its fields follow
                continue;
            }
            // The length is held to the bytes really present, and going through c_str() cuts at
            // the first zero: a stored size of 6 for "Titre" comes back as 5 characters.
            if (std::memcmp (o + i, id, 4) == 0)
                return std::string (o + i + 8, std::min<size_t> (n, m.getSize() - i - 8)).c_str();
            // Odd chunks are padded to an even length: a 3-byte "Zoe" moves on by 8 + 3 + 1 = 12.
            i += 8 + n + (n & 1);
        }
        // An absent field reads as an empty string, so callers compare with text or a length that
        // is not empty.
        return {};
    }

    bool utf8Valide (const std::string& s)
    {
        return juce::CharPointer_UTF8::isValidString (s.data(), (int) s.size());
    }

    Execution rendre (juce::StringArray args)
    {
        args.insert (0, OSTRAL_RENDU);
        return executer (args);
    }
}

// Files as other programs read them: AIFF that libsndfile opens, tags kept field by field and cut
// at a character, a FLAC whose metadata lies unread, names that are not UTF-8.
TEST (SortiesSures, CeQuiEstEcritSeRelit)
{
    const Lieu l;
    const auto son = rendu::sonDeDemo (f, 1.0);

    // A title that AIFF readers cannot take whole, beside a short artist.
    ecrireWavEtiquete (l.d["long.wav"], son, { { "INAM", std::string (9000, 'a') }, { "IART", "Zoe" } });
    auto e = rendre ({ l ("long.wav"), l ("long.aif") });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("coupées à 8000 octets pour l'AIFF")) << e.sortie;
    // Exactly 8000, because each letter is one byte and no character straddles the limit.
    EXPECT_EQ (champ (l.d["long.aif"], "NAME", true).size(), 8000u);
    EXPECT_EQ (champ (l.d["long.aif"], "AUTH", true), "Zoe");
    e = executer ({ OSTRAL_SNDFILE_METADATA_GET, "--str-artist", l ("long.aif") });
    EXPECT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("Zoe")) << e.sortie;

    // Mono 24-bit AIFF of an odd number of frames: the pad byte is not audio.
    juce::AudioBuffer<float> impair (1, 4801);
    impair.copyFrom (0, 0, son, 0, 0, 4801);
    ecrireWav (l.d["impair.wav"], impair, f);
    ASSERT_EQ (rendre ({ "--bits", "24", l ("impair.wav"), l ("impair.aif") }).code, 0);
    const auto aiff = octetsDe (l.d["impair.aif"]);
    const auto* a = static_cast<const char*> (aiff.getData());
    // 12 bytes of FORM header and 26 of COMM chunk (8 + 18) put SSND at 38 and its size at 42.
    ASSERT_EQ (std::memcmp (a + 38, "SSND", 4), 0);
    // 4801 frames of 3 bytes make 14403, an odd number, plus the 8 bytes of offset and block size.
    // The pad stays out of this size but counts in the FORM size below.
    EXPECT_EQ (be32 (a + 42), 4801u * 3u + 8u);
    EXPECT_EQ (be32 (a + 4), (uint32_t) aiff.getSize() - 8u);
    EXPECT_EQ (executer ({ OSTRAL_SNDFILE_METADATA_GET, "--str-title", l ("impair.aif") }).code, 0);

    // A LIST chunk over 1 MB: its title kept, its comment cut at 64 KiB on a character's end.
    std::string commentaire;
    // Each turn adds 6 bytes, so the text ends at exactly 1200000.
    while (commentaire.size() < 1200000)
        commentaire += "\xc3\xa9t\xc3\xa9 ";   // «été», two-byte characters
    ecrireWavEtiquete (l.d["grand.wav"], son, { { "INAM", "Titre" }, { "ICMT", commentaire } });
    e = rendre ({ l ("grand.wav"), l ("grand-sortie.wav") });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("étiquettes trop longues, coupées à 64 Kio")) << e.sortie;
    EXPECT_EQ (champ (l.d["grand-sortie.wav"], "INAM", false), "Titre");
    const auto coupe = champ (l.d["grand-sortie.wav"], "ICMT", false);
    EXPECT_LE (coupe.size(), 65536u);
    // 65536 is 4 past a multiple of 6, which falls inside the second «é»; a cut there must step
    // back to 65535. The lower bound leaves room for such a step while refusing a much shorter
    // text.
    EXPECT_GT (coupe.size(), 65530u - 6u);
    EXPECT_TRUE (utf8Valide (coupe));
    // What was kept must be the start of the original, unchanged.
    EXPECT_EQ (commentaire.compare (0, coupe.size(), coupe), 0);

    // A FLAC whose comment block claims more than the file holds: unreadable, the old output kept.
    ASSERT_EQ (rendre ({ "--bits", "16", l ("grand.wav"), l ("etiquete.flac") }).code, 0);
    auto flac = octetsDe (l.d["etiquete.flac"]);
    auto* o = static_cast<uint8_t*> (flac.getData());
    // Starts after the 4-byte "fLaC" mark. Each metadata block has one byte holding the last-block
    // flag (0x80) and the type, then a 24-bit length, high byte first.
    for (size_t i = 4; i + 4 <= flac.getSize();)
    {
        const uint32_t n = (uint32_t) o[i + 1] << 16 | (uint32_t) o[i + 2] << 8 | o[i + 3];
        if ((o[i] & 0x7f) == 4)
        {
            // Type 4 is the comment block. Its length becomes 0xfffff0, over 16 million bytes, far
            // beyond the end of this file.
            o[i + 1] = 0xff, o[i + 2] = 0xff, o[i + 3] = 0xf0;
            break;
        }
        // If the last block goes by without a comment block, the test stops here rather than walk
        // into the audio frames.
        ASSERT_EQ (o[i] & 0x80, 0) << "no comment block";
        i += 4 + n;
    }
    l.d["casse.flac"].replaceWithData (flac.getData(), flac.getSize());
    ASSERT_EQ (rendre ({ l ("in.wav"), l ("ancien.flac") }).code, 0);
    // A good render fills the output first, so that the failed one has something it could have
    // destroyed.
    const auto ancien = octetsDe (l.d["ancien.flac"]);
    e = rendre ({ l ("casse.flac"), l ("ancien.flac") });
    EXPECT_EQ (e.code, 1) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("métadonnées abîmées")) << e.sortie;
    EXPECT_EQ (octetsDe (l.d["ancien.flac"]), ancien);

    // Names that are not UTF-8: kept as their bytes, their extension read on bytes, escaped in JSON.
    const juce::String cafe = l.d.dossier.getFullPathName() + "/caf", latin1 = juce::String::charToString (0xdce9);
    // Held as std::string to keep the lone byte 0xe9, which is not valid UTF-8. The juce strings
    // above stand for it with the code unit 0xdce9, that is 0xdc00 + 0xe9.
    const std::string entree = l.d.dossier.getFullPathName().toStdString() + "/caf\xe9.wav";
    const std::string sortie = l.d.dossier.getFullPathName().toStdString() + "/caf\xe9.flac";
    const std::string album = l.d.dossier.getFullPathName().toStdString() + "/album";
    ASSERT_TRUE (juce::File (album).createDirectory());
    // This moves the song away, so the steps that read in.wav have to come before it.
    ASSERT_EQ (std::rename (l ("in.wav").toRawUTF8(), entree.c_str()), 0);
    // The arguments stay plain ASCII until the shell: printf turns the octal \351 into the byte
    // 0xe9 just before the program starts.
    e = executer ({ "sh", "-c", "exec \"$0\" --json \"$(printf \"$1\")\" \"$(printf \"$2\")\"", OSTRAL_RENDU,
                    l.d.dossier.getFullPathName() + "/caf\\351.wav", l.d.dossier.getFullPathName() + "/caf\\351.flac" });
    ASSERT_EQ (e.code, 0) << e.sortie;
    struct stat etat {};
    EXPECT_EQ (::stat (sortie.c_str(), &etat), 0);
    EXPECT_TRUE (e.sortie.contains ("caf\\udce9.flac")) << e.sortie;
    // Parsing the JSON turns the escape back into the same code unit, so the name matches the one
    // built above.
    EXPECT_EQ (juce::JSON::parse (e.sortie)["sortie"].toString(), cafe + latin1 + ".flac");
    e = executer ({ "sh", "-c", "exec \"$0\" --album \"$1\" \"$(printf \"$2\")\"", OSTRAL_RENDU, juce::String (album),
                    l.d.dossier.getFullPathName() + "/caf\\351.wav" });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_EQ (::stat ((album + "/caf\xe9-ostral.wav").c_str(), &etat), 0);
}

// The loudness over time has a row for each step of the file, the last and shorter one too, and
// no number where there is only silence.
TEST (SortiesSures, LaCourbeVaJusquAuBout)
{
    const Lieu l;
    // The trailing newline is trimmed so that it does not count as a row. Row 0 is the header,
    // which makes row k the k-th step.
    const auto lignes = [&] (const char* csv) { return juce::StringArray::fromLines (l.d[csv].loadFileAsString().trimEnd()); };
    const auto fichier = [&] (const char* nom, double frequence, double secondes, const std::function<float (int, int)>& x)
    {
        // Rounded to whole samples: 3.047 s at 44100 Hz is 134372.7, hence 134373.
        const int n = (int) std::lround (secondes * frequence);
        juce::AudioBuffer<float> b (1, n);
        for (int k = 0; k < n; ++k)
            b.setSample (0, k, x (k, n));
        ecrireWav (l.d[nom], b, frequence);
    };

    fichier ("la.wav", 44100.0, 3.0, [] (int k, int) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * k / 44100.0); });
    // The click lies 100 samples from the end, inside the last step of about 2073 samples, so a
    // curve that dropped that step would miss it.
    fichier ("clic.wav", 44100.0, 3.047, [] (int k, int n) { return k == n - 100 ? 0.9f : 0.0f; });
    fichier ("court.wav", 48000.0, 0.05, [] (int k, int) { return 0.5f * (float) std::sin (k * 0.13); });
    // Not digital zero, but about −600 dB: it must be reported as silence all the same.
    fichier ("souffle.wav", 48000.0, 1.0, [] (int k, int) { return k % 2 == 0 ? 1.0e-30f : 0.0f; });

    for (const char* nom : { "la", "clic", "court", "souffle" })
        ASSERT_EQ (rendre ({ "--mesure", "--courbe", l (nom) + juce::String (".csv"), l (nom) + juce::String (".wav") }).code, 0) << nom;

    const auto la = lignes ("la.csv");
    // The header and 30 steps of 0.1 s.
    ASSERT_EQ (la.size(), 31);
    EXPECT_TRUE (la[30].startsWith ("3.000,")) << la[30];
    EXPECT_FALSE (la[30].contains (",,")) << la[30];   // the short-term value is there at 3 s

    const auto clic = lignes ("clic.csv");
    // One row more than for 3 s, for the last 0.047 s.
    ASSERT_EQ (clic.size(), 32);
    EXPECT_TRUE (clic[31].startsWith ("3.047,,,")) << clic[31];
    // The last column holds the peak; 0.9 is about −0.9 dB.
    EXPECT_GT (clic[31].fromLastOccurrenceOf (",", false, false).getDoubleValue(), -1.5);

    const auto court = lignes ("court.csv");
    // The header and a single row, since 0.05 s is half a step.
    ASSERT_EQ (court.size(), 2);
    EXPECT_TRUE (court[1].startsWith ("0.050,,,-")) << court[1];

    // Ending in three commas means that all three values after the time are empty.
    for (const auto& ligne : lignes ("souffle.csv"))
        EXPECT_TRUE (ligne.startsWith ("temps") || ligne.endsWith (",,,")) << ligne;
}
