#pragma once

#include "LectureAudio.h"

#include <FLAC/stream_decoder.h>

#include <vector>

namespace rendu
{

// A FLAC stream decoded frame by frame, sample values exactly as the framework's FLAC reader
// gives them. It knows where the stream really ends, whatever its header claimed, and counts the
// places the decoder found damaged. Frames it had to skip read as silence of their length (the
// decoder stands silence in for most; a gap it leaves is filled here), and where is known.
class LectureFlac final : public LectureAudio
{
public:
    // Throws Illisible when the stream has no readable stream information.
    explicit LectureFlac (std::unique_ptr<juce::InputStream> flux);

private:
    struct Detruire { void operator() (FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete (d); } };

    std::unique_ptr<juce::InputStream> flux;
    std::unique_ptr<FLAC__StreamDecoder, Detruire> decodeur;   // freed even when the constructor throws
    juce::AudioBuffer<float> reserve;   // the last decoded frame
    std::vector<int> entiers;            // one of its channels as the framework scales it
    int64_t debutReserve = 0;            // its first sample in the stream
    int dansReserve = 0;                 // its length
    int bitsInfo = 0;                    // bits per sample the stream information gives
    bool infoLue = false;

    // The longest run of skipped frames filled with silence: a minute at 192 kHz.
    static constexpr int64_t trouMax = 192000 * 60;

    int lireBrut (float* const* sorties, int64_t debut, int n) override;
    bool avancer (int64_t debut);

    int apresErreur = 0;                 // frames still to look at after the decoder reported damage
    bool audioVu = false;                // a frame was decoded: damage is the audio's from then on
    int64_t avantLAudio = 0;             // damage reported before it: the metadata's, unless audio is missing

    // Samples missing between the last frame and `t`, recorded in `trous`; 0 when none.
    int trouAvant (const FLAC__Frame* t);
    void noterSilence (int64_t debut, int64_t longueur);

    static FLAC__StreamDecoderReadStatus lireOctets (const FLAC__StreamDecoder*, FLAC__byte*, size_t*, void*);
    static FLAC__StreamDecoderSeekStatus chercher (const FLAC__StreamDecoder*, FLAC__uint64, void*);
    static FLAC__StreamDecoderTellStatus position (const FLAC__StreamDecoder*, FLAC__uint64*, void*);
    static FLAC__StreamDecoderLengthStatus longueur (const FLAC__StreamDecoder*, FLAC__uint64*, void*);
    static FLAC__bool finDuFlux (const FLAC__StreamDecoder*, void*);
    static FLAC__StreamDecoderWriteStatus trame (const FLAC__StreamDecoder*, const FLAC__Frame*,
                                                 const FLAC__int32* const[], void*);
    static void metadonnees (const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*);
    static void erreur (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*);
};

} // namespace rendu
