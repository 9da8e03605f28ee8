#pragma once

#include "Analyseur.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace belvane
{

// A loudness meter of a live stream (ITU-R BS.1770, EBU R128): momentary (400 ms), short-term
// (3 s) and integrated loudness since the last reset, and the loudness range since then. The
// audio thread only K-weights and sums each 100 ms into a lock-free ring; the windows, the
// gating and the histograms (bounded memory, whatever the length) are the reader's work.
//
// Threads: `preparer` on the preparation thread, never while a block is processed; `ecrire` on
// the audio thread (never allocates, locks or waits); `avancer` on one reading thread (the
// message thread's timer, or an offline caller); `remettre` and `lecture` on any thread.
class Sonometre
{
public:
    Sonometre();

    void preparer (double frequence);

    // [audio] n samples of channels 0 … canaux − 1 (one or two).
    void ecrire (const float* const* canaux, int nombreCanaux, int n) noexcept;

    // [any] Asks for the integrated loudness and the range to start again; the reader carries
    // it out at its next step.
    void remettre() noexcept { remisesDemandees.fetch_add (1, std::memory_order_release); }

    // [reader] Takes the 100 ms blocks the audio thread handed over since the last call.
    void avancer();

    // [any] What the meter reads now, in LUFS and LU; NaN where there is nothing yet (before
    // 400 ms, before 3 s, while nothing passed the gates). The integrated loudness, the range
    // and the loudest short-term value count from the last reset.
    struct Lecture
    {
        float momentanee, courtTerme, integree, plage, courtTermeMax;
    };
    Lecture lecture() const noexcept;

private:
    // The audio thread's side.
    struct Ponderation
    {
        Analyseur::Biquad etages[2][2];   // per channel, the K-weighting's two stages
        double somme = 0.0;               // weighted squares of the block so far, both channels
        int64_t reste = 0;                // samples until the block is whole
    };

    Ponderation ponderation;
    int64_t longueurBloc = 4800;         // samples per 100 ms

    // The hand-over: a single-producer single-consumer ring of block mean squares, each with
    // the preparation it belongs to, so that the reader can tell the blocks of a new preparation
    // without ever touching the audio side.
    struct Bloc
    {
        double carreMoyen;
        uint32_t preparation;
    };
    static constexpr int capaciteAnneau = 128;
    std::array<Bloc, capaciteAnneau> anneau {};
    std::atomic<uint32_t> ecrits { 0 }, lus { 0 };
    std::atomic<uint32_t> preparations { 0 };   // written by preparer, read by both sides

    // The reader's side.
    struct Histogramme
    {
        static constexpr double bas = -70.0, pas = 0.01;   // LUFS, LU per bin
        static constexpr int cases = 8000;                 // −70 to +10 LUFS
        std::vector<double> energies;                      // per bin, sum of mean squares
        std::vector<int64_t> nombres;                      // per bin, how many

        void vider();
        void ajouter (double carreMoyen);
        // The mean of what is above −70 LUFS, then over the bins above `porteRelative` LU under
        // it; NaN for nothing. Integrated loudness with −10, the range's gate with −20.
        double moyenneAuDessus (double porteRelative, int* premiereCase = nullptr) const;
    };

    std::array<double, 30> derniers {};   // the last 30 blocks' mean squares, a ring
    int64_t blocs = 0;                    // blocks since preparation
    int64_t blocsDepuisRemise = 0;        // only windows wholly after a reset are integrated
    bool nouveaux = false;                // blocks taken since the last publication
    Histogramme integration, plageCourte;
    uint32_t remisesFaites = 0;
    uint32_t preparationLue = 0;          // the preparation the reader's state belongs to
    std::atomic<uint32_t> remisesDemandees { 0 };
    std::atomic<float> momentanee, courtTerme, integree, plage, courtTermeMax;

    double moyenneDesDerniers (int nombre) const noexcept;
    void prendre (double carreMoyen);
    void recommencer();   // the reader's state as after a preparation
    void publier();       // integrated loudness and range from the histograms
};

} // namespace belvane
