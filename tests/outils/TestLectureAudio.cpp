/*
 * Feeds sound and damaged audio files to the reader behind rendu::ouvrirLecture and to the
 * renderer's executable, and checks what comes back. The inputs are built in memory: ecrire goes
 * through JUCE's writers, while wav, rf64 and aiff lay headers down field by field so that these
 * can claim what the data does not hold. The LectureAudio tests open such blocks in process
 * through ouvrir. The RenduCli tests save theirs in a temporary folder, run the program through
 * lancer or executer, then judge the exit code, the printed text and what the folder holds
 * afterwards.
 */
#include "EcritureAudio.h"
#include "Reconnaissance.h"
#include "Processus.h"
#include "Rendu.h"

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The seed is fixed, so the same arguments give the same samples on each call. The peak stays
    // under 0.5 + 0.3 = 0.8, which leaves integer formats nothing to clip. The sine's phase shifts
    // by c radians and the noise runs on from one channel to the next, so swapped channels would
    // show in a comparison.
    juce::AudioBuffer<float> bruit (int canaux, int n, double frequence)
    {
        juce::AudioBuffer<float> b (canaux, n);
        juce::Random hasard (11);

        for (int c = 0; c < canaux; ++c)
            for (int k = 0; k < n; ++k)
            {
                const double t = k / frequence;
                // A 10 ms ramp at both ends, zero on the first and last samples. At 48 kHz it
                // lasts 480 samples, so sample 240 gets 0.5. A buffer shorter than two ramps never
                // reaches full level: with 300 samples the gain peaks near 149 / 480 = 0.31.
                const double fondu = std::min ({ 1.0, t / 0.01, (n - 1 - k) / (0.01 * frequence) });
                b.setSample (c, k, (float) (fondu * (0.5 * std::sin (2 * juce::MathConstants<double>::pi * 330.0 * t + c)
                                                     + 0.3 * (hasard.nextDouble() * 2.0 - 1.0))));
            }
        return b;
    }

    // A file as the framework's own writers make it.
    juce::MemoryBlock ecrire (juce::AudioFormat& format, const juce::AudioBuffer<float>& b, double frequence, int bits)
    {
        juce::MemoryBlock octets;
        {
            // The writer owns the stream once it is created; when creation fails the stream is
            // still ours, hence the delete below. The inner braces matter too: destroying the
            // writer finishes the header and trims the block to the bytes written, so octets is
            // complete only after them.
            auto* flux = new juce::MemoryOutputStream (octets, false);
            std::unique_ptr<juce::AudioFormatWriter> ecrivain (format.createWriterFor (flux, frequence, (unsigned) b.getNumChannels(),
                                                                                       bits, {}, 0));
            EXPECT_NE (ecrivain, nullptr);
            if (ecrivain == nullptr)
            {
                delete flux;
                return {};
            }
            ecrivain->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
        }
        return octets;
    }

    // The stream keeps its own copy of the bytes, so the reader returned may outlive the block it
    // was opened from.
    std::unique_ptr<rendu::LectureAudio> ouvrir (const juce::MemoryBlock& octets)
    {
        return rendu::ouvrirLecture (std::make_unique<juce::MemoryInputStream> (octets, true));
    }

    void ajouter (juce::MemoryBlock& m, const void* o, size_t n) { m.append (o, n); }
    // Takes exactly four bytes with no terminator, as chunk names want; a longer string is cut to
    // its first four.
    void ajouterTexte (juce::MemoryBlock& m, const char* t) { m.append (t, 4); }
    // Copies the value as the machine holds it: the result is little-endian on a little-endian
    // host, which be32 and be16 also count on when they swap.
    void le32 (juce::MemoryBlock& m, uint32_t v) { ajouter (m, &v, 4); }
    void le16 (juce::MemoryBlock& m, uint16_t v) { ajouter (m, &v, 2); }
    void be32 (juce::MemoryBlock& m, uint32_t v) { v = juce::ByteOrder::swap (v); ajouter (m, &v, 4); }
    void be16 (juce::MemoryBlock& m, uint16_t v) { v = juce::ByteOrder::swap (v); ajouter (m, &v, 2); }

    // A WAV by hand: any format tag and bits, the data size it claims and the bytes it holds.
    juce::MemoryBlock wav (int format, int canaux, int bits, uint32_t tailleAnnoncee, size_t octetsTenus,
                           bool avecData = true, uint32_t frequence = 48000)
    {
        juce::MemoryBlock m;
        ajouterTexte (m, "RIFF");
        // The outer size follows the bytes really held, not the announced ones, so only the data
        // chunk lies. The 36 is 4 for "WAVE", 24 for the fmt chunk and 8 for the data chunk's
        // header.
        le32 (m, (uint32_t) (36 + octetsTenus));
        ajouterTexte (m, "WAVE");
        ajouterTexte (m, "fmt ");
        le32 (m, 16);
        le16 (m, (uint16_t) format);
        le16 (m, (uint16_t) canaux);
        le32 (m, frequence);
        // Bytes per frame, rounded down: 16-bit stereo gives 4, 20-bit mono gives 20 / 8 = 2.
        // Raising the depth to at least 8 keeps 7 bits from giving a frame of zero bytes, so the
        // odd depth is what the reader has to object to.
        le32 (m, frequence * (uint32_t) (canaux * std::max (bits, 8) / 8));
        le16 (m, (uint16_t) (canaux * std::max (bits, 8) / 8));
        le16 (m, (uint16_t) bits);

        if (avecData)
        {
            ajouterTexte (m, "data");
            le32 (m, tailleAnnoncee);
            // Filled as 16-bit integers whatever format and depth the header names. An odd last
            // byte stays zero, and with nothing held the loop does not run.
            juce::MemoryBlock donnees (octetsTenus, true);
            auto* p = static_cast<int16_t*> (donnees.getData());
            for (size_t k = 0; k < octetsTenus / 2; ++k)
                p[k] = (int16_t) (8000.0 * std::sin ((double) k * 0.05));
            m.append (donnees.getData(), donnees.getSize());
        }
        return m;
    }

    // An RF64 of 16-bit stereo whose ds64 claims `taille` bytes of data.
    juce::MemoryBlock rf64 (uint64_t taille, size_t octetsTenus)
    {
        juce::MemoryBlock m;
        ajouterTexte (m, "RF64");
        // In an RF64 this value means that the true size stands in the ds64 chunk; the data chunk
        // below gets the same one.
        le32 (m, 0xffffffffu);
        ajouterTexte (m, "WAVE");
        ajouterTexte (m, "ds64");
        le32 (m, 28);
        // Unsigned on purpose: a size such as (uint64_t) -4096 simply wraps here, and reaches the
        // file as a huge number or, read as signed, a negative one.
        const uint64_t riff = taille + 100;
        ajouter (m, &riff, 8);
        ajouter (m, &taille, 8);
        // A frame of 16-bit stereo takes 4 bytes, so 800 bytes are announced as 200 frames.
        const uint64_t trames = taille / 4;
        ajouter (m, &trames, 8);
        le32 (m, 0);
        // The fmt and data chunks are those of a plain WAV, so they are borrowed from wav; the 12
        // bytes skipped are its "RIFF", size and "WAVE", already written above in their RF64 form.
        const auto reste = wav (1, 2, 16, 0xffffffffu, octetsTenus);
        m.append (static_cast<const char*> (reste.getData()) + 12, reste.getSize() - 12);
        return m;
    }

    // An AIFF or AIFF-C by hand, 44.1 kHz.
    juce::MemoryBlock aiff (int canaux, int16_t bits, uint32_t trames, size_t octetsTenus, bool avecSsnd = true,
                            const char* compression = nullptr)
    {
        // The body is built first because FORM must state its size ahead of it.
        juce::MemoryBlock corps;
        ajouterTexte (corps, compression != nullptr ? "AIFC" : "AIFF");
        ajouterTexte (corps, "COMM");
        // COMM holds 2 + 4 + 2 + 10 = 18 bytes; AIFF-C adds the four-letter compression type and
        // two bytes for an empty name, which makes 24.
        be32 (corps, compression != nullptr ? 24 : 18);
        be16 (corps, (uint16_t) canaux);
        be32 (corps, trames);
        be16 (corps, (uint16_t) bits);
        const unsigned char f44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        ajouter (corps, f44100, 10);
        if (compression != nullptr)
        {
            ajouterTexte (corps, compression);
            be16 (corps, 0);
        }
        if (avecSsnd)
        {
            ajouterTexte (corps, "SSND");
            // The chunk's size counts the offset and block size words written next, 8 bytes,
            // before the samples themselves.
            be32 (corps, (uint32_t) (8 + octetsTenus));
            be32 (corps, 0);
            be32 (corps, 0);
            juce::MemoryBlock donnees (octetsTenus, true);
            corps.append (donnees.getData(), donnees.getSize());
        }
        juce::MemoryBlock m;
        ajouterTexte (m, "FORM");
        be32 (m, (uint32_t) corps.getSize());
        m.append (corps.getData(), corps.getSize());
        return m;
    }

    // The length is cut to whole frames: 2.0 seconds give 96000, the 0:02,0 that FichiersAbimes
    // expects to be told of.
    juce::MemoryBlock flac (double secondes)
    {
        juce::FlacAudioFormat format;
        return ecrire (format, bruit (2, (int) (secondes * 48000.0), 48000.0), 48000.0, 16);
    }

    Execution lancer (juce::StringArray args)
    {
        // Bounded: a hang fails the test instead of stalling the run.
        args.insert (0, OSTRAL_RENDU);
        // Each insert goes to the front, so the command reads "timeout 60", the program, then its
        // arguments. A run cut by the limit exits with 124, a code that no test here expects.
        args.insert (0, "60");
        args.insert (0, "timeout");
        return executer (args);
    }

    // Lists one level, folders and hidden files included, so a leftover partial output shows up.
    // The sort is case-sensitive, and lists compared with the result must be in that same order.
    juce::StringArray contenu (const juce::File& dossier)
    {
        juce::StringArray noms;
        for (const auto& f : dossier.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            noms.add (f.getFileName());
        noms.sort (false);
        return noms;
    }
}

// Every format and depth the renderer reads comes out as the framework's readers give it, to the
// bit, read straight through or from a jump back.
TEST (LectureAudio, CommeLesLecteursDuCadre)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Cas { juce::AudioFormat* format; int bits; int canaux; };
    const Cas cas[] = { { &wav, 8, 1 }, { &wav, 16, 2 }, { &wav, 24, 2 }, { &wav, 32, 2 }, { &aiff, 8, 2 }, { &aiff, 16, 1 },
                        { &aiff, 24, 2 }, { &flac, 16, 2 }, { &flac, 24, 1 } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.format->getFormatName() + " " + juce::String (c.bits) + " bits, " + juce::String (c.canaux));
        // 30011 is not a multiple of the 4000 read at a time below, so the last piece is a short
        // one of 2011 frames.
        const auto octets = ecrire (*c.format, bruit (c.canaux, 30011, 44100.0), 44100.0, c.bits);
        // This stream only points into octets, which must therefore stay alive as long as the
        // reader.
        std::unique_ptr<juce::AudioFormatReader> cadre (c.format->createReaderFor (new juce::MemoryInputStream (octets, false), true));
        ASSERT_NE (cadre, nullptr);
        const int n = (int) cadre->lengthInSamples;
        juce::AudioBuffer<float> attendu (c.canaux, n), lu (c.canaux, n);
        cadre->read (&attendu, 0, n, 0, true, true);

        const auto lecture = ouvrir (octets);
        ASSERT_EQ (lecture->canaux(), c.canaux);
        EXPECT_EQ (lecture->frequence(), 44100.0);
        EXPECT_EQ (lecture->disponibles(), n);

        // The second argument is the place in the buffer, the third the place in the file. The
        // same value for both rebuilds the whole signal in lu, one piece after the other.
        for (int debut = 0; debut < n; debut += 4000)
            ASSERT_EQ (lecture->lire (lu, debut, debut, std::min (4000, n - debut)), std::min (4000, n - debut));
        // Reading from the very end returns zero frames, even though ten are asked for.
        EXPECT_EQ (lecture->lire (lu, 0, n, 10), 0);

        // The bytes are compared, not the values within a tolerance, so a different rounding in
        // the conversion to float would fail.
        for (int ch = 0; ch < c.canaux; ++ch)
            EXPECT_EQ (std::memcmp (lu.getReadPointer (ch), attendu.getReadPointer (ch), sizeof (float) * (size_t) n), 0);

        // Back to the middle, as the offline Auto starts where the loud part is.
        juce::AudioBuffer<float> milieu (c.canaux, 1000);
        ASSERT_EQ (lecture->lire (milieu, 0, 12345, 1000), 1000);
        for (int ch = 0; ch < c.canaux; ++ch)
            EXPECT_EQ (std::memcmp (milieu.getReadPointer (ch), attendu.getReadPointer (ch, 12345), sizeof (float) * 1000), 0);
    }
}

// Small valid files and states, each read back: the fuzzers' seeds when OSTRAL_GRAINES names a
// folder to write them in.
// Float samples at the edges of what a float holds, for the fuzzer to start from: a huge sine,
// one huge sample in silence (or pure silence with 0), infinities and NaN among them.
static juce::AudioBuffer<float> extremes (float niveau)
{
    // Written as 32-bit stereo this makes 7000 × 8 = 56000 bytes, below 65536 with room for the
    // header.
    juce::AudioBuffer<float> b (2, 7000);   // within the fuzzer's 64 KiB
    b.clear();
    // Only even samples carry the sine and the odd ones stay zero, so the signal jumps between
    // neighbouring samples instead of moving smoothly.
    for (int k = 0; k < b.getNumSamples(); k += 2)
        b.setSample (0, k, niveau * (float) std::sin (0.05 * k));
    b.setSample (1, 4000, niveau);
    // A level of 0 skips the infinity and the NaN as well, which keeps that buffer pure silence.
    if (niveau > 0.0f)
    {
        b.setSample (1, 100, std::numeric_limits<float>::infinity());
        b.setSample (1, 200, std::numeric_limits<float>::quiet_NaN());
    }
    return b;
}

// Each sample must open and give at least one frame before it is saved, so a seed that the reader
// rejects fails here instead of going unnoticed.
TEST (LectureAudio, EcrireDesGraines)
{
    DossierTemporaire d;
    const auto* dehors = std::getenv ("OSTRAL_GRAINES");
    // A relative name is taken from the working directory. Without the variable the seeds go to
    // the temporary folder, and the test still checks them.
    const auto dossier = dehors != nullptr ? juce::File::getCurrentWorkingDirectory().getChildFile (dehors) : d.dossier;
    const auto fichiers = dossier.getChildFile ("fichiers"), etats = dossier.getChildFile ("etats");
    ASSERT_TRUE (fichiers.createDirectory() && etats.createDirectory());

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiffCadre;
    juce::FlacAudioFormat flac;
    const juce::MemoryBlock graines[] = { ecrire (wav, bruit (1, 300, 48000.0), 48000.0, 16), ecrire (wav, bruit (2, 200, 44100.0), 44100.0, 24),
                                          ecrire (wav, bruit (2, 200, 48000.0), 48000.0, 32), ecrire (aiffCadre, bruit (2, 200, 44100.0), 44100.0, 16),
                                          ecrire (aiffCadre, bruit (1, 300, 96000.0), 96000.0, 24), ecrire (flac, bruit (2, 700, 48000.0), 48000.0, 16),
                                          ecrire (flac, bruit (1, 500, 44100.0), 44100.0, 24), rf64 (800, 800), aiff (2, 16, 100, 400, true, "sowt"),
                                          ecrire (wav, extremes (3.0e38f), 8000.0, 32), ecrire (wav, extremes (1.0e6f), 8000.0, 32),
                                          ecrire (wav, extremes (0.0f), 8000.0, 32) };
    // Copied to a vector because the tagged files are added to it further down.
    std::vector<juce::MemoryBlock> toutes (std::begin (graines), std::end (graines));

    // Tagged files from the renderer's own writer, read back by its readers: the tags' chunks
    // among the seeds too.
    ecriture::Etiquettes etiquettes;
    etiquettes.titre = "Titre";
    // The text holds bytes beyond ASCII, so it must be handed over explicitly as UTF-8.
    etiquettes.artiste = juce::CharPointer_UTF8 ("Zo\xc3\xa9");
    etiquettes.piste = "7";
    etiquettes.bext.set ("bwav description", "prise 2");

    for (const auto conteneur : { ecriture::Conteneur::wav, ecriture::Conteneur::flac, ecriture::Conteneur::aiff })
    {
        const auto f = d.dossier.getChildFile (juce::String ("etiquettes") + ecriture::EcritureAudio::extension (conteneur));
        {
            // The inner block finishes and destroys the writer before the file is loaded back, so
            // the bytes read are those of a closed file.
            ecriture::EcritureAudio e (f, 44100.0, 2, 16, conteneur, etiquettes);
            e.ecrire (bruit (2, 400, 44100.0), 0, 400);
            e.terminer();
        }
        juce::MemoryBlock octets;
        f.loadFileAsData (octets);
        const auto lues = ouvrir (octets)->etiquettes();
        EXPECT_EQ (lues.titre, "Titre");
        EXPECT_EQ (lues.artiste, etiquettes.artiste);
        EXPECT_EQ (lues.piste, conteneur == ecriture::Conteneur::aiff ? "" : "7");   // AIFF has no place for it
        EXPECT_EQ (lues.bext["bwav description"], conteneur == ecriture::Conteneur::wav ? "prise 2" : "");
        toutes.push_back (octets);
    }

    for (size_t i = 0; i < toutes.size(); ++i)
    {
        const auto lecture = ouvrir (toutes[i]);
        juce::AudioBuffer<float> b (lecture->canaux(), 1000);
        // Many seeds hold fewer than the 1000 frames asked for, so a short count is accepted and
        // only an empty read fails.
        EXPECT_GT (lecture->lire (b, 0, 0, 1000), 0) << i;
        // The name is the index in the list, graine0 to graine14 with twelve built samples and
        // three tagged ones; inserting a sample in the middle renames those after it.
        ASSERT_TRUE (fichiers.getChildFile ("graine" + juce::String (i)).replaceWithData (toutes[i].getData(), toutes[i].getSize()));
    }

    OstralProcessor p (OstralProcessor::Liaison::aucune);
    for (float plafond : { -1.0f, -3.5f })
    {
        ostral::Reglages r;
        r.plafond = plafond;
        p.poserReglages (r);
        juce::MemoryBlock etat;
        p.getStateInformation (etat);
        // The sign is dropped from the name: a ceiling of −3.5 goes to etat3.5.
        ASSERT_TRUE (etats.getChildFile ("etat" + juce::String (-plafond)).replaceWithData (etat.getData(), etat.getSize()));
    }
}

// Damaged and unsupported files, as an unlucky user meets them: no death by signal, no hang, the
// message and the status documented, and nothing touched but the output.
TEST (RenduCli, FichiersAbimes)
{
    const auto f2 = flac (2.0);
    auto flacMenteur = f2;   // STREAMINFO claims 2^36 − 1 samples
    {
        // The STREAMINFO content starts at byte 8, after the "fLaC" mark and the block's 4-byte
        // header. Its 36-bit sample count takes the low half of byte 13 and bytes 14 to 17. The
        // high half of byte 13 belongs to the bit depth and must be kept, or the file would be
        // wrong in a second way.
        auto* o = static_cast<unsigned char*> (flacMenteur.getData());
        o[8 + 13] = (unsigned char) ((o[8 + 13] & 0xf0) | 0x0f);
        std::memset (o + 8 + 14, 0xff, 4);
    }
    // Half of the bytes is not exactly half of the duration, since the compressed frames vary in
    // size; that is why the message expected for this file stops at "0:0".
    juce::MemoryBlock flacMoitie (f2.getData(), f2.getSize() / 2);

    juce::MemoryBlock nonFinis;
    {
        juce::AudioBuffer<float> b = bruit (2, 48000, 48000.0);
        // These 10 NaN and the 5 infinities in the other channel make the 15 samples that the
        // message must count. They survive in the file because a 32-bit WAV from this writer is
        // floating point.
        for (int k = 0; k < 10; ++k)
            b.setSample (0, 1000 + k, std::numeric_limits<float>::quiet_NaN());
        for (int k = 0; k < 5; ++k)
            b.setSample (1, 2000 + k, -std::numeric_limits<float>::infinity());
        juce::WavAudioFormat format;
        nonFinis = ecrire (format, b, 48000.0, 32);
    }

    // refuse expects exit code 1 and no output file; tronque and bon expect 0 and, when rendering,
    // an output.
    enum { refuse, tronque, bon };
    struct Cas { const char* nom; juce::MemoryBlock octets; int issue; const char* message; };
    // The times follow from the bytes held: 96000 bytes of 16-bit stereo are 24000 frames, 0.5 s
    // at 48 kHz, whatever the header says. In wav-coupe.wav the 192000 bytes announced make the
    // 1.0 s quoted beside it.
    const Cas cas[] = {
        { "aiff-0-bits.aif", aiff (2, 0, 1000, 0, false), refuse, "entiers de 0 bits" },
        { "aiff-4-bits.aif", aiff (1, 4, 1000, 500), refuse, "entiers de 4 bits" },
        { "aiff-23041-bits.aif", aiff (1, 23041, 1000, 500), refuse, "entiers de 23041 bits" },
        { "aiff-negatif.aif", aiff (1, -16, 1000, 500), refuse, "entiers de -16 bits" },
        { "aiff-sans-ssnd.aif", aiff (2, 16, 44100, 0, false), refuse, "SSND" },
        { "aifc-ulaw.aif", aiff (1, 16, 100, 200, true, "ulaw"), refuse, "AIFF-C compressé (ulaw)" },
        { "aifc-fl64.aif", aiff (1, 64, 100, 800, true, "fl64"), refuse, "virgule flottante de 64 bits" },
        { "wav-entete-seul.wav", wav (1, 2, 16, 0, 0, false), refuse, "pas de bloc « data »" },
        { "wav-7-bits.wav", wav (1, 1, 7, 1000, 1000), refuse, "entiers de 7 bits" },
        { "wav-12-bits.wav", wav (1, 1, 12, 1000, 1000), refuse, "entiers de 12 bits" },
        { "wav-20-bits.wav", wav (1, 1, 20, 1200, 1200), refuse, "entiers de 20 bits" },
        { "wav-33-bits.wav", wav (1, 1, 33, 1000, 1000), refuse, "entiers de 33 bits" },
        { "wav-64-bits.wav", wav (1, 1, 64, 1600, 1600), refuse, "entiers de 64 bits" },
        { "wav-flottant-16.wav", wav (3, 1, 16, 1000, 1000), refuse, "virgule flottante de 16 bits" },
        { "wav-flottant-64.wav", wav (3, 1, 64, 1600, 1600), refuse, "virgule flottante de 64 bits" },
        { "wav-mp3.wav", wav (0x55, 1, 16, 1000, 1000), refuse, "WAV compressé (format 0x0055)" },
        { "wav-ffffffff.wav", wav (1, 2, 16, 0xffffffffu, 96000), tronque, "s'arrête à 0:00,5" },
        { "wav-coupe.wav", wav (1, 2, 16, 192000, 96000), tronque, "s'arrête à 0:00,5 alors que son en-tête annonce 0:01,0" },
        { "rf64-2p62.wav", rf64 (1ull << 62, 96000), tronque, "s'arrête à 0:00,5" },
        { "rf64-negatif.wav", rf64 ((uint64_t) -4096, 96000), tronque, "s'arrête à 0:00,5" },
        { "flac-2p36.flac", flacMenteur, tronque, "s'arrête à 0:02,0" },
        { "flac-moitie.flac", flacMoitie, tronque, "s'arrête à 0:0" },
        { "flac-nomme.wav", f2, bon, "" },
        { "non-finis.wav", nonFinis, bon, "non-finis.wav contient 15 échantillons non finis" },
    };

    for (const auto& c : cas)
    {
        DossierTemporaire d;
        const auto entree = d[c.nom];
        ASSERT_TRUE (entree.replaceWithData (c.octets.getData(), c.octets.getSize()));

        // Each file goes through a render, then a measurement. The first argument tells the two
        // modes apart below: it is the input's path in one, "--mesure" in the other.
        for (const auto& mode : { juce::StringArray { entree.getFullPathName(), d["sortie.wav"].getFullPathName() },
                                  juce::StringArray { "--mesure", entree.getFullPathName() } })
        {
            SCOPED_TRACE (juce::String (c.nom) + ", " + mode[0]);
            const auto e = lancer (mode);
            EXPECT_EQ (e.code, c.issue == refuse ? 1 : 0) << e.sortie;
            EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 (c.message))) << e.sortie;

            // The input as it was; the output only from a render that went through.
            EXPECT_EQ (entree.getSize(), (int64_t) c.octets.getSize());
            const bool sortie = mode[0] != "--mesure" && c.issue != refuse;
            auto attendu = sortie ? juce::StringArray ({ c.nom, "sortie.wav" }) : juce::StringArray ({ c.nom });
            // Sorted like contenu's result, since the input's name may fall on either side of the
            // output's: "aiff-…" before "sortie.wav", "wav-…" after it.
            attendu.sort (false);
            EXPECT_EQ (contenu (d.dossier), attendu);

            if (sortie && c.issue == tronque)
            {
                // 96000 frames are the 2 s of the longest source here, so an output stretched
                // towards the announced length would fail.
                EXPECT_LE (lireWav (d["sortie.wav"]).getNumSamples(), 96000);
            }
            // The measurement that follows must find the input alone in the folder, so the
            // render's output has to go first.
            d["sortie.wav"].deleteFile();
        }
    }
}

// An existing destination that is not a regular file is never replaced: a device is written to
// as a stream, anything else is refused before anything is written.
TEST (RenduCli, DestinationsQuiNeSontPasDesFichiers)
{
    DossierTemporaire d;
    juce::WavAudioFormat format;
    const auto octets = ecrire (format, bruit (2, 24000, 48000.0), 48000.0, 16);
    ASSERT_TRUE (d["in.wav"].replaceWithData (octets.getData(), octets.getSize()));
    // Nothing reads from this pipe, so a program that simply opened it for writing would block;
    // the time limit in lancer would then end the run.
    ASSERT_EQ (::mkfifo (d["tube"].getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (d["vide"].createDirectory());

    const auto vers = [&] (const juce::String& sortie) { return lancer ({ d["in.wav"].getFullPathName(), sortie }); };

    auto e = vers ("/dev/null");
    EXPECT_EQ (e.code, 0) << e.sortie;
    struct stat etat {};
    // Looked at after the render: still a character device, so the output went through it and no
    // regular file took its place.
    ASSERT_EQ (::stat ("/dev/null", &etat), 0);
    EXPECT_TRUE (S_ISCHR (etat.st_mode));

    // Refused before any work, as an output over the input is.
    for (const char* nom : { "tube", "vide" })
    {
        SCOPED_TRACE (nom);
        e = vers (d[nom].getFullPathName());
        EXPECT_EQ (e.code, 2) << e.sortie;
        EXPECT_TRUE (e.sortie.contains ("n'est pas un fichier ordinaire")) << e.sortie;
    }

    // After both refusals the pipe is still a pipe and the folder still a folder, and the listing
    // below shows that no partial file was left beside them.
    ASSERT_EQ (::stat (d["tube"].getFullPathName().toRawUTF8(), &etat), 0);
    EXPECT_TRUE (S_ISFIFO (etat.st_mode));
    EXPECT_TRUE (d["vide"].isDirectory());
    EXPECT_EQ (contenu (d.dossier), juce::StringArray ({ "in.wav", "tube", "vide" }));
}

// An option's value reads whole as one number, or it is refused.
TEST (RenduCli, ValeursDOptions)
{
    DossierTemporaire d;
    juce::WavAudioFormat format;
    const auto octets = ecrire (format, bruit (1, 4800, 48000.0), 48000.0, 16);
    ASSERT_TRUE (d["in.wav"].replaceWithData (octets.getData(), octets.getSize()));

    struct Cas { const char* option; const char* valeur; int code; };
    // A comma is accepted as the decimal mark, and so is the typographic minus U+2212. Its literal
    // is split before "1,5" because a hexadecimal escape would otherwise take the digit 1 as part
    // of itself.
    const Cas cas[] = { { "--entree", "5-3", 2 }, { "--entree", "..5", 2 }, { "--entree", "6.5.5", 2 }, { "--entree", "--1", 2 },
                        { "--entree", "0x10", 2 }, { "--entree", "6,5", 0 }, { "--plafond", "\xe2\x88\x92" "1,5", 0 },
                        { "--plafond", "-0.5", 0 } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.option) + " " + juce::String (juce::CharPointer_UTF8 (c.valeur)));
        const auto e = lancer ({ c.option, juce::CharPointer_UTF8 (c.valeur), d["in.wav"].getFullPathName(), d["out.wav"].getFullPathName() });
        EXPECT_EQ (e.code, c.code) << e.sortie;
        if (c.code == 2)
        {
            EXPECT_TRUE (e.sortie.contains ("valeur invalide pour")) << e.sortie;
        }
    }
}

// A render stopped by a signal leaves no hidden file; one left by a writer that died is swept by
// the next render of the same output, and a live writer's is left alone.
TEST (RenduCli, InterrompuSansReste)
{
    DossierTemporaire d;
    juce::WavAudioFormat format;
    // One minute of stereo at 96 kHz, long enough for the render to be still at work when the
    // signal reaches it.
    const auto octets = ecrire (format, bruit (2, 96000 * 60, 96000.0), 96000.0, 16);
    ASSERT_TRUE (d["long.wav"].replaceWithData (octets.getData(), octets.getSize()));

    struct Signal { const char* nom; int numero; };
    for (const auto [signal, numero] : { Signal { "INT", SIGINT }, Signal { "TERM", SIGTERM }, Signal { "HUP", SIGHUP } })
    {
        SCOPED_TRACE (signal);
        // The render runs in the background while the shell looks for its hidden partial file, at
        // most 400 times 0.02 s, so the signal lands once writing has begun. It is sent to
        // timeout, which passes it on to the render. The shell then reports 128 plus the signal's
        // number: 130 for INT, 143 for TERM, 129 for HUP.
        const auto e = executer ({ "sh", "-c", juce::String ("cd '") + d.dossier.getFullPathName() + "' || exit 1; "
                                   "timeout 60 '" OSTRAL_RENDU "' --entree 12 long.wav sortie.wav & p=$!; "
                                   "for i in $(seq 400); do ls -a | grep -q partiel && break; sleep 0.02; done; "
                                   "sleep 0.1; kill -" + signal + " $p; wait $p; echo fin $?" });
        EXPECT_TRUE (e.sortie.contains ("fin " + juce::String (128 + numero))) << e.sortie;   // died of it
        EXPECT_EQ (contenu (d.dossier), juce::StringArray ({ "long.wav" })) << e.sortie;
    }

    // The number in the name is the writer's process: 999999999 is beyond what Linux hands out, so
    // that writer counts as dead, while this test's own number is certainly alive. The third name,
    // below, carries no process number and must be swept as well.
    const auto mort = d[".court.wav.partiel-999999999-1a2b"], vivant = d[(".court.wav.partiel-" + juce::String ((int) ::getpid()) + "-3c4d").toRawUTF8()];
    const auto ancien = d[".court.wav.partiel-5e6f7a8b"];
    for (const auto& f : { mort, vivant, ancien })
        ASSERT_TRUE (f.replaceWithText ("reste"));

    const auto court = ecrire (format, bruit (2, 4800, 48000.0), 48000.0, 16);
    ASSERT_TRUE (d["court-in.wav"].replaceWithData (court.getData(), court.getSize()));
    // The leftovers are named after court.wav, so the output must have that very name for the
    // sweep to concern them.
    const auto e = lancer ({ d["court-in.wav"].getFullPathName(), d["court.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 0) << e.sortie;
    EXPECT_FALSE (mort.exists());
    EXPECT_FALSE (ancien.exists());
    EXPECT_TRUE (vivant.exists());
}

// The renderer's processor stays off the companion link: a companion listening on the link's
// port hears nothing from it.
TEST (RenduCli, SansLiaison)
{
    DossierTemporaire d;
    juce::WavAudioFormat format;
    const auto octets = ecrire (format, bruit (2, 48000 * 8, 48000.0), 48000.0, 16);
    ASSERT_TRUE (d["in.wav"].replaceWithData (octets.getData(), octets.getSize()));

    juce::StreamingSocket compagnon;
    const int port = 24310;
    // Listening starts before the render, so an attempt to connect at any moment of the run would
    // be held in the queue until it is looked at below.
    ASSERT_TRUE (compagnon.createListener (port, "127.0.0.1"));

    const auto e = executer ({ "env", "BELVANE_PORT_ESSAI=" + juce::String (port), OSTRAL_RENDU, "--auto",
                               d["in.wav"].getFullPathName(), d["out.wav"].getFullPathName() });
    EXPECT_EQ (e.code, 0) << e.sortie;
    // Zero means that the half second passed with no connection waiting; a pending one would give
    // 1 and a socket error −1, so both fail the test.
    EXPECT_EQ (compagnon.waitUntilReady (true, 500), 0);
}
