#pragma once

#include "LectureAudio.h"

#include <vector>

namespace rendu
{

// Uncompressed samples at a known place in a stream: the data of a WAV or AIFF file.
struct FormatPcm
{
    juce::String nom;             // for messages: «WAV», «AIFF-C»
    double frequence = 0.0;
    int canaux = 0;
    int bits = 0;                 // 8, 16, 24 or 32
    bool flottant = false;        // 32-bit IEEE float
    bool grandBoutiste = false;   // big-endian (AIFF)
    bool huitNonSigne = false;    // 8-bit samples stored unsigned (WAV)
    int64_t debutDonnees = 0;     // offset of the first frame
    int64_t octetsDonnees = 0;    // bytes of data the file really holds from there
    int64_t annonces = 0;         // frames the header claims
    ecriture::Etiquettes etiquettes;
};

// Reads such data, sample values exactly as the framework's WAV and AIFF readers give them.
class LecturePcm final : public LectureAudio
{
public:
    LecturePcm (std::unique_ptr<juce::InputStream> flux, const FormatPcm& format);

private:
    std::unique_ptr<juce::InputStream> flux;
    FormatPcm f;
    int octetsParTrame = 0;
    std::vector<char> octets;     // raw frames of one read
    std::vector<int> entiers;     // one channel as 32-bit integers

    int lireBrut (float* const* sorties, int64_t debut, int n) override;
    void convertir (const char* source, int trames, float* const* sorties, int decalage) noexcept;
};

} // namespace rendu
