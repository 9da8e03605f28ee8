/*
 * Reads FLAC through libFLAC's stream decoder, fed from a juce::InputStream by the static
 * callbacks at the end. The decoder pushes whole frames while callers ask for arbitrary ranges, so
 * one decoded frame is held in `reserve`: `debutReserve` is the stream position of its first
 * sample and `dansReserve` its length. lireBrut copies from it and calls `avancer` when it needs
 * another; `avancer` sets the position, then `trame` fills the samples. A `dansReserve` of −1
 * switches `trame` to counting.
 */
#include "LectureFlac.h"

#include "belvane/texte/Nombres.h"

#include <climits>

namespace rendu
{

namespace
{
    LectureFlac& lecture (void* client) { return *static_cast<LectureFlac*> (client); }
}

LectureFlac::LectureFlac (std::unique_ptr<juce::InputStream> flux_)
    : flux (std::move (flux_)), decodeur (FLAC__stream_decoder_new())
{
    // The decoder keeps `this` as its client pointer, so the object must stay at the same address
    // as long as the decoder lives.
    if (decodeur == nullptr
        || FLAC__stream_decoder_init_stream (decodeur.get(), lireOctets, chercher, position, longueur, finDuFlux, trame,
                                             metadonnees, erreur, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        throw Illisible { belvane::texte::u8 ("FLAC : le d\xc3\xa9" "codeur ne d\xc3\xa9marre pas") };

    FLAC__stream_decoder_process_until_end_of_metadata (decodeur.get());

    // `infoLue` is set by the metadata callback during the call above; without it neither the
    // channels nor the rate are known.
    if (! infoLue)
        throw Illisible { "FLAC sans informations de flux lisibles" };

    nomFormat = "FLAC " + juce::String (bitsInfo) + " bits";

    // A stream that does not say its length: count it first, as the framework's reader did.
    if (echantillonsAnnonces == 0)
    {
        dansReserve = -1;   // counting: frames are measured, not kept
        FLAC__stream_decoder_process_until_end_of_stream (decodeur.get());
        // In counting mode `trame` moved debutReserve on by each frame's size, so it now holds the
        // total.
        echantillonsDisponibles = debutReserve;
        debutReserve = 0;
        dansReserve = 0;
        // The counting pass met the damaged places once already; the real reading will count them
        // again.
        endroitsAbimes = 0;
        // Back to the start of the stream. The stream information goes by a second time, and
        // `infoLue` keeps it from putting the counted length back to 0.
        FLAC__stream_decoder_reset (decodeur.get());
        FLAC__stream_decoder_process_until_end_of_metadata (decodeur.get());
    }
}

bool LectureFlac::avancer (int64_t voulu)
{
    // A target right after the held frame needs no seek: with 4096 samples held from 0, asking for
    // 4096 just decodes on.
    if (voulu != debutReserve + dansReserve)
    {
        if (voulu >= echantillonsDisponibles)
            return false;

        // The decoder hands over the frame that holds the target, from the target on.
        debutReserve = voulu;
        dansReserve = 0;

        if (! FLAC__stream_decoder_seek_absolute (decodeur.get(), (FLAC__uint64) voulu))
        {
            // After a failed seek libFLAC decodes nothing more until it is flushed or reset.
            FLAC__stream_decoder_flush (decodeur.get());
            return false;
        }
    }
    else
    {
        debutReserve += dansReserve;
        dansReserve = 0;
    }

    // One step may consume metadata or damaged data without delivering a frame, hence the loop.
    // After a successful seek the frame is usually there already and it does not run.
    while (dansReserve == 0)
    {
        if (! FLAC__stream_decoder_process_single (decodeur.get())
            || FLAC__stream_decoder_get_state (decodeur.get()) == FLAC__STREAM_DECODER_END_OF_STREAM)
            break;
    }

    return dansReserve > 0;
}

int LectureFlac::lireBrut (float* const* sorties, int64_t debut, int n)
{
    int faits = 0;

    // With samples 0 to 4095 held, 200 asked from 4000 are copied as 96, then `avancer` brings the
    // next frame, then 104. Fewer than n are returned when no further frame comes.
    while (faits < n)
    {
        const int64_t voulu = debut + faits;

        if (voulu < debutReserve || voulu >= debutReserve + dansReserve)
        {
            if (! avancer (voulu))
                break;
            continue;
        }

        const int dans = (int) (voulu - debutReserve);
        const int m = std::min (n - faits, dansReserve - dans);

        for (int c = 0; c < canauxLus; ++c)
            juce::FloatVectorOperations::copy (sorties[c] + faits, reserve.getReadPointer (c, dans), m);

        faits += m;
    }

    return faits;
}

FLAC__StreamDecoderWriteStatus LectureFlac::trame (const FLAC__StreamDecoder*, const FLAC__Frame* t,
                                                   const FLAC__int32* const tampons[], void* client)
{
    auto& l = lecture (client);
    const int n = (int) t->header.blocksize;

    if (l.dansReserve < 0)
    {
        l.debutReserve += n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // The old contents are neither kept nor cleared, so each channel has to be written or silenced
    // below.
    l.reserve.setSize (l.canauxLus, n, false, false, true);
    // Brings any depth to the top of 32 bits: a 16-bit sample of 16384 shifted by 16 is
    // 1073741824, which the scale turns into about 0.5. The limits keep the shift between 0 and
    // 31.
    const int decalage = 32 - (int) juce::jlimit (1u, 32u, t->header.bits_per_sample);
    l.entiers.resize ((size_t) n);
    auto& entiers = l.entiers;

    for (int c = 0; c < l.canauxLus; ++c)
    {
        // A frame may carry fewer channels than the stream announced; the others are silent for
        // its length.
        if (c >= (int) t->header.channels)
        {
            l.reserve.clear (c, 0, n);
            continue;
        }

        // Shifted as unsigned, since shifting a negative int left was undefined before C++20.
        for (int k = 0; k < n; ++k)
            entiers[(size_t) k] = (int) ((uint32_t) tampons[c][k] << decalage);

        // The framework's scale, so that a file reads to the same floats as before.
        juce::FloatVectorOperations::convertFixedToFloat (l.reserve.getWritePointer (c), entiers.data(),
                                                          1.0f / static_cast<float> (0x7fffffff), n);
    }

    // Replaces the count rather than adding to it: the reserve holds a single frame.
    l.dansReserve = n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void LectureFlac::metadonnees (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client)
{
    auto& l = lecture (client);

    // The first stream information is the stream's shape: another one later cannot reshape it.
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO || l.infoLue)
        return;

    const auto& info = m->data.stream_info;
    l.infoLue = true;
    l.frequenceLue = info.sample_rate;
    l.canauxLus = (int) info.channels;
    l.bitsInfo = (int) info.bits_per_sample;
    // In FLAC a total of 0 means unknown, which sends the constructor to its counting pass.
    l.echantillonsAnnonces = (int64_t) info.total_samples;
    l.echantillonsDisponibles = (int64_t) info.total_samples;
}

void LectureFlac::erreur (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
{
    ++lecture (client).endroitsAbimes;
}

FLAC__StreamDecoderReadStatus LectureFlac::lireOctets (const FLAC__StreamDecoder*, FLAC__byte* octets, size_t* n, void* client)
{
    // The stream takes an int, so a larger request is cut down; the decoder accepts fewer bytes
    // than it asked for.
    const int lus = *n == 0 ? 0 : lecture (client).flux->read (octets, (int) std::min<size_t> (*n, INT_MAX));

    if (lus <= 0)
    {
        *n = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    *n = (size_t) lus;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus LectureFlac::chercher (const FLAC__StreamDecoder*, FLAC__uint64 ou, void* client)
{
    // Checked before the cast, which would turn a larger offset into a negative position.
    return ou <= (FLAC__uint64) INT64_MAX && lecture (client).flux->setPosition ((juce::int64) ou)
               ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus LectureFlac::position (const FLAC__StreamDecoder*, FLAC__uint64* ou, void* client)
{
    *ou = (FLAC__uint64) lecture (client).flux->getPosition();
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus LectureFlac::longueur (const FLAC__StreamDecoder*, FLAC__uint64* n, void* client)
{
    const auto total = lecture (client).flux->getTotalLength();

    // A negative length is the stream's way of saying that it does not know it.
    if (total < 0)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;

    *n = (FLAC__uint64) total;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool LectureFlac::finDuFlux (const FLAC__StreamDecoder*, void* client)
{
    return lecture (client).flux->isExhausted();
}

} // namespace rendu
