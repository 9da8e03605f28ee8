#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "belvane/Sonometre.h"
#include "belvane/autoreglage/Auto.h"
#include "belvane/reseau/Membre.h"
#include "ostral/Moteur.h"
#include "ostral/Reglages.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The object a host creates for each instance: the parameters, the engine and the glue between
// them. It never depends on the editor.
class OstralProcessor final : public juce::AudioProcessor
{
public:
    // Whether the instance announces itself to the companion: a host's instance does; an
    // offline tool's has no business on the link.
    enum class Liaison { active, aucune };

    explicit OstralProcessor (Liaison liaison = Liaison::active);
    ~OstralProcessor() override;

    // [host thread, never while a block is processed]
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    // [audio thread] Never allocates, locks or waits.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    // [any thread] The current parameter values as one record; Delta is on strictly above 0.5.
    ostral::Reglages lireReglages() const noexcept;

    // [message thread] The mirror: the five values set, each as one host gesture.
    void poserReglages (const ostral::Reglages& reglages);

    // [host thread]
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    // [host thread] The name of the host track, for the companion link.
    void updateTrackProperties (const TrackProperties& proprietes) override;

    // [any thread but the audio thread] Both hold the tree's own lock while they touch it.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // For the editor, the tools and the tests. The tree is thread-safe through its raw values;
    // the engine's meters and counters are atomics (its other members are its own business);
    // the link member and the Auto controller say which thread may call what.
    juce::AudioProcessorValueTreeState& parametres() noexcept { return arbre; }
    const juce::AudioProcessorValueTreeState& parametres() const noexcept { return arbre; }
    ostral::Moteur& moteur() noexcept { return moteurAudio; }
    belvane::reseau::Membre& membre() noexcept { return membreLiaison; }
    belvane::autoreglage::Auto& autoReglage() noexcept { return controleurAuto; }

    // The loudness of the output, measured from the first preparation on, window open or not;
    // read ten times a second by a thread of the processor's own (an offline caller may call
    // `avancerApresLesAutres` itself to read it up to now).
    belvane::Sonometre& sonometre() noexcept { return sonometreSortie; }

private:
    juce::AudioProcessorValueTreeState arbre;
    ostral::Moteur moteurAudio;
    belvane::reseau::Membre membreLiaison;
    belvane::autoreglage::Auto controleurAuto;
    belvane::Sonometre sonometreSortie;

    // Reads the meter ten times a second, on a thread of its own that its end joins: a host
    // may destroy the processor on any thread, and a message-thread timer's callback could
    // still be reading then.
    class LecteurSonometre
    {
    public:
        explicit LecteurSonometre (belvane::Sonometre& s);
        ~LecteurSonometre();

    private:
        belvane::Sonometre& sonometre;
        std::mutex verrou;
        std::condition_variable reveil;
        bool fin = false;   // under verrou
        std::thread fil;
    };

    LecteurSonometre lecteurSonometre { sonometreSortie };

    static juce::AudioProcessorValueTreeState::ParameterLayout creerParametres();
    int canauxEntree() const noexcept;

    // The raw values of the parameters, in the order of ostral::champs.
    std::array<std::atomic<float>*, std::size (ostral::champs)> valeurs {};

    bool enLecture = false;   // the transport was playing at the previous block [audio thread]

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstralProcessor)
};
