// What an ordinary user's files do to the renderer: names as people type them, a disk that fills
// up, samples that are garbage, a damaged FLAC frame, more tracks than a process may open. None of
// them may cost a file, crash the renderer, or print a number that is not one.
#include "Reconnaissance.h"
#include "Processus.h"

#include "../belvane/SignauxSonie.h"

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <map>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
    Execution lancer (juce::StringArray args)
    {
        args.insert (0, OSTRAL_RENDU);
        args.insert (0, "120");
        args.insert (0, "timeout");
        return executer (args);
    }

    // Standard output alone: what a script reads.
    Execution sortieSeule (const juce::StringArray& args)
    {
        juce::StringArray commande { "sh", "-c", "exec timeout 120 \"$@\" 2>/dev/null", "sh", OSTRAL_RENDU };
        commande.addArray (args);
        return executer (commande);
    }

    juce::MemoryBlock octets (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    // Every entry of a folder, hidden ones too, with its bytes.
    std::map<juce::String, juce::MemoryBlock> etat (const juce::File& dossier)
    {
        std::map<juce::String, juce::MemoryBlock> e;
        for (const auto& f : dossier.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            e[f.getFileName()] = octets (f);
        return e;
    }

    // JSON as a strict parser reads it: besides strings, the only words are true, false and null
    // (no inf, nan or NaN that a lenient printer lets through).
    bool jsonStrict (const juce::String& texte)
    {
        if (juce::JSON::parse (texte).isVoid())
            return false;

        const auto t = texte.toStdString();

        for (size_t i = 0; i < t.size(); ++i)
        {
            if (t[i] == '"')
            {
                for (++i; i < t.size() && t[i] != '"'; ++i)
                    if (t[i] == '\\')
                        ++i;
                continue;
            }

            if (std::isalpha ((unsigned char) t[i]) && t[i] != 'e' && t[i] != 'E')
            {
                const auto mot = t.substr (i, t.find_first_not_of ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", i) - i);
                if (mot != "true" && mot != "false" && mot != "null")
                    return false;
                i += mot.size() - 1;
            }
        }

        return true;
    }

    // Where each frame of a FLAC stream starts, in bytes, as libFLAC finds them.
    std::vector<size_t> debutsDesTrames (const juce::MemoryBlock& flac)
    {
        struct Etat { const juce::MemoryBlock& octets; size_t lus = 0; FLAC__StreamDecoder* d = nullptr; };
        Etat e { flac };
        e.d = FLAC__stream_decoder_new();
        FLAC__stream_decoder_init_stream (
            e.d,
            [] (const FLAC__StreamDecoder*, FLAC__byte* o, size_t* n, void* c)
            {
                auto& s = *static_cast<Etat*> (c);
                *n = std::min (*n, s.octets.getSize() - s.lus);
                std::memcpy (o, static_cast<const char*> (s.octets.getData()) + s.lus, *n);
                s.lus += *n;
                return *n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
            },
            nullptr,
            [] (const FLAC__StreamDecoder*, FLAC__uint64* ou, void* c)
            {
                *ou = static_cast<Etat*> (c)->lus;
                return FLAC__STREAM_DECODER_TELL_STATUS_OK;
            },
            nullptr, nullptr,
            [] (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
            { return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE; },
            nullptr, [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}, &e);

        FLAC__stream_decoder_process_until_end_of_metadata (e.d);
        std::vector<size_t> debuts;
        FLAC__uint64 position = 0;

        // Before each frame, the decoder's position is where it starts.
        while (FLAC__stream_decoder_get_decode_position (e.d, &position)
               && FLAC__stream_decoder_get_state (e.d) != FLAC__STREAM_DECODER_END_OF_STREAM)
        {
            debuts.push_back ((size_t) position);
            if (! FLAC__stream_decoder_process_single (e.d))
                break;
        }

        FLAC__stream_decoder_delete (e.d);
        if (! debuts.empty())
            debuts.pop_back();   // the end of the stream
        return debuts;
    }

    // What a report says, without the warnings about the reading (which speak of «infini»).
    juce::String rapport (const Execution& e)
    {
        juce::StringArray lignes, gardees;
        lignes.addLines (e.sortie);
        for (const auto& l : lignes)
            if (! l.startsWith ("ostral-rendu : attention"))
                gardees.add (l);
        return gardees.joinIntoString ("\n");
    }

    juce::AudioBuffer<float> musique (double secondes, float niveau = 0.3f)
    {
        return sonie::multiton (48000.0, 2, secondes, niveau);
    }
}

// Names as people name their files, for the output of a render and the inputs of an album: each
// works, and every other file of the folder, hidden or not, stays byte for byte as it was.
TEST (FichiersHostiles, NomsOrdinaires)
{
    const juce::String long240 = juce::String::repeatedString ("m", 236) + ".wav";
    const char* const noms[] = { "x,*,y.wav", "m;*;v2.wav", "x,??,y.wav", "Medley, song.wav, reprise.wav", "[ab]*.wav",
                                 "-tiret.wav", "ligne\nneuve.wav", "é è ü.wav" };

    juce::StringArray tous (noms, (int) std::size (noms));
    tous.add (long240);

    for (const auto& nom : tous)
    {
        SCOPED_TRACE (nom.substring (0, 40));
        DossierTemporaire d;
        ecrireWav (d["song.wav"], musique (1.0), 48000.0, 16);
        ASSERT_TRUE (d["notes.txt"].replaceWithText ("notes"));
        ASSERT_TRUE (d["ab"].replaceWithText ("ab"));
        ecrireWav (d["master-final.wav"], musique (0.5), 48000.0);
        ASSERT_TRUE (d[".song.wav.partiel-1-a"].replaceWithText ("another output's, its writer alive"));
        ASSERT_TRUE (d[".notes.partiel-999999999-1"].replaceWithText ("not ours"));
        const auto avant = etat (d.dossier);

        // The render: «--» lets a name start with a dash.
        const auto sortie = d.dossier.getChildFile (nom);
        auto e = lancer ({ "--", d["song.wav"].getFullPathName(), sortie.getFullPathName() });
        EXPECT_EQ (e.code, 0) << e.sortie;
        EXPECT_EQ (lireWav (sortie).getNumSamples(), 48000);

        auto apres = etat (d.dossier);
        apres.erase (nom);
        EXPECT_TRUE (apres == avant) << "another file of the folder changed";

        // The album: the same name as an input, its output beside the other files.
        ASSERT_TRUE (d["song.wav"].copyFileTo (sortie));
        const auto avantAlbum = etat (d.dossier);
        e = lancer ({ "--album", d.dossier.getFullPathName(), "--", sortie.getFullPathName() });
        EXPECT_EQ (e.code, 0) << e.sortie;
        const auto nomSortie = sortie.getFileNameWithoutExtension() + "-ostral.wav";
        EXPECT_EQ (lireWav (d.dossier.getChildFile (nomSortie)).getNumSamples(), 48000);

        apres = etat (d.dossier);
        apres.erase (nomSortie);
        EXPECT_TRUE (apres == avantAlbum) << "another file of the folder changed";
    }
}

// A name that cannot be made says why; the hidden name of a long output name is shortened and
// still swept when its writer dies.
TEST (FichiersHostiles, NomsTropLongs)
{
    DossierTemporaire d;
    ecrireWav (d["in.wav"], musique (0.5), 48000.0, 16);

    const auto trop = d.dossier.getChildFile (juce::String::repeatedString ("n", 256) + ".wav");
    auto e = lancer ({ d["in.wav"].getFullPathName(), trop.getFullPathName() });
    EXPECT_EQ (e.code, 1) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("nom trop long")) << e.sortie;

    const auto sortie = d.dossier.getChildFile (juce::String::repeatedString ("l", 244) + ".wav");
    e = lancer ({ d["in.wav"].getFullPathName(), sortie.getFullPathName() });
    EXPECT_EQ (e.code, 0) << e.sortie;
    EXPECT_EQ (lireWav (sortie).getNumSamples(), 24000);
    EXPECT_EQ (d.dossier.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 2);
}

// A disk that fills up at the very end of the file: either the whole output, or an error that
// says the disk is full with the old file untouched and nothing hidden left behind.
TEST (FichiersHostiles, DisquePlein)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";

    DossierTemporaire d;
    ecrireWav (d["in.wav"], musique (2.0), 48000.0, 16);
    const auto reference = d["reference.wav"];
    ASSERT_EQ (lancer ({ d["in.wav"].getFullPathName(), reference.getFullPathName() }).code, 0);
    const auto taille = reference.getSize();

    const auto disque = d["disque"];
    ASSERT_TRUE (disque.createDirectory());
    ASSERT_EQ (::mount ("tmpfs", disque.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=4m"), 0) << std::strerror (errno);

    const auto ancien = disque.getChildFile ("out.wav");
    const juce::String texteAncien ("the master of last week");
    const long page = ::sysconf (_SC_PAGESIZE);
    const int64_t pages = (taille + page - 1) / page;

    for (int64_t manque : { (int64_t) 0, (int64_t) 1, (int64_t) 2, (int64_t) 7, pages / 2 })
    {
        SCOPED_TRACE ("pages missing: " + juce::String (manque));
        ASSERT_TRUE (ancien.replaceWithText (texteAncien));

        // Fill the disk until exactly `pages − manque` pages are free.
        const auto remplissage = disque.getChildFile ("remplissage");
        remplissage.deleteFile();
        struct statvfs libre {};
        ASSERT_EQ (::statvfs (disque.getFullPathName().toRawUTF8(), &libre), 0);
        const int64_t aRemplir = (int64_t) libre.f_bavail * (int64_t) libre.f_frsize - (pages - manque) * page;
        ASSERT_GE (aRemplir, 0);
        ASSERT_TRUE (remplissage.replaceWithData (juce::MemoryBlock ((size_t) aRemplir, true).getData(), (size_t) aRemplir));

        for (const auto& args : { juce::StringArray { d["in.wav"].getFullPathName(), ancien.getFullPathName() },
                                  juce::StringArray { "--album", disque.getFullPathName(), d["in.wav"].getFullPathName() } })
        {
            SCOPED_TRACE (args[0]);
            const auto cible = args[0] == "--album" ? disque.getChildFile ("in-ostral.wav") : ancien;
            const auto e = lancer (args);

            if (manque == 0)
            {
                EXPECT_EQ (e.code, 0) << e.sortie;
                EXPECT_EQ (cible.getSize(), taille);
                EXPECT_TRUE (octets (cible) == octets (reference));
            }
            else
            {
                EXPECT_EQ (e.code, 1) << e.sortie;
                EXPECT_TRUE (e.sortie.contains ("plus de place sur le disque")) << e.sortie;
                EXPECT_EQ (ancien.loadFileAsString(), texteAncien);
                EXPECT_FALSE (disque.getChildFile ("in-ostral.wav").exists());
            }

            EXPECT_EQ (disque.getNumberOfChildFiles (juce::File::findFiles) - disque.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 0)
                << "a hidden file was left";
            disque.getChildFile ("in-ostral.wav").deleteFile();
            ancien.replaceWithText (texteAncien);
        }
    }

    ASSERT_EQ (::umount (disque.getFullPathName().toRawUTF8()), 0);

    // A device that is always full.
    const auto e = lancer ({ d["in.wav"].getFullPathName(), "/dev/full" });
    EXPECT_EQ (e.code, 1) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("plus de place sur le disque")) << e.sortie;
}

// Garbage samples and silence in a loudness report: no crash, and nothing printed that is not a
// number (no inf, no nan, no −200,7 LUFS for a silence), in text and in strict JSON.
TEST (FichiersHostiles, MesuresQuiNeSontPasDesNombres)
{
    DossierTemporaire d;
    const int n = 48000 * 5;
    juce::AudioBuffer<float> enorme (2, n), unPic (2, n), silence (2, n), hasard (2, n);
    unPic.clear();
    silence.clear();
    juce::Random r (3);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < n; ++k)
        {
            enorme.setSample (c, k, (float) (3.0e38 * std::sin (0.05 * k)));
            const uint32_t bits = (uint32_t) r.nextInt();
            float f;
            std::memcpy (&f, &bits, 4);
            hasard.setSample (c, k, f);
        }
    unPic.setSample (0, n / 2, 3.0e38f);

    struct Cas { const char* nom; const juce::AudioBuffer<float>* audio; };
    const Cas cas[] = { { "enorme.wav", &enorme }, { "un-pic.wav", &unPic }, { "silence.wav", &silence }, { "hasard.wav", &hasard } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        ecrireWav (d[c.nom], *c.audio, 48000.0, 32);

        const auto texte = lancer ({ "--mesure", d[c.nom].getFullPathName() });
        EXPECT_EQ (texte.code, 0) << texte.sortie;
        for (const char* interdit : { "inf", "nan", "200,7", "NaN" })
            EXPECT_FALSE (rapport (texte).contains (interdit)) << texte.sortie;

        const auto json = sortieSeule ({ "--mesure", "--json", d[c.nom].getFullPathName() });
        EXPECT_EQ (json.code, 0);
        EXPECT_TRUE (jsonStrict (json.sortie)) << json.sortie;

        // Silence has no loudest moment.
        if (c.audio == &silence || c.audio == &unPic)
        {
            const auto v = juce::JSON::parse (json.sortie);
            EXPECT_TRUE (v["momentanee_max_lufs"].isVoid()) << json.sortie;
            EXPECT_TRUE (v["court_terme_max_lufs"].isVoid()) << json.sortie;
            const auto ligne = texte.sortie.fromFirstOccurrenceOf (juce::CharPointer_UTF8 ("Momentan\xc3\xa9" "e max."), false, false)
                                   .upToFirstOccurrenceOf ("\n", false, false);
            EXPECT_EQ (ligne.trim(), juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94 LUFS"))) << texte.sortie;
        }

        // The render says what the reading found, and its report holds only numbers too.
        const auto rendu = lancer ({ d[c.nom].getFullPathName(), d["sortie.wav"].getFullPathName() });
        EXPECT_EQ (rendu.code, 0) << rendu.sortie;
        for (const char* interdit : { "inf", "nan", "200,7" })
            EXPECT_FALSE (rapport (rendu).contains (interdit)) << rendu.sortie;
        if (c.audio != &silence)
        {
            EXPECT_TRUE (rendu.sortie.contains (juce::CharPointer_UTF8 ("d\xc3\xa9mesur\xc3\xa9"))) << rendu.sortie;
        }
    }

    // The same files as an album: its text and its JSON.
    ASSERT_TRUE (d["album"].createDirectory());
    const juce::StringArray fichiers { d["silence.wav"].getFullPathName(), d["un-pic.wav"].getFullPathName() };
    auto args = juce::StringArray { "--album", d["album"].getFullPathName() };
    args.addArray (fichiers);
    const auto texte = lancer (args);
    EXPECT_EQ (texte.code, 0) << texte.sortie;
    EXPECT_FALSE (rapport (texte).contains ("inf")) << texte.sortie;
    EXPECT_TRUE (texte.sortie.contains (juce::CharPointer_UTF8 ("cr\xc3\xaate \xe2\x88\x92\xe2\x88\x9e \xe2\x86\x92 \xe2\x88\x92\xe2\x88\x9e dBTP"))) << texte.sortie;

    args.insert (0, "--json");
    EXPECT_TRUE (jsonStrict (sortieSeule (args).sortie));
    args.insert (0, "--auto");
    const auto sansDecision = sortieSeule (args);
    EXPECT_EQ (sansDecision.code, 1);
    EXPECT_TRUE (jsonStrict (sansDecision.sortie)) << sansDecision.sortie;
    EXPECT_TRUE (juce::JSON::parse (sansDecision.sortie)["auto"]["erreur"].toString().contains ("mesurable")) << sansDecision.sortie;
}

// With --json, standard output holds one JSON document and nothing else, Auto or not.
TEST (FichiersHostiles, AlbumAutoJsonSeul)
{
    DossierTemporaire d;
    ecrireWav (d["a.wav"], musique (8.0, 0.1f), 48000.0, 16);
    ecrireWav (d["b.wav"], musique (7.0, 0.05f), 48000.0, 16);
    ASSERT_TRUE (d["album"].createDirectory());

    const auto e = sortieSeule ({ "--auto", "--json", "--album", d["album"].getFullPathName(), d["a.wav"].getFullPathName(),
                                  d["b.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 0);
    EXPECT_TRUE (e.sortie.trim().startsWith ("{") && e.sortie.trim().endsWith ("}")) << e.sortie;
    EXPECT_TRUE (jsonStrict (e.sortie)) << e.sortie;
    EXPECT_TRUE (juce::JSON::parse (e.sortie)["auto"]["message"].toString().isNotEmpty()) << e.sortie;
}

// A FLAC frame the decoder must skip comes back as silence of its length: what follows stays
// where it was, sample for sample, and the warning says where the gap is.
TEST (FichiersHostiles, TrameFlacAbimee)
{
    const int n = 48000 * 3;
    const auto audio = sonie::bruit (48000.0, 2, 3.0, 0.1f, 9);
    juce::MemoryBlock propre;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> w (flac.createWriterFor (new juce::MemoryOutputStream (propre, false), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        w->writeFromAudioSampleBuffer (audio, 0, n);
    }

    // The frame that starts nearest the middle, found by the decoder itself; its sync code
    // broken, so that the decoder loses it and finds the next one.
    auto abime = propre;
    const auto debuts = debutsDesTrames (propre);
    ASSERT_GT (debuts.size(), 10u);
    const auto trame = debuts[debuts.size() / 2];
    auto* o = static_cast<unsigned char*> (abime.getData());
    ASSERT_EQ (o[trame], 0xff);
    o[trame + 1] = 0x00;

    const auto ouvrir = [] (const juce::MemoryBlock& m)
    {
        return rendu::ouvrirLecture (std::make_unique<juce::MemoryInputStream> (m, true));
    };
    const auto toutLire = [] (rendu::LectureAudio& l)
    {
        juce::AudioBuffer<float> b (2, (int) l.disponibles());
        b.setSize (2, l.lire (b, 0, 0, b.getNumSamples()), true);
        return b;
    };

    const auto attendu = toutLire (*ouvrir (propre));
    const auto lecture = ouvrir (abime);
    const auto lu = toutLire (*lecture);
    ASSERT_EQ (lu.getNumSamples(), attendu.getNumSamples());
    ASSERT_EQ (lecture->silences().size(), 1u);

    const auto trou = lecture->silences()[0];
    EXPECT_GT (trou.longueur, 0);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < n; ++k)
        {
            const bool dedans = k >= trou.debut && k < trou.debut + trou.longueur;
            ASSERT_EQ (lu.getSample (c, k), dedans ? 0.0f : attendu.getSample (c, k)) << "channel " << c << ", sample " << k;
        }

    // Through the renderer: the same length, and the output after the gap lines up with the
    // clean render's (a quiet signal leaves the engine nothing to do).
    DossierTemporaire d;
    ASSERT_TRUE (d["propre.flac"].replaceWithData (propre.getData(), propre.getSize()));
    ASSERT_TRUE (d["abime.flac"].replaceWithData (abime.getData(), abime.getSize()));
    ASSERT_EQ (lancer ({ d["propre.flac"].getFullPathName(), d["propre.wav"].getFullPathName() }).code, 0);
    const auto e = lancer ({ d["abime.flac"].getFullPathName(), d["abime.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("silence \xc3\xa0 la place de 0:01,"))) << e.sortie;

    const auto a = lireWav (d["propre.wav"]), b = lireWav (d["abime.wav"]);
    ASSERT_EQ (b.getNumSamples(), n);
    float ecart = 0.0f;
    for (int k = (int) (trou.debut + trou.longueur) + 4800; k < n; ++k)
        ecart = std::max (ecart, std::abs (a.getSample (0, k) - b.getSample (0, k)));
    EXPECT_LT (ecart, 1.0e-3f);
}

// Damage in a FLAC's metadata: where the audio starts whole, it is read whole and the warning
// says that only tags may be lost; where the decoder loses its way among the blocks, the file is
// refused rather than read as an empty one.
TEST (FichiersHostiles, MetadonneesFlacAbimees)
{
    const auto audio = sonie::bruit (48000.0, 2, 2.0, 0.1f, 4);
    juce::MemoryBlock propre;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> w (flac.createWriterFor (new juce::MemoryOutputStream (propre, false), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        w->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // The same stream with a comment block and a padding block after its own blocks.
    const auto* o = static_cast<const uint8_t*> (propre.getData());
    size_t fin = 4;
    juce::MemoryOutputStream avecEtiquettes;
    avecEtiquettes.write (o, 4);
    for (bool dernier = false; ! dernier;)
    {
        dernier = (o[fin] & 0x80) != 0;
        const size_t n = (size_t) o[fin + 1] << 16 | (size_t) o[fin + 2] << 8 | o[fin + 3];
        avecEtiquettes.writeByte ((char) (o[fin] & 0x7f));
        avecEtiquettes.write (o + fin + 1, 3 + n);
        fin += 4 + n;
    }
    const std::string vendeur = "essai", titre = "TITLE=Ballade";
    juce::MemoryOutputStream commentaires;
    commentaires.writeInt ((int) vendeur.size());
    commentaires.write (vendeur.data(), vendeur.size());
    commentaires.writeInt (1);
    commentaires.writeInt ((int) titre.size());
    commentaires.write (titre.data(), titre.size());
    const auto taille = commentaires.getDataSize();
    const auto debutCommentaires = avecEtiquettes.getPosition();
    for (const uint8_t octet : { (uint8_t) 4, (uint8_t) 0, (uint8_t) (taille >> 8), (uint8_t) taille })
        avecEtiquettes.writeByte ((char) octet);
    avecEtiquettes << commentaires.getMemoryBlock();
    for (const uint8_t octet : { (uint8_t) 0x81, (uint8_t) 0, (uint8_t) 0, (uint8_t) 64 })
        avecEtiquettes.writeByte ((char) octet);
    avecEtiquettes.writeRepeatedByte (0, 64);
    avecEtiquettes.write (o + fin, propre.getSize() - fin);
    const auto etiquete = avecEtiquettes.getMemoryBlock();

    auto octetAbime = etiquete, longueurAbimee = etiquete;
    static_cast<uint8_t*> (octetAbime.getData())[debutCommentaires + 4 + 2] ^= 0xff;     // in the vendor's length
    static_cast<uint8_t*> (longueurAbimee.getData())[debutCommentaires + 3] += 7;        // the block ends in the padding

    DossierTemporaire d;
    for (const auto& [nom, octets] : { std::pair { "propre.flac", &etiquete }, { "octet.flac", &octetAbime }, { "longueur.flac", &longueurAbimee } })
        ASSERT_TRUE (d[nom].replaceWithData (octets->getData(), octets->getSize()));

    ASSERT_EQ (lancer ({ d["propre.flac"].getFullPathName(), d["propre.wav"].getFullPathName() }).code, 0);
    const auto e = lancer ({ d["octet.flac"].getFullPathName(), d["octet.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("des m\xc3\xa9tadonn\xc3\xa9" "es FLAC sont ab\xc3\xae" "m\xc3\xa9" "es"))) << e.sortie;
    EXPECT_FALSE (e.sortie.contains (juce::CharPointer_UTF8 ("endroit"))) << e.sortie;
    const auto a = lireWav (d["propre.wav"]), b = lireWav (d["octet.wav"]);
    ASSERT_EQ (b.getNumSamples(), audio.getNumSamples());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()), 0);

    const auto perdu = lancer ({ d["longueur.flac"].getFullPathName(), d["longueur.wav"].getFullPathName() });
    EXPECT_EQ (perdu.code, 1) << perdu.sortie;
    EXPECT_TRUE (perdu.sortie.contains ("l'audio est introuvable")) << perdu.sortie;
    EXPECT_FALSE (d["longueur.wav"].exists());
}

// An album of more tracks than the process may open files: each input is open only while its
// track is rendered.
TEST (FichiersHostiles, AlbumPlusGrandQueLaLimiteDeFichiers)
{
    DossierTemporaire d;
    ASSERT_TRUE (d["album"].createDirectory());
    const auto court = sonie::multiton (8000.0, 1, 0.5, 0.2f);
    juce::String liste;

    for (int i = 0; i < 80; ++i)
    {
        const auto f = d.dossier.getChildFile ("piste" + juce::String (i) + ".wav");
        ecrireWav (f, court, 8000.0, 16);
        liste << " '" << f.getFullPathName() << "'";
    }

    const auto e = executer ({ "sh", "-c", "ulimit -n 48 && exec timeout 300 '" OSTRAL_RENDU "' --travaux 2 --album '"
                                               + d["album"].getFullPathName() + "'" + liste });
    EXPECT_EQ (e.code, 0) << e.sortie.substring (0, 2000);
    EXPECT_EQ (d["album"].getNumberOfChildFiles (juce::File::findFiles), 80);
}

// Usage slips and messages that must say the real reason.
TEST (FichiersHostiles, UsageEtRaisons)
{
    DossierTemporaire d;
    ecrireWav (d["in.wav"], musique (1.0), 48000.0, 16);
    ecrireWav (d["-x.wav"], musique (0.5), 48000.0, 16);
    ASSERT_EQ (::symlink ("boucle-b.wav", d["boucle-a.wav"].getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("boucle-a.wav", d["boucle-b.wav"].getFullPathName().toRawUTF8()), 0);
    const auto in = d["in.wav"].getFullPathName(), out = d["out.wav"].getFullPathName();

    struct Cas { juce::StringArray args; int code; const char* message; };
    const Cas cas[] = {
        { { "--travaux", "1.5", "--album", d.dossier.getFullPathName(), in }, 2, "valeur invalide pour --travaux" },
        { { "--mesure", "--cible", "-14,", in }, 2, "valeur invalide pour --cible" },
        { { "--mesure", "--cible", "-14,,-1", in }, 2, "valeur invalide pour --cible" },
        { { "--mesure", "--auto", in }, 2, "--auto ne va pas avec --mesure" },
        { { "--mesure", "--entree", "3", in }, 2, "--entree ne va pas avec --mesure" },
        { { "--mesure", "--delta", in }, 2, "--delta ne va pas avec --mesure" },
        { { "--mesure", "--24bits", in }, 2, "--24bits ne va pas avec --mesure" },
        { { "--mesure", "--travaux", "2", in }, 2, "--travaux va avec --album ou --codec" },
        { { "--mesure", in, in }, 2, "est donné deux fois" },
        { { "--entree", juce::String::repeatedString ("9", 5000), in, out }, 2, "999…" },
        { { "--auto", "--depuis", "100", in }, 2, "le fichier ne dure que 0:01,0" },
        { { "--album", in, in }, 1, "n'est pas un dossier" },
        { { d["boucle-a.wav"].getFullPathName(), out }, 1, "boucle" },
        { { "--", d["-x.wav"].getFullPathName(), out }, 0, "Sortie écrite dans" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").substring (0, 80));
        const auto e = lancer (c.args);
        EXPECT_EQ (e.code, c.code) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.message))) << e.sortie;
        if (c.code != 0)
        {
            EXPECT_LT (e.sortie.length(), 400) << "a rejected value is echoed whole";
        }
    }

    // An empty folder name, which the framework's process launcher would drop from a list.
    const auto vide = executer ({ "sh", "-c", "exec '" OSTRAL_RENDU "' --album '' '" + in + "'" });
    EXPECT_EQ (vide.code, 2) << vide.sortie;
    EXPECT_TRUE (vide.sortie.contains ("pas un nom vide")) << vide.sortie;

    const auto d2 = lancer ({ "--mesure", "--cible", "-14", "--tolerance", "0", in });
    EXPECT_FALSE (d2.sortie.contains ("de 0,0 LU")) << d2.sortie;
}

// The validator and the companion read their numbers strictly: a level that does not read would
// skip every check, a value that does not read would set another one. The companion's options
// and commands have English names too.
TEST (FichiersHostiles, ValidateurEtCompagnonStricts)
{
    struct Cas { juce::StringArray commande; int code; const char* message; };
    const Cas cas[] = {
        { { OSTRAL_VALIDE, OSTRAL_LV2, "--niveau", "abc" }, 2, "--niveau attend un nombre entier de 1 \xc3\xa0 10" },
        { { OSTRAL_VALIDE, OSTRAL_LV2, "--niveau" }, 2, "--niveau attend une valeur" },
        { { OSTRAL_VALIDE, OSTRAL_LV2, "--niveau", "0" }, 2, "--niveau attend un nombre entier de 1 \xc3\xa0 10" },
        { { OSTRAL_VALIDE, OSTRAL_LV2, "--level=2.5" }, 2, "--level attend un nombre entier de 1 \xc3\xa0 10" },
        { { OSTRAL_VALIDE, OSTRAL_LV2, "--bloc", "64x" }, 2, "--bloc attend un nombre entier de 1 \xc3\xa0 8192" },
        { { OSTRAL_VALIDE, "--help" }, 0, "usage : ostral-valide CHEMIN" },
        { { OSTRAL_VALIDE, OSTRAL_LV2, "--nivo", "3" }, 2, "option inconnue : --nivo" },
        { { OSTRAL_VALIDE, OSTRAL_LV2, "--liste", "--banc", "x.wav" }, 2, "--liste et --banc ne vont pas ensemble" },
        { { OSTRAL_VALIDE, OSTRAL_LV2, "--rendu", "a.wav", "--render", "b.wav", "c.wav" }, 2, "--render est donn\xc3\xa9 deux fois" },
        { { OSTRAL_COMPAGNON, "regler", "abcd", "entree", "abc" }, 2, "valeur invalide pour entree" },
        { { OSTRAL_COMPAGNON, "regler", "abcd", "entree", "5-3" }, 2, "\xc2\xab 5-3 \xc2\xbb" },
        { { OSTRAL_COMPAGNON, "liste", "--duree", "x" }, 2, "valeur invalide pour --duree" },
        { { OSTRAL_COMPAGNON, "list", "--duration=x" }, 2, "valeur invalide pour --duration" },
        { { OSTRAL_COMPAGNON, "liste", "--dure", "1" }, 2, "option inconnue : --dure (voulais-tu dire --duree ?)" },
        { { OSTRAL_COMPAGNON, "--help" }, 0, "commandes (en anglais : list, follow, set)" },
        { { OSTRAL_COMPAGNON, "set", "abcd", "plafond", "5-3" }, 2, "valeur invalide pour plafond" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.commande.joinIntoString (" "));
        auto commande = c.commande;
        commande.insert (0, "60");
        commande.insert (0, "timeout");
        const auto e = executer (commande);
        EXPECT_EQ (e.code, c.code) << e.sortie;
        EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.message))) << e.sortie;
    }
}
