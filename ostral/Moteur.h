#pragma once

#include "FenetresGlissantes.h"
#include "ProduitsScalaires.h"
#include "Reglages.h"
#include "Surechantillonneur.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ostral
{

// The clipper/limiter engine: gain, oversampled soft clipper, true-peak lookahead limiter,
// fractional-delay realignment and a hard limit at the ceiling. One plain object per stream;
// the Auto decision runs private instances of it offline.
//
// Threads: `preparer` and `traiterMorceau` are called by one thread at a time (the host's
// preparation thread, then its audio thread; or the Auto worker). The meters and counters are
// the only members other threads touch.
class Moteur
{
public:
    Moteur() = default;

    // [preparation thread, never while traiterMorceau runs] Builds the filters and sizes every
    // buffer; the only place the engine allocates. Resets all processing history but not the
    // meters or counters.
    void preparer (double frequenceDemandee, int tailleDemandee, int canauxDemandes);

    // [audio thread] Processes `nombreEchantillons` samples of `nombreCanaux` channels in place.
    // Preconditions: prepared, 1 <= nombreCanaux <= canaux, 0 <= nombreEchantillons <= tailleMax.
    // With one channel, canaux[1] is not read.
    void traiterMorceau (float* const* canauxAudio, int nombreCanaux, int nombreEchantillons,
                         const Reglages& reglages) noexcept;

    // [audio thread] The same for a block of any length: traiterMorceau on pieces of at most
    // tailleMax samples, every piece with the same settings. Nothing before preparation.
    void traiterBloc (float* const* canauxAudio, int nombreCanaux, int nombreEchantillons,
                      const Reglages& reglages) noexcept;

    // [any thread] Asks for both event counters to be cleared. The audio thread clears them at
    // the start of its next chunk, so that the counts have one writer and no reset can fall
    // between its reading and its counting; an event opened before the reset is then neither
    // counted again nor taken back from the cleared count. Until then the readers below give 0.
    void remettreCompteurs() noexcept { remisesDemandees.fetch_add (1, std::memory_order_release); }

    // [any thread] The counts as a reader shows them: 0 while a reset waits.
    int32_t nombreDepassements() const noexcept { return remiseEnAttente() ? 0 : depassements.load(); }
    int32_t nombrePicsFantomes() const noexcept { return remiseEnAttente() ? 0 : picsFantomes.load(); }

    // [any thread] Whether preparer has run.
    bool estPrepare() const noexcept { return surech != nullptr; }


    // Meters: running maxima since the last read, taken and cleared by the reader with exchange.
    std::atomic<float> picEntree { 0.0f };   // input true peak after gain, linear
    std::atomic<float> picSortie { 0.0f };   // estimated output true peak, linear
    std::atomic<float> clipDb { 0.0f };      // largest clipper reduction, dB
    std::atomic<float> limitDb { 0.0f };     // largest limiter reduction, dB
    // Event counters since the last reset.
    std::atomic<int32_t> depassements { 0 }; // ceiling overshoot events
    std::atomic<int32_t> picsFantomes { 0 }; // of those, never visible at sample level

    // Read without a lock by the editor's thread while a host may re-prepare.
    std::atomic<int32_t> exposant { 3 };     // oversampling factor is 2^exposant
    std::atomic<int32_t> latence { 0 };      // total latency in samples

    // [any thread, after preparer] What the engine was prepared for.
    double frequenceEchantillonnage() const noexcept { return frequence; }
    int32_t nombreCanaux() const noexcept { return canaux; }
    int32_t tailleMaximale() const noexcept { return tailleMax; }

    // The tests read the interpolation table and the lookahead length, which nothing else needs.
    friend struct InterieurDuMoteur;

private:
    double frequence = 48000.0;
    int32_t canaux = 2;
    int32_t tailleMax = 512;

    // The interpolator: a Kaiser-windowed sinc in sixteenths of a sample, 129 taps around tap 64.
    static constexpr int nombrePhases = 16;
    static constexpr int nombrePhasesPaires = nombrePhases / 2;   // the rows the peak search scans
    static constexpr int nombreTaps = produits::taps;
    static constexpr int centreNoyau = 64;         // the interpolator's centre tap
    static constexpr int tailleHistorique = nombreTaps + 1;   // one more, for the phase before tap 64
    static constexpr int marge = 64;               // room for the vector kernels to run past a chunk's end
    static constexpr double betaKaiser = 9.0;      // the window's shape
    static constexpr double coupureNoyau = 0.955;  // the sinc's cut-off, a fraction of Nyquist
    static_assert (nombreTaps == 2 * centreNoyau + 1, "the kernel is centred on its middle tap");
    static_assert (nombrePhasesPaires == 8, "the search kernel takes the even rows eight at a time");

    // The settings' bounds and shapes, in dB, with the linear factors of the bounds (10^(dB/20),
    // spelt out to the float, so that the engine never depends on how pow rounds).
    static constexpr float plafondMinDb = -12.0f;
    static constexpr float gainPlafondMin = 0.251188636f;   // plafondMinDb as a gain
    static constexpr float entreeMinDb = -24.0f, entreeMaxDb = 36.0f;
    static constexpr float gainEntreeMin = 0.0630957261f;   // entreeMinDb as a gain
    static constexpr float seuilClipMaxDb = 9.0f;   // the clip threshold over the ceiling at Clip / Limit 100 %
    static constexpr float genouMaxDb = 6.0f;       // the knee's half-width under the threshold at Soft 100 %
    static constexpr float equilibreSansClipper = 0.995f;   // from this Clip / Limit balance on, the clipper is off
    static_assert (gainPlafondMin > 0.2511886f && gainPlafondMin < 0.2511887f, "10^(-12/20)");
    static_assert (gainEntreeMin > 0.06309572f && gainEntreeMin < 0.06309573f, "10^(-24/20)");

    static constexpr float margePlafond = 0.99655f;         // the limiter's target: 0.03 dB under the ceiling
    static constexpr float releaseRapide = 0.04f;           // release time at no reduction, s
    static constexpr float releaseEnPlus = 0.21f;           // added to it at 4 dB of smoothed reduction, s
    static constexpr float toleranceDepassement = 1.0001f;  // an overshoot event: 0.00087 dB above the ceiling
    static constexpr float gainMinimal = 1.0e-6f;           // -120 dB: the floor of the reduction meters

    // One chunk's settings, derived and clamped.
    struct Consignes
    {
        float A = 1.0f;             // ceiling gain
        float G = 1.0f;             // input gain
        float T = 0.0f;             // clip threshold, 0 with the clipper off
        float W = 0.0f;             // knee half-width
        bool clipperActif = false;
    };

    // What a chunk publishes to the meters.
    struct Statistiques
    {
        float plusPetitGain = 1.0f;
        float plusGrandPicSortie = 0.0f;
        float plusGrandPicEntree = 0.0f;
    };

    // preparer's steps.
    void choisirSurechantillonnage();
    void construireNoyau();
    void preparerLimiteur();       // lookahead, its rings and the gain
    void preparerRecherche();      // the peak search's and the output interpolator's histories
    void preparerDelta();          // the dry ring, once the latency is known
    void preparerRampes();
    void preparerCompteurs();      // samples and overshoot events
    void preparerEspaceDeTravail();

    // traiterMorceau's stages, in order.
    static Consignes deriver (const Reglages& reglages) noexcept;
    void reprendreRampes (const Consignes& c) noexcept;
    void appliquerGain (const float* const* canauxAudio, int u, int n, float G) noexcept;
    float ecreterSurechantillonne (int u, int n, const Consignes& c) noexcept;   // returns the clip ratio
    void deroulerHistoriques (int u, int n) noexcept;
    bool rampePlafondEtVeille (int u, int n, float A) noexcept;                // whether a search runs
    bool estimerPics (int u, int n, bool uneRecherche) noexcept;               // whether all P stay under the target
    Statistiques limiter (int u, int n, bool sousLaCible) noexcept;
    void rangerEntrees (int u, int k, int caseSec, int caseSecSuivante, int caseAnticipation) noexcept;
    void sortir (int u, int k, int caseLecture, float g) noexcept;
    float picEntreeRetarde (int u, int64_t cpt, int caseEvenement) const noexcept;
    bool limiteurAuRepos (bool sousLaCible) const noexcept;
    static float suivreGain (float g, float a, float reduction, float frequenceF) noexcept;
    static float reductionDb (float g) noexcept;
    void interpolerEtBorner (float* const* canauxAudio, int u, int n, bool delta) noexcept;

    void rechercherPics (int canal, int debut, int fin) noexcept;
    void ecreter (float* s, int N, int e, bool clipperActif, float T, float W, float& rapportClip) noexcept;
    void publier (float plusPetitGain, float plusGrandPicSortie, float plusGrandPicEntree,
                  float rapportClip) noexcept;
    void compterDepassement (float picSurech, float picEchantillon, float seuil) noexcept;

    int32_t latenceSurech = 0;   // whole part of the oversampler latency, base-rate samples
    int32_t phaseSurech = 0;     // its fraction, in sixteenths of a sample

    std::unique_ptr<Surechantillonneur> surech;   // null until prepared
    juce::AudioBuffer<float> tamponTraite;   // wet path at the base rate
    juce::AudioBuffer<float> tamponSec;      // gained input, kept dry for Delta
    std::vector<float> picsSurech;           // per base-rate sample, largest pre-clip oversampled magnitude
    std::vector<float> picsGroupes;          // the same for one channel, while it is clipped

    float noyau[nombrePhases][nombreTaps] {};   // Kaiser-windowed sinc, row = sixteenth of a sample
    float noyauPairs[nombreTaps * nombrePhasesPaires] {};        // the even rows, transposed for the search kernel
    float noyauImpairs[nombreTaps * nombrePhasesPaires + 8] {};  // the odd rows, likewise, and room for a wide load
    float historique[2][tailleHistorique] {};   // last clipped samples per channel, newest first
    float normeNoyau = 1.0f;                     // bound of an interpolated value over the history peak
    int32_t veille = 0;                          // samples for which the peak search still runs

    int32_t anticipation = 0;         // L, lookahead in samples
    int32_t fenetre = 0;              // W = L + 5, sliding-minimum window
    int32_t retardAnticipation = 0;   // D = L + 65, delay of the wet path before the gain

    std::vector<float> anneauAnticipation[2];   // clipped signal delayed by D
    float historiqueSortie[2][nombreTaps] {};   // gain-applied samples, newest first
    std::vector<float> anneauPics;              // peak estimate delayed by L + 1
    std::vector<float> anneauSec[2];            // gained input delayed by latence
    int32_t tailleSec = 0;                      // latence + 1

    std::vector<int64_t> anneauMinimum;   // sliding-minimum queue: sample indices
    std::vector<float> anneauRequis;      // sliding-minimum queue: required gains
    MinimumGlissant minimum;              // over them: the smallest required gain of the window
    std::vector<float> anneauMoyenne;     // the last L window minima
    MoyenneGlissante moyenne;             // over them: the gain, faded in and out over L samples

    int64_t compteur = 0;          // base-rate samples processed since preparation
    float gain = 1.0f;             // current limiter gain, linear
    float reductionLissee = 0.0f;  // slowly smoothed limiter reduction, dB

    // The four ramps across chunks, one convention: each starts from the value the last chunk
    // ended on (-1 before the first chunk: reprendreRampes starts it where it is), runs to the
    // new value over the chunk, and the stage that applies it stores that value as its end.
    float gainEntreePrec = -1.0f;
    float plafondPrec = -1.0f;
    float seuilPrec = -1.0f;
    float genouPrec = -1.0f;

    bool evenementActif = false;     // an overshoot event is open
    bool evenementVisible = false;   // the open event was seen at sample level
    uint32_t generationEvenement = 0;  // the reset generation the open event was counted in
    int32_t maintien = 0;            // quiet samples in the open event
    int32_t dureeMaintien = 0;       // quiet samples that close an event
    uint32_t generationRemise = 0;   // resets carried out so far [audio thread]
    std::atomic<uint32_t> remisesDemandees { 0 };   // resets asked for [written by any thread]
    std::atomic<uint32_t> remisesFaites { 0 };      // of those, carried out [written by the audio thread]

    bool remiseEnAttente() const noexcept
    {
        return remisesDemandees.load (std::memory_order_acquire) != remisesFaites.load (std::memory_order_acquire);
    }

    void appliquerRemise() noexcept;

    // Per-chunk work space, sized by preparer. The histories above are unrolled into these so
    // that the dot products of a whole chunk run together, each still summed tap by tap.
    std::vector<float> clippeEtendu[2];   // 130 history samples, oldest first, then the chunk
    std::vector<float> sortieEtendue[2];  // 128 gain-applied samples, oldest first, then the chunk
    std::vector<float> phasesPaires;      // the eight even phases of one channel, rows of ligneParPhase
    int ligneParPhase = 0;                // row length of phasesPaires
    std::vector<float> meilleurePaire;    // per sample, the largest even phase magnitude
    std::vector<int32_t> paireChoisie;    // per sample, which even phase it is (0 .. 7)
    std::vector<float> voisineApres;      // per sample, the odd phase after it
    std::vector<float> voisineAvant;      // per sample, the odd phase before it
    std::vector<float> picsInter[2];      // per sample and channel, the inter-sample peak estimate
    std::vector<float> picsEstimes;       // per sample, the peak estimate the limiter works from
    std::vector<float> interpole;         // one channel's interpolated output before the hard limit
    std::vector<float> secRetarde[2];     // dry input `latence` samples back, per chunk sample
    std::vector<float> plafondsRampes;    // ramped ceiling gain per chunk sample
    std::vector<uint8_t> recherche;       // whether the peak search runs at each chunk sample

    JUCE_DECLARE_NON_COPYABLE (Moteur)
};

} // namespace ostral
