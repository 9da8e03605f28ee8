#pragma once

#include "Etage.h"

#include "belvane/autoreglage/Mesure.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace rendu
{

// A codec a listener's service plays the master through: its family and its bit rate.
struct Codec
{
    enum class Famille { aac, mp3, opus, vorbis };
    Famille famille = Famille::aac;
    int kbps = 256;

    // «aac:256», as the command line names it.
    juce::String nom() const;

    // «AAC 256 kb/s (libavcodec)»: what the report says; AAC is this platform's encoder, not a
    // service's own, and says so.
    juce::String enTexte() const;
};

// Whether this build encodes and decodes in the process (libavcodec); the options that need it
// are refused otherwise.
bool codecsDisponibles();

// «aac:256,mp3:320,opus:160»: each codec once, a family among those this build has and a bit
// rate it takes. Throws belvane::texte::ErreurOption (a usage error) naming what is available.
std::vector<Codec> lireCodecs (const juce::String& option, const juce::String& liste);

// What `--codec` alone stands for: what the main services deliver (AAC 256 and 128, Ogg Vorbis
// 320, Opus 160, MP3 320).
std::vector<Codec> codecsParDefaut();

// What a master's decode through one codec measures: its true peak by the reports' meter, with
// the silence around it, and its integrated loudness, at the rate the codec plays.
struct MesureCodec
{
    Codec codec;
    double frequence = 0.0;
    double crete = -HUGE_VAL;                  // dBTP
    belvane::autoreglage::Mesure sonie;
    int64_t echantillons = 0;                  // decoded, the encoder's padding trimmed
};

// Why a codec could not be run, as a sentence for the user.
struct ErreurCodec
{
    juce::String message;
};

// The master through one codec, as a stage: encoded as ffmpeg's command line would encode the
// same file (the encoder's own sample format where the file's is not one of them, a rate it takes
// when the file's is not, its frames, its last frame), decoded packet by packet as they come, on
// a thread of its own, and the decode measured; the stream passed on unchanged. Memory does not
// grow with the length.
// `bits` and `flottant`: how the master is written (integers reach the encoders as integers
// where they take them, as the command line hands them on).
//
// [one thread at a time]
class EssaiCodec final : public Etage
{
public:
    EssaiCodec (const Codec& codec, int bits, bool flottant);
    ~EssaiCodec() override;

    // Opens the encoder, the decoder and a resampler when one is needed. Throws ErreurCodec.
    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;

    // The encoder emptied and the decode measured. Throws ErreurCodec.
    void finir() override;

    // Once finished.
    const MesureCodec& mesure() const noexcept { return resultat; }

private:
    struct Etat;
    std::unique_ptr<Etat> etat;
    MesureCodec resultat;
};

} // namespace rendu
