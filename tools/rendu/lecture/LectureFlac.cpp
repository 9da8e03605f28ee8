#include "LectureFlac.h"

#include "belvane/texte/Langue.h"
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
    if (decodeur != nullptr)
        FLAC__stream_decoder_set_metadata_respond (decodeur.get(), FLAC__METADATA_TYPE_VORBIS_COMMENT);

    if (decodeur == nullptr
        || FLAC__stream_decoder_init_stream (decodeur.get(), lireOctets, chercher, position, longueur, finDuFlux, trame,
                                             metadonnees, erreur, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        throw Illisible { belvane::texte::tr ("FLAC : le décodeur ne démarre pas") };

    FLAC__stream_decoder_process_until_end_of_metadata (decodeur.get());

    if (! infoLue)
        throw Illisible { belvane::texte::tr ("FLAC sans informations de flux lisibles") };

    // A metadata block that claims more bytes than the file holds takes the audio with it: the
    // decoder reads to the end looking for it.
    if (const auto etat = FLAC__stream_decoder_get_state (decodeur.get());
        etat == FLAC__STREAM_DECODER_END_OF_STREAM || etat == FLAC__STREAM_DECODER_ABORTED
        || etat == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR)
        throw Illisible { belvane::texte::tr ("FLAC aux métadonnées abîmées : un bloc annonce plus d'octets que le fichier n'en a, l'audio est introuvable") };

    // A block whose length is wrong leaves the decoder lost among the metadata: the audio cannot
    // be found (nothing read would be rendered as an empty file).
    if (FLAC__stream_decoder_get_state (decodeur.get()) == FLAC__STREAM_DECODER_READ_METADATA)
        throw Illisible { belvane::texte::tr ("FLAC aux métadonnées abîmées : le décodeur n'en trouve pas la fin, l'audio est introuvable") };

    nomFormat = belvane::texte::trf ("FLAC %1 bits", { juce::String (bitsInfo) });
    bitsLus = bitsInfo;

    // A stream that does not say its length: count it first, as the framework's reader did.
    if (echantillonsAnnonces == 0)
    {
        dansReserve = -1;   // counting: frames are measured, not kept
        FLAC__stream_decoder_process_until_end_of_stream (decodeur.get());
        echantillonsDisponibles = debutReserve;
        debutReserve = 0;
        dansReserve = 0;
        endroitsAbimes = 0;
        metadonneesAbimeesVues = 0;
        avantLAudio = 0;
        audioVu = false;
        apresErreur = 0;
        FLAC__stream_decoder_reset (decodeur.get());
        FLAC__stream_decoder_process_until_end_of_metadata (decodeur.get());
    }
}

bool LectureFlac::avancer (int64_t voulu)
{
    if (voulu != debutReserve + dansReserve)
    {
        if (voulu >= echantillonsDisponibles)
            return false;

        // The decoder hands over the frame that holds the target, from the target on.
        debutReserve = voulu;
        dansReserve = 0;

        if (! FLAC__stream_decoder_seek_absolute (decodeur.get(), (FLAC__uint64) voulu))
        {
            FLAC__stream_decoder_flush (decodeur.get());
            return false;
        }
    }
    else
    {
        debutReserve += dansReserve;
        dansReserve = 0;
    }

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
    const int trou = l.trouAvant (t);

    // Damage before the first frame took no audio when the stream starts where it should.
    if (! l.audioVu)
    {
        l.audioVu = true;
        (trou > 0 ? l.endroitsAbimes : l.metadonneesAbimeesVues) += l.avantLAudio;
        l.avantLAudio = 0;
    }

    if (l.dansReserve < 0)
    {
        l.debutReserve += trou + n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // The frames the decoder had to skip come back as silence of their length, so that what
    // follows stays where it belongs. After a lost sync the decoder may hand over two frames in
    // one step: the second goes after the first.
    const int avant = l.dansReserve;
    l.reserve.setSize (l.canauxLus, avant + trou + n, true, false, true);
    l.reserve.clear (avant, trou);
    const int decalage = 32 - (int) juce::jlimit (1u, 32u, t->header.bits_per_sample);
    l.entiers.resize ((size_t) n);
    auto& entiers = l.entiers;

    for (int c = 0; c < l.canauxLus; ++c)
    {
        if (c >= (int) t->header.channels)
        {
            l.reserve.clear (c, avant + trou, n);
            continue;
        }

        for (int k = 0; k < n; ++k)
            entiers[(size_t) k] = (int) ((uint32_t) tampons[c][k] << decalage);

        // The framework's scale, so that a file reads to the same floats as before.
        juce::FloatVectorOperations::convertFixedToFloat (l.reserve.getWritePointer (c, avant + trou), entiers.data(),
                                                          1.0f / static_cast<float> (0x7fffffff), n);
    }

    l.dansReserve = avant + trou + n;

    // The decoder stands silence in for what it could not decode, in the frames after the error
    // (it may report the loss while handing over the frame before, and silence more than one).
    if (l.apresErreur > 0)
    {
        bool silence = true;
        for (int c = 0; c < (int) t->header.channels && silence; ++c)
            for (int k = 0; k < n && silence; ++k)
                silence = tampons[c][k] == 0;

        if (silence)
            l.noterSilence (l.debutReserve + avant + trou, n);
        l.apresErreur = silence ? 1 : l.apresErreur - 1;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

int LectureFlac::trouAvant (const FLAC__Frame* t)
{
    // The decoder numbers every frame by its first sample; the expected one follows the last.
    const int64_t attendu = debutReserve + std::max (0, dansReserve);
    const int64_t premier = t->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                                ? (int64_t) std::min<FLAC__uint64> (t->header.number.sample_number, INT64_MAX)
                                : attendu;
    const int64_t trou = premier - attendu;

    // Only a gap the stream can hold: a frame number beyond its length is itself damage.
    if (trou <= 0 || trou > trouMax || (echantillonsAnnonces > 0 && premier + t->header.blocksize > echantillonsAnnonces))
        return 0;

    if (dansReserve >= 0)
        noterSilence (attendu, trou);
    return (int) trou;
}

void LectureFlac::noterSilence (int64_t debut, int64_t longueur)
{
    if (! trous.empty() && trous.back().debut + trous.back().longueur == debut)
        trous.back().longueur += longueur;
    else
        trous.push_back ({ debut, longueur });
}

void LectureFlac::metadonnees (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client)
{
    auto& l = lecture (client);

    if (m->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
    {
        const auto& v = m->data.vorbis_comment;
        for (uint32_t i = 0; i < v.num_comments; ++i)
            l.etiquettesLues.lireVorbis (v.comments[i].entry, v.comments[i].length);
        return;
    }

    // The first stream information is the stream's shape: another one later cannot reshape it.
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO || l.infoLue)
        return;

    const auto& info = m->data.stream_info;
    l.infoLue = true;
    l.frequenceLue = info.sample_rate;
    l.canauxLus = (int) info.channels;
    l.bitsInfo = (int) info.bits_per_sample;
    l.echantillonsAnnonces = (int64_t) info.total_samples;
    l.echantillonsDisponibles = (int64_t) info.total_samples;
}

void LectureFlac::erreur (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
{
    auto& l = lecture (client);
    ++(l.audioVu ? l.endroitsAbimes : l.avantLAudio);
    l.apresErreur = 2;
}

FLAC__StreamDecoderReadStatus LectureFlac::lireOctets (const FLAC__StreamDecoder*, FLAC__byte* octets, size_t* n, void* client)
{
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
