#pragma once

#include "Analyseur.h"
#include "HistoriqueSonie.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace belvane
{

// A loudness meter of a live stream (ITU-R BS.1770, EBU R128): momentary (400 ms), short-term
// (3 s) and integrated loudness since the last reset, and the loudness range since then. The
// audio thread only copies the stream into a lock-free ring; the K-weighting, the windows, the
// gating and the histograms (bounded memory, whatever the length) are the reader's work.
//
// Threads: `preparer` on the preparation thread, never while a block is processed; `ecrire` on
// the audio thread (never allocates, locks or waits); `avancer` on a reading thread (the
// processor's reader, or an offline caller), and on the audio thread when the host renders
// offline; `remettre` and `lecture` on any thread.
class Sonometre
{
public:
    Sonometre();

    // [preparation] Allocates the ring; a reading step under way on another thread ends first.
    void preparer (double frequence);

    // [audio] n samples of channels 0 … canaux − 1 (one or two). A ring the reader left full
    // drops the block. `horsTempsReel`: the host renders faster than real time and nobody waits
    // for this thread, so it reads the ring itself once it is half full.
    void ecrire (const float* const* canaux, int nombreCanaux, int n, bool horsTempsReel = false) noexcept;

    // [any] Asks for the integrated loudness and the range to start again; the reader carries
    // it out at its next step.
    void remettre() noexcept { remisesDemandees.fetch_add (1, std::memory_order_release); }

    // [reader] Weighs what the audio thread wrote since the last step. Does nothing while
    // another thread is reading.
    void avancer() noexcept;

    // [reader, never the audio thread] The same, once a step under way on another thread has
    // ended: everything written before the call is weighed when it returns.
    void avancerApresLesAutres() noexcept;

    // [any] What the meter reads now, in LUFS and LU; NaN where there is nothing yet (before
    // 400 ms, before 3 s, while nothing passed the gates). The integrated loudness, the range
    // and the loudest short-term value count from the last reset.
    struct Lecture
    {
        float momentanee, courtTerme, integree, plage, courtTermeMax;
    };
    Lecture lecture() const noexcept;

    // [any, as the history says] The short-term loudness every 100 ms since the last reset, the
    // last ten minutes of it.
    const HistoriqueSonie& historique() const noexcept { return histoire; }

private:
    // The hand-over: a single-producer single-consumer ring of frames, two samples each (a mono
    // stream's second is zero), a few seconds long. Written in `preparer` and by the audio
    // thread; read by whoever holds `occupe`.
    std::vector<float> anneau;
    uint64_t masque = 0;                          // frames in the ring − 1, a power of two − 1
    std::atomic<uint64_t> ecrits { 0 }, lus { 0 };   // frames written (audio), read (reader)
    std::atomic<bool> occupe { false };           // a thread is reading, or preparing

    void pas() noexcept;   // a reading step, `occupe` held

    // The reader's side, touched only by the holder of `occupe`.
    struct Ponderation
    {
        Analyseur::Biquad etages[2];   // the K-weighting's coefficients, both channels alike
        double etat[6][2] {};          // x1, x2 (input), y1, y2 (high shelf), z1, z2 (high-pass),
                                       // each of both channels
        double somme = 0.0;            // weighted squares of the 100 ms block so far
        int64_t reste = 0;             // frames until the block is whole
    };

    struct Histogramme
    {
        static constexpr double bas = -70.0, pas = 0.01;   // LUFS, LU per bin
        static constexpr int cases = 8000;                 // −70 to +10 LUFS
        std::vector<double> energies;                      // per bin, sum of mean squares
        std::vector<int64_t> nombres;                      // per bin, how many
        double energie = 0.0;                              // the sums over all bins
        int64_t nombre = 0;

        void vider();
        void ajouter (double carreMoyen);
        // The mean of what is above −70 LUFS, then over the bins above `porteRelative` LU under
        // it; NaN for nothing. Integrated loudness with −10, the range's gate with −20. Only the
        // bins above the gate are visited.
        double moyenneAuDessus (double porteRelative, int* premiereCase = nullptr, int64_t* auDessus = nullptr) const;
    };

    Ponderation ponderation;
    int64_t longueurBloc = 4800;          // frames per 100 ms
    std::array<double, 30> derniers {};   // the last 30 blocks' mean squares, a ring
    int64_t blocs = 0;                    // blocks since preparation
    int64_t blocsDepuisRemise = 0;        // only windows wholly after a reset are integrated
    bool nouveaux = false;                // blocks taken since the last publication
    Histogramme integration, plageCourte;
    uint32_t remisesFaites = 0;
    std::atomic<uint32_t> remisesDemandees { 0 };
    std::atomic<float> momentanee, courtTerme, integree, plage, courtTermeMax;
    HistoriqueSonie histoire;

    void ponderer (const float* trames, int64_t n) noexcept;   // K-weights n frames of the ring
    double moyenneDesDerniers (int nombre) const noexcept;
    void prendre (double carreMoyen) noexcept;
    void recommencer() noexcept;   // the reader's state as after a preparation
    void publier() noexcept;       // integrated loudness and range from the histograms
};

} // namespace belvane
