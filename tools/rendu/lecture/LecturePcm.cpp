/*
 * Turns the interleaved raw frames of a WAV or AIFF data block into one float array per channel.
 * The constructor copies the format and fills the inherited fields, above all the number of frames
 * that can really be read. lireBrut then seeks, reads blocks of bounded size into `octets` and
 * hands each to convertir, which passes integer samples through `entiers`. Both buffers are
 * members reused from call to call, so one object cannot serve two reads at the same time.
 */
#include "LecturePcm.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <cstring>

namespace rendu
{

namespace
{
    // Raw frames read at once: bounded whatever the frame size.
    constexpr int octetsParLecture = 1 << 16;

    // A sample of `octets` bytes, signed, as the high bits of a 32-bit integer.
    int entier (const unsigned char* o, int octets, bool grandBoutiste) noexcept
    {
        uint32_t v = 0;

        // k = 0 takes the most significant byte to bits 24–31, so the sign lands in bit 31 at
        // every width. Little-endian 16-bit bytes 34 12 give 0x12340000.
        for (int k = 0; k < octets; ++k)
            v |= (uint32_t) o[grandBoutiste ? k : octets - 1 - k] << (8 * (3 - k));

        return (int) v;
    }
}

LecturePcm::LecturePcm (std::unique_ptr<juce::InputStream> flux_, const FormatPcm& format)
    : flux (std::move (flux_)), f (format)
{
    nomFormat = f.flottant ? belvane::texte::trf ("%1 à virgule flottante 32 bits", { f.nom })
                           : belvane::texte::trf ("%1 %2 bits", { f.nom, juce::String (f.bits) });
    frequenceLue = f.frequence;
    canauxLus = f.canaux;
    etiquettesLues = f.etiquettes;
    bitsLus = f.bits;
    flottantLu = f.flottant;
    octetsParTrame = f.canaux * f.bits / 8;
    echantillonsAnnonces = f.annonces;
    // Whole frames only: 1000 bytes of 6-byte frames hold 166. A zero frame size gives 0
    // available, which makes lireBrut return before it divides by that size.
    echantillonsDisponibles = octetsParTrame > 0 ? std::min (f.annonces, f.octetsDonnees / octetsParTrame) : 0;
}

void LecturePcm::convertir (const char* source, int trames, float* const* sorties, int decalage) noexcept
{
    const int octets = f.bits / 8;
    entiers.resize ((size_t) trames);

    for (int c = 0; c < f.canaux; ++c)
    {
        const auto* o = reinterpret_cast<const unsigned char*> (source) + c * octets;

        if (f.flottant)
        {
            for (int k = 0; k < trames; ++k, o += octetsParTrame)
            {
                const uint32_t bitsFlottant = (uint32_t) entier (o, 4, f.grandBoutiste);
                // The bit pattern is copied, not converted, so values beyond ±1.0 come through
                // unchanged.
                std::memcpy (sorties[c] + decalage + k, &bitsFlottant, 4);
            }
            continue;
        }

        // Flipping the top bit makes unsigned 8-bit signed: 0x80, silence, becomes 0 and 0x00
        // becomes the lowest integer.
        for (int k = 0; k < trames; ++k, o += octetsParTrame)
            entiers[(size_t) k] = f.huitNonSigne ? (int) ((uint32_t) (o[0] ^ 0x80u) << 24) : entier (o, octets, f.grandBoutiste);

        // The framework's scale, so that a file reads to the same floats as before.
        juce::FloatVectorOperations::convertFixedToFloat (sorties[c] + decalage, entiers.data(),
                                                          1.0f / static_cast<float> (0x7fffffff), trames);
    }
}

int LecturePcm::lireBrut (float* const* sorties, int64_t debut, int n)
{
    n = (int) std::clamp<int64_t> (echantillonsDisponibles - debut, 0, n);

    if (n == 0 || ! flux->setPosition (f.debutDonnees + debut * octetsParTrame))
        return 0;

    // At least one frame per read, even when a single frame is larger than the block.
    const int parLecture = std::max (1, octetsParLecture / octetsParTrame);
    octets.resize ((size_t) (std::min (n, parLecture) * octetsParTrame));
    int faits = 0;

    while (faits < n)
    {
        const int voulues = std::min (n - faits, parLecture);
        const int lus = flux->read (octets.data(), voulues * octetsParTrame);
        // A failed read counts as no frames, and a frame cut short at the end is dropped.
        const int trames = std::max (0, lus) / octetsParTrame;
        convertir (octets.data(), trames, sorties, faits);
        faits += trames;

        if (trames < voulues)
            break;   // the file is shorter than its size said a moment ago
    }

    return faits;
}

} // namespace rendu
