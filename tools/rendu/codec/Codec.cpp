/*
 * Encodes the audio passing through with a lossy codec and decodes it again at once, to measure
 * the peak and loudness that the codec gives back, while the blocks themselves go on unchanged. On
 * the caller's thread, samples go through a converter and a FIFO to the encoder; packets then
 * cross a bounded queue to a second thread that decodes, trims and measures them. The calls must
 * come in the order preparer, recevoir for the blocks, finir, which fills the result. A table of
 * codec families drives the names, the limits and the reading of the command line's list. Without
 * OSTRAL_CODECS, lireCodecs and preparer throw.
 */
#include "Codec.h"

#include "belvane/Analyseur.h"
#include "belvane/MesureCrete.h"
#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"
#include "belvane/texte/Options.h"

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#if OSTRAL_CODECS
// These are C headers: without C linkage the calls would look for mangled C++ names and fail to
// link.
extern "C"
{
 #include <libavcodec/avcodec.h>
 #include <libavutil/audio_fifo.h>
 #include <libavutil/channel_layout.h>
 #include <libavutil/error.h>
 #include <libavutil/log.h>
 #include <libswresample/swresample.h>
}
#endif

namespace rendu
{

namespace
{
    using belvane::texte::tr;
    using belvane::texte::trf;

    // Each family as the command line names it, the encoder of libavcodec that makes it, the
    // bit rates it takes.
    struct Famille
    {
        Codec::Famille famille;
        const char* nom;
        const char* affiche;
        const char* encodeur;
        int kbpsMin, kbpsMax;
    };

    // The names must stay in lower case, since lireCodecs lowers the user's text before comparing.
    // The first entry is also what famille() falls back on.
    const Famille familles[] = {
        { Codec::Famille::aac, "aac", "AAC", "aac", 32, 512 },
        { Codec::Famille::mp3, "mp3", "MP3", "libmp3lame", 32, 320 },
        { Codec::Famille::opus, "opus", "Opus", "libopus", 16, 510 },
        { Codec::Famille::vorbis, "vorbis", "Vorbis", "libvorbis", 48, 500 },
    };

    const Famille& famille (Codec::Famille f)
    {
        for (const auto& x : familles)
            if (x.famille == f)
                return x;
        return familles[0];
    }

    // Asked of libavcodec at run time, because encoders such as libmp3lame or libopus are there
    // only if the library was built with them.
    bool encodeurPresent (const Famille& f)
    {
       #if OSTRAL_CODECS
        return avcodec_find_encoder_by_name (f.encodeur) != nullptr;
       #else
        juce::ignoreUnused (f);
        return false;
       #endif
    }

    // The names that can really be used here, for error messages; empty when no encoder is
    // present.
    juce::String disponibles()
    {
        juce::StringArray noms;
        for (const auto& f : familles)
            if (encodeurPresent (f))
                noms.add (f.nom);
        return noms.joinIntoString (", ");
    }
}

// The form lireCodecs reads back, such as "aac:256".
juce::String Codec::nom() const
{
    // Inside Codec, famille alone is the member; the rendu:: prefix reaches the table lookup of
    // the same name.
    return juce::String (rendu::famille (famille).nom) + ":" + juce::String (kbps);
}

juce::String Codec::enTexte() const
{
    return famille == Famille::aac ? trf ("%1 %2 kb/s (libavcodec)", { rendu::famille (famille).affiche, juce::String (kbps) })
                                   : trf ("%1 %2 kb/s", { rendu::famille (famille).affiche, juce::String (kbps) });
}

bool codecsDisponibles()
{
    return OSTRAL_CODECS != 0;
}

// A codec whose encoder is absent is dropped without an error, unlike in lireCodecs, where the
// user asked for it by name. The list may therefore be shorter than five, or empty.
std::vector<Codec> codecsParDefaut()
{
    using F = Codec::Famille;
    std::vector<Codec> tous { { F::aac, 256 }, { F::aac, 128 }, { F::vorbis, 320 }, { F::opus, 160 }, { F::mp3, 320 } };
    std::vector<Codec> presents;
    for (const auto& c : tous)
        if (encodeurPresent (famille (c.famille)))
            presents.push_back (c);
    return presents;
}

// Reads a list such as "aac:256,opus:160" and keeps its order. The first bad entry throws, so the
// caller gets either a list that is wholly valid and not empty, or an ErreurOption.
std::vector<Codec> lireCodecs (const juce::String& option, const juce::String& liste)
{
    using belvane::texte::ErreurOption;

    // Tested first: without libavcodec each codec would otherwise be reported as unknown, which
    // hides the real cause.
    if (! codecsDisponibles())
        throw ErreurOption { trf ("%1 : cette version d'ostral-rendu est construite sans libavcodec, qui encode et décode les codecs",
                                  { option }) };

    std::vector<Codec> codecs;
    for (const auto& morceau : juce::StringArray::fromTokens (liste, ",", ""))
    {
        // With no colon, nom takes the whole entry and debit is empty: "aac" alone passes the name
        // test and is refused at the rate.
        const auto nom = morceau.upToFirstOccurrenceOf (":", false, false).trim().toLowerCase();
        const auto debit = morceau.fromFirstOccurrenceOf (":", false, false).trim();
        const Famille* f = nullptr;
        for (const auto& x : familles)
            if (nom == x.nom)
                f = &x;

        if (f == nullptr || ! encodeurPresent (*f))
            throw ErreurOption { trf ("%1 : codec inconnu ou absent : « %2 » (%3)", { option, nom, disponibles() }) };

        const auto kbps = belvane::texte::lireNombre (debit);
        // The order matters: has_value() guards the dereferences, and whole value and range are
        // settled before the cast to int below. For aac, 256 passes; 192.5 and 600 do not.
        if (! morceau.containsChar (':') || ! kbps.has_value() || *kbps != std::floor (*kbps) || *kbps < f->kbpsMin || *kbps > f->kbpsMax)
            throw ErreurOption { trf ("%1 : « %2 » : le débit de %3 va de %4 à %5 kb/s (%6:256)",
                                      { option, morceau.trim(), f->affiche, juce::String (f->kbpsMin), juce::String (f->kbpsMax), f->nom }) };

        const Codec c { f->famille, (int) *kbps };
        // The same family at two rates is allowed, as in aac:256,aac:128; only the same pair is a
        // duplicate.
        for (const auto& autre : codecs)
            if (autre.famille == c.famille && autre.kbps == c.kbps)
                throw ErreurOption { trf ("%1 : %2 est donné deux fois", { option, c.nom() }) };
        codecs.push_back (c);
    }

    if (codecs.empty())
        throw ErreurOption { trf ("%1 attend des codecs, comme aac:256,mp3:320,opus:160 (%2)", { option, disponibles() }) };
    return codecs;
}

#if OSTRAL_CODECS

namespace
{
    juce::String raison (int code)
    {
        char texte[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror (code, texte, sizeof (texte));
        return juce::String::fromUTF8 (texte);
    }

    // The format ffmpeg's command line hands an encoder a stream in: the stream's own (packed
    // or planar) when the encoder takes it, else floats.
    AVSampleFormat formatPour (const AVCodec* encodeur, AVSampleFormat entree)
    {
        // A null list means the encoder states no restriction, so the master's format goes in as
        // it is.
        const auto* f = encodeur->sample_fmts;
        if (f == nullptr)
            return entree;

        // A 16-bit master stays in integers for an encoder that takes planar 16-bit, and goes to
        // planar floats for one that takes only those, like libavcodec's own AAC.
        for (const auto* g = f; *g != AV_SAMPLE_FMT_NONE; ++g)
            if (*g == entree || *g == av_get_planar_sample_fmt (entree))
                return *g;
        for (const auto* g = f; *g != AV_SAMPLE_FMT_NONE; ++g)
            if (*g == AV_SAMPLE_FMT_FLT || *g == AV_SAMPLE_FMT_FLTP)
                return *g;
        return f[0];
    }

    // The rate it takes nearest the stream's: the stream's own when it takes it.
    int frequencePour (const AVCodec* encodeur, int frequence)
    {
        const auto* f = encodeur->supported_samplerates;
        if (f == nullptr)
            return frequence;

        // The list ends with 0. A 44100 Hz master goes to 48000 for Opus, 3900 away, where the
        // next rate down, 24000, is 20100 away. On a tie the first listed stays, as the comparison
        // is strict.
        int meilleure = f[0];
        for (const auto* g = f; *g != 0; ++g)
            if (std::abs (*g - frequence) < std::abs (meilleure - frequence))
                meilleure = *g;
        return meilleure;
    }

    // Lets unique_ptr own a packet, so those still queued when an essay is dropped are freed with
    // the deque.
    struct LibererPaquet
    {
        void operator() (AVPacket* p) const { av_packet_free (&p); }
    };
    using Paquet = std::unique_ptr<AVPacket, LibererPaquet>;
}

// Everything one essay holds. The encoder, its converter, the FIFO and pts belong to the caller's
// thread; the decoder, its converter and the two measures belong to the decoding thread until it
// is joined.
struct EssaiCodec::Etat
{
    Codec codec;
    int bits;
    bool flottant;
    int canaux = 1;
    AVSampleFormat formatMaitre = AV_SAMPLE_FMT_FLT;   // the master's samples, interleaved
    AVCodecContext* encodeur = nullptr;
    AVCodecContext* decodeur = nullptr;
    SwrContext* versEncodeur = nullptr;   // the master's format and rate to the encoder's
    SwrContext* versFlottants = nullptr;  // the decoder's format to planar floats
    AVAudioFifo* attente = nullptr;       // converted samples waiting for a whole frame
    AVFrame* trame = nullptr;
    AVFrame* decodee = nullptr;
    AVPacket* paquet = nullptr;
    int64_t pts = 0;
    int64_t recus = 0;                    // master samples received
    std::vector<uint8_t> maitre;          // one block of the master, in its format

    // The decode and its measure run on a thread of their own beside the encoder (the other
    // core is often idle while the slowest encoder runs): packets are handed on through a short
    // queue, so memory stays bounded, each with the master samples received when it was made.
    struct Envoi
    {
        Paquet paquet;                    // none: the end
        int64_t recus = 0;
    };
    static constexpr size_t envoisMax = 64;
    std::mutex verrou;
    // Serves both directions, a packet to take and room to put one, hence notify_all everywhere
    // and a predicate on each wait.
    std::condition_variable change;
    std::deque<Envoi> envois;             // [verrou]
    bool arret = false;                   // [verrou] the essay is dropped
    std::exception_ptr erreurDecodage;    // [verrou]
    std::thread decodage;

    // [the decoding thread, once it runs]
    int64_t recusAuPaquet = 0;            // master samples received when this packet was made
    int64_t aSauter = 0;                  // the encoder's priming, to trim from the decode
    int64_t decodes = 0;                  // decoded samples kept
    std::vector<float> flottants[2];      // one decoded frame, planar floats
    belvane::MesureCrete crete;
    belvane::Analyseur analyseur;

    ~Etat()
    {
        // The thread must be joined before anything is freed: it may still be using the decoder
        // and the buffers, and destroying a joinable std::thread ends the program.
        arreter();
        avcodec_free_context (&encodeur);
        avcodec_free_context (&decodeur);
        swr_free (&versEncodeur);
        swr_free (&versFlottants);
        if (attente != nullptr)
            av_audio_fifo_free (attente);
        av_frame_free (&trame);
        av_frame_free (&decodee);
        av_packet_free (&paquet);
    }

    [[noreturn]] void echouer (const juce::String& quoi, int code) const
    {
        throw ErreurCodec { trf ("%1 : %2 : %3", { codec.enTexte(), quoi, raison (code) }) };
    }

    // The libraries return negative codes for errors and counts or zero otherwise, so a sample
    // count from swr_convert can be checked here too.
    void verifier (int code, const char* quoi) const
    {
        if (code < 0)
            echouer (tr (quoi), code);
    }

    // Builds the whole chain for a master of c channels, one or two, as flottants has room for
    // two. A step that fails throws, and what was already allocated is freed by ~Etat.
    void ouvrir (double frequenceMaitre, int c)
    {
        // libavcodec's own notes (timestamps of skipped samples, an encoder's statistics) are
        // not the user's business; its errors come back here as codes.
        av_log_set_level (AV_LOG_QUIET);
        canaux = c;
        // 24-bit masters go in 32-bit integers, the narrowest of these formats that holds them
        // exactly.
        formatMaitre = flottant ? AV_SAMPLE_FMT_FLT : bits <= 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;

        const auto* e = avcodec_find_encoder_by_name (famille (codec.famille).encodeur);
        if (e == nullptr)
            throw ErreurCodec { trf ("%1 : encodeur absent de libavcodec", { codec.enTexte() }) };

        AVChannelLayout disposition {};
        av_channel_layout_default (&disposition, canaux);

        encodeur = avcodec_alloc_context3 (e);
        encodeur->sample_fmt = formatPour (e, formatMaitre);
        encodeur->sample_rate = frequencePour (e, (int) std::lround (frequenceMaitre));
        encodeur->bit_rate = (int64_t) codec.kbps * 1000;
        // One tick is one sample, so pts simply counts the samples sent.
        encodeur->time_base = { 1, encodeur->sample_rate };
        encodeur->thread_count = 1;   // the command line's single-threaded encodes are deterministic
        encodeur->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;   // as the containers that carry them ask
        av_channel_layout_copy (&encodeur->ch_layout, &disposition);
        verifier (avcodec_open2 (encodeur, e, nullptr), "l'encodeur ne s'ouvre pas");

        const auto* d = avcodec_find_decoder (encodeur->codec_id);
        if (d == nullptr)
            throw ErreurCodec { trf ("%1 : décodeur absent de libavcodec", { codec.enTexte() }) };
        decodeur = avcodec_alloc_context3 (d);
        decodeur->sample_rate = encodeur->sample_rate;
        decodeur->thread_count = 1;
        av_channel_layout_copy (&decodeur->ch_layout, &disposition);
        // With global headers the encoder puts its setup data here instead of in the packets, so
        // the decoder needs its own copy before it opens. The allocation uses libav's allocator
        // because the context frees it, and its extra bytes must be zero since bitstream readers
        // may run past the end.
        if (encodeur->extradata_size > 0)
        {
            decodeur->extradata = static_cast<uint8_t*> (av_mallocz ((size_t) encodeur->extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy (decodeur->extradata, encodeur->extradata, (size_t) encodeur->extradata_size);
            decodeur->extradata_size = encodeur->extradata_size;
        }
        verifier (avcodec_open2 (decodeur, d, nullptr), "le décodeur ne s'ouvre pas");

        verifier (swr_alloc_set_opts2 (&versEncodeur, &disposition, encodeur->sample_fmt, encodeur->sample_rate,
                                       &disposition, formatMaitre, (int) std::lround (frequenceMaitre), 0, nullptr),
                  "conversion impossible vers l'encodeur");
        verifier (swr_init (versEncodeur), "conversion impossible vers l'encodeur");

        // 4096 is only a starting size: the FIFO grows when more is written.
        attente = av_audio_fifo_alloc (encodeur->sample_fmt, canaux, 4096);
        trame = av_frame_alloc();
        decodee = av_frame_alloc();
        paquet = av_packet_alloc();
        aSauter = encodeur->initial_padding;

        crete.preparer (canaux);
        analyseur.preparer (encodeur->sample_rate, canaux);
        av_channel_layout_uninit (&disposition);
        // Started last, so that the thread finds the decoder, the trim count and the measures
        // ready.
        decodage = std::thread ([this] { decoderAPart(); });
    }

    // n master samples of each channel of `bloc`, in the master's own format: integers are
    // exactly the steps the floats stand for.
    void convertirMaitre (const juce::AudioBuffer<float>& bloc, int premier, int n)
    {
        const int taille = av_get_bytes_per_sample (formatMaitre);
        maitre.resize ((size_t) (n * canaux * taille));

        for (int c = 0; c < canaux; ++c)
        {
            // A block with fewer channels than the master repeats its last one: a mono block fills
            // both sides of a stereo master.
            const float* x = bloc.getReadPointer (std::min (c, bloc.getNumChannels() - 1), premier);
            for (int i = 0; i < n; ++i)
            {
                uint8_t* o = maitre.data() + (size_t) ((i * canaux + c) * taille);
                if (formatMaitre == AV_SAMPLE_FMT_S16)
                {
                    // At 16 bits, 0.5 gives 16384.
                    const auto v = (int16_t) std::lround (x[i] * 32768.0f);
                    std::memcpy (o, &v, sizeof (v));
                }
                else if (formatMaitre == AV_SAMPLE_FMT_S32)
                {
                    // One 24-bit step, 1/8388608, becomes 256: the master's bits sit at the top
                    // and the low eight stay zero.
                    const auto v = (int32_t) std::lround ((double) x[i] * 2147483648.0);
                    std::memcpy (o, &v, sizeof (v));
                }
                else
                {
                    std::memcpy (o, &x[i], sizeof (float));
                }
            }
        }
    }

    // Converted samples (or the converter's end, with nothing in) into the waiting frames.
    void convertir (const uint8_t* entree, int n)
    {
        // An upper bound that counts what the resampler still holds: 441 samples going from 44100
        // to 48000 Hz make about 480.
        const int places = swr_get_out_samples (versEncodeur, n);
        if (places <= 0)
            return;

        uint8_t** sorties = nullptr;
        verifier (av_samples_alloc_array_and_samples (&sorties, nullptr, canaux, places, encodeur->sample_fmt, 0), "mémoire");
        const uint8_t* entrees[1] = { entree };
        // A null input drains the samples the resampler kept back for its filter.
        const int faits = swr_convert (versEncodeur, sorties, places, entree != nullptr ? entrees : nullptr, n);
        if (faits > 0)
            av_audio_fifo_write (attente, reinterpret_cast<void**> (sorties), faits);
        // The planes share one allocation, so freeing the first frees them all. The error check
        // comes after, as its throw would otherwise leak both.
        av_freep (&sorties[0]);
        av_freep (&sorties);
        verifier (faits, "conversion impossible vers l'encodeur");
    }

    // Whole frames to the encoder; at the end, the rest, as the encoder takes a last frame.
    void encoderAttente (bool fin)
    {
        // An encoder free of a fixed frame size gets all that waits in one frame. The floor of 1
        // in taille keeps an empty FIFO from entering the loop.
        const bool libre = (encodeur->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0 || encodeur->frame_size <= 0;
        const int taille = libre ? std::max (av_audio_fifo_size (attente), 1) : encodeur->frame_size;

        while (av_audio_fifo_size (attente) >= taille || (fin && av_audio_fifo_size (attente) > 0))
        {
            const int n = std::min (taille, av_audio_fifo_size (attente));
            // With frames of 1024 and 1500 samples waiting, one frame goes out and 476 wait. At
            // the end they go as a frame of 476 if the encoder takes a short last one, else as
            // 1024 with silence after them.
            const bool courte = n < taille && (encodeur->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
            const int longueur = courte || libre ? n : taille;

            // The encoder may still hold the previous buffer, so each frame gets a new one; the
            // unref also clears the fields, which must be set again.
            av_frame_unref (trame);
            trame->nb_samples = longueur;
            trame->format = encodeur->sample_fmt;
            trame->sample_rate = encodeur->sample_rate;
            av_channel_layout_copy (&trame->ch_layout, &encodeur->ch_layout);
            verifier (av_frame_get_buffer (trame, 0), "mémoire");
            // Silence first, over the whole frame, then the FIFO read covers the first n samples.
            if (longueur > n)
                av_samples_set_silence (trame->data, 0, longueur, canaux, encodeur->sample_fmt);
            av_audio_fifo_read (attente, reinterpret_cast<void**> (trame->data), n);
            trame->pts = pts;
            pts += longueur;
            envoyer (trame);
        }
    }

    // A frame (or the end: nothing) to the encoder, its packets to the decoder.
    void envoyer (AVFrame* f)
    {
        // Packets are drained after each frame, which leaves the encoder ready for the next. A
        // null frame starts its flush, so it must be sent once, after the last samples.
        verifier (avcodec_send_frame (encodeur, f), "l'encodeur refuse le son");

        for (;;)
        {
            const int code = avcodec_receive_packet (encodeur, paquet);
            if (code == AVERROR (EAGAIN) || code == AVERROR_EOF)
                break;
            verifier (code, "l'encodeur échoue");
            Paquet copie (av_packet_alloc());
            if (copie == nullptr)
                verifier (AVERROR (ENOMEM), "mémoire");
            // Moves the data out and leaves paquet blank for the next receive.
            av_packet_move_ref (copie.get(), paquet);
            remettre (std::move (copie));
        }

        if (f == nullptr)
            remettre (nullptr);
    }

    // A packet (none: the end) to the decoding thread, waiting while its queue is full; a
    // failure of the decode is thrown here.
    void remettre (Paquet p)
    {
        std::unique_lock<std::mutex> l (verrou);
        // The error is part of the condition: once the decode has failed nobody empties the queue,
        // and waiting for room alone would block for good.
        change.wait (l, [this] { return envois.size() < envoisMax || erreurDecodage != nullptr; });
        if (erreurDecodage != nullptr)
            std::rethrow_exception (erreurDecodage);
        envois.push_back ({ std::move (p), recus });
        change.notify_all();
    }

    // The encoder has given its end: once the decode has measured everything, its failure if
    // it had one.
    void attendreLeDecodage()
    {
        decodage.join();
        // Read without the lock, as the join has already ended the only thread that writes it.
        if (erreurDecodage != nullptr)
            std::rethrow_exception (erreurDecodage);
    }

    // Dropped on the way (a failure of the encoder's side): the decoding thread stops.
    void arreter()
    {
        {
            // Set under the lock, so the change cannot fall between the other thread's test and
            // its sleep and be missed.
            std::lock_guard<std::mutex> l (verrou);
            arret = true;
        }
        change.notify_all();
        if (decodage.joinable())
            decodage.join();
    }

    // [the decoding thread]
    void decoderAPart()
    {
        // An exception leaving a thread's function would end the program; it is kept here and
        // thrown again on the caller's thread by remettre or attendreLeDecodage.
        try
        {
            for (;;)
            {
                Envoi e;
                {
                    std::unique_lock<std::mutex> l (verrou);
                    change.wait (l, [this] { return ! envois.empty() || arret; });
                    // Tested before the queue, so packets still waiting are abandoned rather than
                    // decoded.
                    if (arret)
                        return;
                    e = std::move (envois.front());
                    envois.pop_front();
                }
                change.notify_all();

                recusAuPaquet = e.recus;
                decoder (e.paquet.get());
                if (e.paquet == nullptr)
                    return;
            }
        }
        catch (...)
        {
            {
                std::lock_guard<std::mutex> l (verrou);
                erreurDecodage = std::current_exception();
            }
            change.notify_all();
        }
    }

    // A null packet flushes the decoder, and the loop then collects the frames it was still
    // holding.
    void decoder (AVPacket* p)
    {
        verifier (avcodec_send_packet (decodeur, p), "le décodeur refuse un paquet");

        for (;;)
        {
            const int code = avcodec_receive_frame (decodeur, decodee);
            if (code == AVERROR (EAGAIN) || code == AVERROR_EOF)
                break;
            verifier (code, "le décodeur échoue");
            mesurer (*decodee);
            av_frame_unref (decodee);
        }
    }

    // What the decoder gives, as planar floats: the priming trimmed, nothing past the master's
    // length at the codec's rate, the rest measured.
    void mesurer (AVFrame& f)
    {
        // Made at the first frame, since only then is the decoder's output format certain. The
        // rate is the same on both sides, so n samples in give n out.
        if (versFlottants == nullptr)
        {
            verifier (swr_alloc_set_opts2 (&versFlottants, &f.ch_layout, AV_SAMPLE_FMT_FLTP, f.sample_rate,
                                           &f.ch_layout, (AVSampleFormat) f.format, f.sample_rate, 0, nullptr), "conversion du décodé");
            verifier (swr_init (versFlottants), "conversion du décodé");
        }

        const int n = f.nb_samples;
        for (int c = 0; c < canaux; ++c)
            flottants[c].resize ((size_t) n);
        // In mono both pointers name the one channel, which keeps the second valid though unused.
        uint8_t* sorties[2] = { reinterpret_cast<uint8_t*> (flottants[0].data()), reinterpret_cast<uint8_t*> (flottants[canaux - 1].data()) };
        const int faits = swr_convert (versFlottants, sorties, n, const_cast<const uint8_t**> (f.extended_data), n);
        verifier (faits, "conversion du décodé");

        // What the master amounts to at the codec's rate: 44100 samples at 44100 Hz give 48000 at
        // 48000 Hz. The count travelled with the packet, so the result does not depend on how the
        // two threads interleave.
        const int64_t attendus = (int64_t) std::llround ((double) recusAuPaquet * encodeur->sample_rate / frequenceMaitre);
        // The priming may span several frames. With 312 to skip and a frame of 960, 312 go and up
        // to 648 are kept.
        const int saute = (int) std::min<int64_t> (aSauter, faits);
        aSauter -= saute;
        // Cuts the encoder's padding at the end: with 480000 expected and 479500 kept, a frame of
        // 1024 gives only 500. As saute never exceeds faits, the upper bound is never below 0.
        const int gardes = (int) std::clamp<int64_t> (attendus - decodes, 0, faits - saute);
        if (gardes <= 0)
            return;

        const float* pointeurs[2] = { flottants[0].data() + saute, flottants[canaux - 1].data() + saute };
        crete.ajouter (pointeurs, gardes);
        analyseur.ajouter (pointeurs[0], canaux > 1 ? pointeurs[1] : nullptr, gardes);
        decodes += gardes;
    }

    double frequenceMaitre = 48000.0;
};

// Nothing is opened yet: the master's rate and channels are known only in preparer, which reads
// these settings.
EssaiCodec::EssaiCodec (const Codec& codec, int bits, bool flottant)
    : etat (std::make_unique<Etat>())
{
    etat->codec = codec;
    etat->bits = bits;
    etat->flottant = flottant;
    resultat.codec = codec;
}

// Defined here, where Etat is complete, as unique_ptr needs in order to delete it.
EssaiCodec::~EssaiCodec() = default;

Forme EssaiCodec::preparer (const Forme& forme)
{
    // Must precede ouvrir, which starts the thread that reads it in mesurer.
    etat->frequenceMaitre = forme.frequence;
    etat->ouvrir (forme.frequence, forme.canaux);
    resultat.frequence = etat->encodeur->sample_rate;
    // The form goes on unchanged, like the blocks; the codec's own rate is reported in resultat.
    return forme;
}

void EssaiCodec::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    // Counted before encoding: packets made from this block carry the total, and mesurer would cut
    // their samples if it came late.
    etat->recus += n;
    etat->convertirMaitre (bloc, premier, n);
    etat->convertir (etat->maitre.data(), n);
    etat->encoderAttente (false);
    passer (bloc, premier, n);
}

void EssaiCodec::finir()
{
    // Each stage holds samples back, so they are emptied in the order of the flow: converter,
    // FIFO, encoder, then decoder. Only after the join may this thread touch the measures.
    etat->convertir (nullptr, 0);
    etat->encoderAttente (true);
    etat->envoyer (nullptr);
    etat->attendreLeDecodage();

    etat->crete.finir();
    float pic = 0.0f;
    for (int c = 0; c < etat->canaux; ++c)
        pic = std::max (pic, etat->crete.crete (c));
    // A peak of 0.5 gives about -6.02 dB; pure silence gives minus infinity.
    resultat.crete = pic > 0.0f ? 20.0 * std::log10 ((double) pic) : -HUGE_VAL;
    resultat.sonie = belvane::autoreglage::mesurer (etat->analyseur);
    resultat.echantillons = etat->decodes;
    finirLaSuite();
}

#else

// Empty, but needed so that the unique_ptr member has a complete type here too.
struct EssaiCodec::Etat {};

EssaiCodec::EssaiCodec (const Codec& codec, int, bool) : etat (std::make_unique<Etat>()) { resultat.codec = codec; }
EssaiCodec::~EssaiCodec() = default;
Forme EssaiCodec::preparer (const Forme&) { throw ErreurCodec { tr ("cette version d'ostral-rendu est construite sans libavcodec") }; }
void EssaiCodec::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) { passer (bloc, premier, n); }
void EssaiCodec::finir() { finirLaSuite(); }

#endif

} // namespace rendu
