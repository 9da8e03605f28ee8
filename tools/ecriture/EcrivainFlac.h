#pragma once

#include "Etiquettes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <memory>

namespace ecriture
{

// A FLAC stream written by libFLAC, with the tags as Vorbis comments before the audio (the
// framework's FLAC writer has no place for them). Samples come as the framework hands integers
// to its writers, in the top bits of an int. The stream information (length, MD5) is written
// again at the end where the output can seek back; a device keeps the first one.
class EcrivainFlac final : public juce::AudioFormatWriter
{
public:
    // Takes `flux` over; `valide()` says whether the encoder started.
    EcrivainFlac (juce::OutputStream* flux, double frequence, int canaux, int bits, int compression,
                  const Etiquettes& etiquettes);
    ~EcrivainFlac() override;

    bool valide() const noexcept { return pret; }
    bool write (const int** echantillons, int n) override;

private:
    struct Encodeur { void operator() (FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete (e); } };
    struct Metadonnee { void operator() (FLAC__StreamMetadata* m) const { FLAC__metadata_object_delete (m); } };

    std::unique_ptr<FLAC__StreamEncoder, Encodeur> encodeur;
    std::unique_ptr<FLAC__StreamMetadata, Metadonnee> commentaires;
    std::vector<FLAC__int32> tampon;   // the samples of one write, right-aligned as libFLAC wants them
    bool pret = false;

    static FLAC__StreamEncoderWriteStatus ecrireOctets (const FLAC__StreamEncoder*, const FLAC__byte[], size_t,
                                                        uint32_t, uint32_t, void*);
    static FLAC__StreamEncoderSeekStatus chercher (const FLAC__StreamEncoder*, FLAC__uint64, void*);
    static FLAC__StreamEncoderTellStatus position (const FLAC__StreamEncoder*, FLAC__uint64*, void*);
};

} // namespace ecriture
