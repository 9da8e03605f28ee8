#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace belvane
{

// A true-peak meter for reports (ITU-R BS.1770 Annex 2, more finely): every input sample and
// three points between each two, interpolated by a Kaiser-windowed sinc of 48 taps that is
// flat to 0.01 dB up to 0.45 times the rate, so that a steady tone reads its own level
// between the samples.
//
// Offline: prepared, fed and read on one thread.
class MesureCrete
{
public:
    // One or two channels.
    void preparer (int canaux);

    // n samples of each channel, in order; any length.
    void ajouter (const float* const* canaux, int n);

    // Lets the last samples' neighbourhoods through. Then: the largest magnitude of each
    // channel (linear), and where the largest of all lies, in samples from the start.
    void finir();
    float crete (int canal) const noexcept { return pics[(std::size_t) canal]; }
    double position() const noexcept { return positionPic; }

    // After `preparer`, before any sample: the largest magnitude of every span of `pas` samples
    // (all channels; a point between samples counts in its earlier sample's span) is kept too,
    // span k in picsParPas()[k]. The last spans are complete once `finir` let them through.
    void suivrePas (double pas);
    const std::vector<float>& picsParPas() const noexcept { return parPas; }

    static constexpr int facteur = 4;
    static constexpr int demiLargeur = 24;   // input samples on each side of a point

private:
    static constexpr int taps = 2 * demiLargeur;
    static constexpr int morceau = 4096;

    int nombreCanaux = 1;
    std::vector<float> noyaux;               // phases 1 … 3, `taps` each, oldest sample first
    std::vector<float> historiques[2];       // the last taps − 1 samples, then the new ones
    std::vector<float> interpoles;           // one phase of one piece
    int64_t recus = 0;                       // samples per channel so far
    std::vector<float> pics;
    float pic = 0.0f;
    double positionPic = 0.0;
    double pasSuivi = 0.0;                   // 0: no spans
    std::vector<float> parPas;

    // The largest magnitude of points y[0 … n − 1], whose first lies at sample `premier`, each
    // also counted in its span.
    float plusGrandParPas (const float* y, int n, int64_t premier);

    // The `n` samples at historiques[c][taps − 1 …], whose points lie `demiLargeur` samples
    // behind the newest.
    void mesurer (int n);
};

} // namespace belvane
