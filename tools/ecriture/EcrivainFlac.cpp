/*
 * Feeds integer samples to a libFLAC stream encoder and passes the encoded bytes to a JUCE output
 * stream. The constructor configures the encoder, attaches the tags if there are some, then starts
 * it; write() hands over blocks of samples and the destructor flushes what remains. libFLAC
 * reaches the stream through static callbacks that receive this object as their client pointer.
 * The flag pret records whether the start succeeded, and decides both whether samples are accepted
 * and who deletes the stream.
 */
#include "EcrivainFlac.h"

namespace ecriture
{

EcrivainFlac::EcrivainFlac (juce::OutputStream* flux, double frequence, int canaux, int bits, int compression,
                            const Etiquettes& etiquettes)
    : juce::AudioFormatWriter (flux, "FLAC", frequence, (unsigned) canaux, (unsigned) bits),
      encodeur (FLAC__stream_encoder_new())
{
    if (encodeur == nullptr)
        return;

    auto* e = encodeur.get();
    FLAC__stream_encoder_set_channels (e, (uint32_t) canaux);
    FLAC__stream_encoder_set_bits_per_sample (e, (uint32_t) bits);
    FLAC__stream_encoder_set_sample_rate (e, (uint32_t) std::lround (frequence));
    FLAC__stream_encoder_set_compression_level (e, (uint32_t) compression);

    const auto textes = etiquettes.commentairesVorbis();
    FLAC__StreamMetadata* blocs[1] = {};

    if (! textes.empty())
    {
        commentaires.reset (FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT));

        for (const auto& t : textes)
        {
            FLAC__StreamMetadata_VorbisComment_Entry entree;
            entree.length = (FLAC__uint32) t.size();
            entree.entry = reinterpret_cast<FLAC__byte*> (const_cast<char*> (t.data()));
            FLAC__metadata_object_vorbiscomment_append_comment (commentaires.get(), entree, true);   // copied
        }

        // libFLAC keeps a pointer to this block rather than a copy, so a member holds it until the
        // encoder has finished.
        blocs[0] = commentaires.get();
        FLAC__stream_encoder_set_metadata (e, blocs, 1);
    }

    // Settings and metadata must be in place before this call, which already writes the stream
    // header through ecrireOctets. More than 8 channels makes it fail and leaves pret false, which
    // keeps write() within its 8 pointers.
    pret = FLAC__stream_encoder_init_stream (e, ecrireOctets, chercher, position, nullptr, this)
           == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

EcrivainFlac::~EcrivainFlac()
{
    // The last frames and the stream information go out before the base class deletes the stream.
    if (pret)
        FLAC__stream_encoder_finish (encodeur.get());
    else
        output = nullptr;   // the caller still owns it
}

bool EcrivainFlac::write (const int** echantillons, int n)
{
    // An empty block succeeds once the encoder runs; without a running encoder the answer is false
    // whatever the block.
    if (! pret || n <= 0)
        return pret;

    // At 16 bits the shift is 16: 0x12340000 becomes 0x1234, and a negative sample keeps its sign.
    const int decalage = 32 - (int) bitsPerSample;
    tampon.resize ((size_t) numChannels * (size_t) n);
    const FLAC__int32* canaux[8] = {};

    for (unsigned c = 0; c < numChannels; ++c)
    {
        auto* d = tampon.data() + (size_t) c * (size_t) n;
        for (int k = 0; k < n; ++k)
            d[k] = echantillons[c][k] >> decalage;
        canaux[c] = d;
    }

    return FLAC__stream_encoder_process (encodeur.get(), canaux, (uint32_t) n) != 0;
}

// A failed write is reported as fatal, which makes libFLAC stop and the process call in write()
// return false.
FLAC__StreamEncoderWriteStatus EcrivainFlac::ecrireOctets (const FLAC__StreamEncoder*, const FLAC__byte octets[], size_t n,
                                                           uint32_t, uint32_t, void* client)
{
    return static_cast<EcrivainFlac*> (client)->output->write (octets, n) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                           : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus EcrivainFlac::chercher (const FLAC__StreamEncoder*, FLAC__uint64 ou, void* client)
{
    // A device cannot go back: the stream keeps its first information, as a pipe's would.
    return static_cast<EcrivainFlac*> (client)->output->setPosition ((juce::int64) ou) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                                       : FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
}

FLAC__StreamEncoderTellStatus EcrivainFlac::position (const FLAC__StreamEncoder*, FLAC__uint64* ou, void* client)
{
    *ou = (FLAC__uint64) static_cast<EcrivainFlac*> (client)->output->getPosition();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

} // namespace ecriture
