#pragma once

#include "Etiquettes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace rendu
{

// Why a file cannot be read, as a sentence for the user (without the file's name).
struct Illisible
{
    juce::String raison;
};

// An audio file's samples as the renderer and the measurement read them, whatever its format
// (ouvrirLecture finds it): only what the file holds is read, a header that claims more is
// believed no further than the data goes. One thread at a time.
class LectureAudio
{
public:
    // The largest magnitude a sample may have, +120 dBFS: far above any float mix (even one
    // written on an integer scale, up to +90 dBFS), and low enough that loudness sums of a
    // whole file stay numbers. Beyond it a float is garbage (random bytes, a broken writer).
    static constexpr float echantillonMax = 1048576.0f;

    virtual ~LectureAudio() = default;

    // Up to n frames from frame `debut` into channels 0 … canaux − 1 of `bloc`, from sample
    // `premier` on (channels the file lacks are left alone); returns how many it read, fewer than
    // n only where the file ends. Samples that are not finite numbers, or beyond ±echantillonMax,
    // come out as 0, counted.
    int lire (juce::AudioBuffer<float>& bloc, int premier, int64_t debut, int n);

    const juce::String& format() const noexcept { return nomFormat; }

    // How its samples are stored: a depth (8, 16, 24, 32) and whether they are floats.
    int bits() const noexcept { return bitsLus; }
    bool flottant() const noexcept { return flottantLu; }
    double frequence() const noexcept { return frequenceLue; }
    int canaux() const noexcept { return canauxLus; }

    // Frames the header claims; 0 when it does not say.
    int64_t annonces() const noexcept { return echantillonsAnnonces; }

    // Frames the file holds where the header tells where its data ends (WAV, AIFF): never more
    // than the data really there. FLAC: the header's claim, known true only once read through.
    int64_t disponibles() const noexcept { return echantillonsDisponibles; }

    // Samples read as 0: not finite, or beyond ±echantillonMax.
    int64_t nonFinis() const noexcept { return nonFinisVus; }

    // Places where the data was damaged and the decoder had to skip or silence it (FLAC).
    int64_t abimees() const noexcept { return endroitsAbimes; }

    // Damage the decoder reported before the audio, which starts whole: tags may be lost (FLAC).
    int64_t metadonneesAbimees() const noexcept { return metadonneesAbimeesVues; }

    // Spans read as silence because the decoder had to skip them, in frames (FLAC).
    struct Trou { int64_t debut, longueur; };
    const std::vector<Trou>& silences() const noexcept { return trous; }

    // What its tags say (WAV LIST/INFO and «bext», AIFF text chunks, FLAC Vorbis comments).
    const ecriture::Etiquettes& etiquettes() const noexcept { return etiquettesLues; }

protected:
    ecriture::Etiquettes etiquettesLues;
    juce::String nomFormat;
    int bitsLus = 0;
    bool flottantLu = false;
    double frequenceLue = 0.0;
    int canauxLus = 0;
    int64_t echantillonsAnnonces = 0;
    int64_t echantillonsDisponibles = 0;
    int64_t endroitsAbimes = 0;
    int64_t metadonneesAbimeesVues = 0;
    std::vector<Trou> trous;

    // Fills `sorties` (canaux pointers, each room for n samples) from frame `debut`; returns the
    // frames it wrote.
    virtual int lireBrut (float* const* sorties, int64_t debut, int n) = 0;

private:
    int64_t nonFinisVus = 0;
    juce::AudioBuffer<float> tampon;   // every channel of the file, for the caller's subset
};

} // namespace rendu
