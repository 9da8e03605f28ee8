#pragma once

#include "Resultat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace belvane::autoreglage
{

// The Auto function from the click to the applied settings: the audio thread copies up to six
// seconds of non-silent input into the capture; a 100 ms timer on the message thread hands it
// to a worker thread that runs the computation, then applies the result as host gestures and
// remembers what it replaced, so that a later click can put it back.
class Auto final : private juce::Timer
{
public:
    enum Etat { repos = 0, ecoute = 1, calcul = 2, applique = 3, echec = 4 };

    using Calcul = std::function<Resultat (const juce::AudioBuffer<float>&, double)>;

    // [message thread] Waits for a running computation.
    ~Auto() override;

    // Installed once by the processor, before any start.
    Calcul calculer;

    // The clock the timeouts are measured on, in milliseconds; replaceable for tests.
    std::function<double()> horloge = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // [preparation thread, never while a block is processed] Six seconds of capture at this rate.
    void formerCapture (double frequence, int canaux);

    // [audio thread] While listening: copies a non-silent block into the capture. Never blocks
    // or allocates.
    void capturer (const juce::AudioBuffer<float>& bloc) noexcept;

    // [message thread] What the Auto button does. A start while a computation runs is refused.
    void pointerVers (juce::AudioProcessorValueTreeState* arbre) noexcept { parametres = arbre; }
    void demarrer();
    void annuler();
    void restaurer();

    // [message thread] One polling step, as the timer takes one every 100 ms while listening or
    // computing; a caller with no message loop (an offline render) calls it itself.
    void avancer();

    // [message thread] Ends the listening now, as the time limit would: the run goes on with
    // what it caught. For a caller whose audio has run out.
    void finirEcoute() noexcept { ecouteFinie = true; }

    // [message thread] Ends a run as failed; `raison` has no final full stop.
    void echouer (const juce::String& raison);

    // [message thread] Sets each known parameter, clamped to its range, as one host gesture.
    void poser (const std::vector<std::pair<juce::String, float>>& valeurs);

    // [any thread]
    Etat etat() const noexcept { return etatCourant.load(); }
    int captures() const noexcept { return compte.load (std::memory_order_relaxed); }
    int capacite() const noexcept { return capacitePubliee.load (std::memory_order_relaxed); }
    juce::String messageAAfficher() const;
    bool enEcoute() const noexcept { return captureActive.load (std::memory_order_relaxed); }

private:
    void timerCallback() override { avancer(); }

    // [message thread] The capture's count and rate, and a copy of what it holds, taken
    // together under the lock. False when a preparation reshaped the capture since the run
    // started: listening then starts again.
    bool copierCapture (int& n, double& taux);
    void lancerCalcul (double taux);

    // [message thread] avancer's two steps: while listening, the capture handed to the worker
    // once full, timed out or ended; while computing, the worker's decision applied once ready.
    void finirDEcouterSiLeMoment();
    void appliquerSiCalcule();

    mutable std::mutex verrou;                    // the message to show, the capture's shape
    juce::AudioBuffer<float> tamponCapture;       // written by the audio thread while listening
    juce::AudioBuffer<float> copieTravail;        // what the worker computes on
    double frequence = 0.0;                       // rate the capture was shaped for [under verrou]
    int forme = 0;                                // reshapes of the capture so far [under verrou]
    int formeDuDepart = 0;                        // `forme` when this run started [under verrou]
    double debut = 0.0;                           // start of listening, ms
    bool ecouteFinie = false;                     // finirEcoute was called in this run
    std::atomic<int> compte { 0 };               // frames captured
    std::atomic<int> capacitePubliee { 0 };      // the capture's length, for other threads
    std::atomic<bool> captureActive { false };   // the audio thread copies while set
    std::atomic<bool> fini { false };            // the worker's results are stored
    std::atomic<Etat> etatCourant { repos };
    juce::AudioProcessorValueTreeState* parametres = nullptr;
    std::thread travailleur;
    std::vector<std::pair<juce::String, float>> valeursResultat;
    juce::String messageResultat, echecResultat;
    std::vector<std::pair<juce::String, float>> valeursSauvees;
    juce::String message;                         // under verrou
};

} // namespace belvane::autoreglage
