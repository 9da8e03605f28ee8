#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace belvane
{

// A true-peak meter for reports (ITU-R BS.1770 Annex 2, more finely): the signal as every player
// reconstructs it, silence before and after it included. A scan reads every sample and three
// points between each two through a Kaiser-windowed sinc of 48 taps; around every local maximum
// of the scan that could beat the highest so far, sixteen points a sample through one of 128
// taps (full band) and a parabola through the highest three give the peak: what a 16× meter reads, a little closer to the peak between its
// points, at about the cost of the 4× scan.
//
// Offline: prepared, fed and read on one thread.
class MesureCrete
{
public:
    // One or two channels.
    void preparer (int canaux);

    // n samples of each channel, in order; any length.
    void ajouter (const float* const* canaux, int n);

    // Lets the reconstruction after the last sample through, as far as the filter reaches. Then:
    // the largest magnitude of each channel (linear), and where the largest of all lies, in
    // samples from the start (within the file: an edge's peak outside it is placed on the edge).
    void finir();
    float crete (int canal) const noexcept { return pics[(std::size_t) canal]; }
    double position() const noexcept { return positionPic; }

    // After `preparer`, before any sample: the largest magnitude of every span of `pas` samples
    // (all channels; a point between samples counts in its earlier sample's span, the silence
    // before the start in the first, after the end in the last) is kept too, span k in
    // picsParPas()[k]. The last spans are complete once `finir` let them through.
    void suivrePas (double pas);
    const std::vector<float>& picsParPas() const noexcept { return parPas; }

    static constexpr int facteur = 16;        // points a sample around the peaks
    static constexpr int pasBalayage = 4;     // the scan takes one in four of them
    static constexpr int demiBalayage = 24;   // the scan's input samples on each side of a point
    static constexpr int demiFin = 64;        // the same for the points around the peaks

private:
    static constexpr int tapsBalayage = 2 * demiBalayage, tapsFins = 2 * demiFin;
    static constexpr int historique = tapsFins + 1;   // a window, and the sample before it
    static constexpr int morceau = 4096;
    static constexpr int phasesBalayees = facteur / pasBalayage;   // the sample and three points

    int nombreCanaux = 1;
    std::vector<float> noyauxBalayage;       // phases 4, 8, 12, `tapsBalayage` each, oldest sample first
    std::vector<float> noyauxFins;           // phases 1 … 15, `tapsFins` each
    std::vector<float> historiques[2];       // the last `historique` samples, then the new ones
    std::vector<float> balayage;             // one piece's scanned points: phasesBalayees rows
    std::vector<float> bordPrecedent;        // per channel, the last scanned point of the last piece
    int64_t recus = 0;                       // samples per channel so far
    int64_t longueur = -1;                   // the stream's, once finished
    std::vector<float> pics;
    float pic = 0.0f;
    double positionPic = 0.0;
    double pasSuivi = 0.0;                   // 0: no spans
    std::vector<float> parPas;

    // The point at `phase` sixteenths after the sample whose fine window starts at h.
    float point (const float* h, int phase) const noexcept;

    // The peak near the scanned point `q` (in sixteenths) of sample `i` of the piece: the 16×
    // points around it and a parabola through the highest three; its position in sixteenths.
    float affiner (const float* h, int i, int q, double& ou) const noexcept;

    // The span of a sample, and the first sample of the next (INT64_MAX for the last, or without
    // spans).
    size_t pas (int64_t echantillon) const noexcept;
    int64_t finDuPas (int64_t echantillon) const noexcept;

    // What a scanned point must pass to be looked at: a little under the highest so far and
    // under the highest of the span of sample `echantillon`.
    float seuil (int canal, int64_t echantillon) const noexcept;

    // A point of magnitude m at `position` samples from the start, counted in its channel, in
    // the peak and in its span.
    void compter (int canal, float m, double position);

    // The `n` samples at historiques[c][historique …], whose points lie `demiFin` samples
    // behind the newest.
    void mesurer (int n);
};

} // namespace belvane
