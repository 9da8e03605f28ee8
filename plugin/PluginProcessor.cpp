/*
 * Connects the host to the engine. For each block the parameters are gathered into one record, the
 * engine rewrites the samples in place and the loudness meter is fed the result, while the Auto
 * capture takes the block beforehand. Preparation comes first: it readies the engine, the capture
 * and the meter, and gives the host its latency. A thread apart from the audio one advances the
 * meter. Saved state passes through a checking reader before it replaces the parameter tree.
 */
#include "PluginProcessor.h"

#include "DecisionAuto.h"
#include "LectureEtat.h"
#include "PluginEditor.h"

#include "belvane/Gestes.h"
#include "belvane/reseau/Liaison.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Serves both as the tree's type and as the root name expected on loading, so changing it
    // would make existing saved states be refused.
    const juce::Identifier typeEtat { "OSTRAL" };
}

OstralProcessor::OstralProcessor (Liaison liaison)
    : AudioProcessor (BusesProperties()
                          .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true)),
      arbre (*this, nullptr, typeEtat, creerParametres())
{
    // The pointers are looked up once here, so that the audio thread reads the parameters without
    // searching by identifier. They follow the order of ostral::champs, which lireReglages relies
    // on.
    for (size_t i = 0; i < valeurs.size(); ++i)
        valeurs[i] = arbre.getRawParameterValue (ostral::champs[i].parametre.id);

    membreLiaison.plugin = getName();
    membreLiaison.version = OSTRAL_VERSION;
    membreLiaison.logiciel = juce::PluginHostType().getHostDescription();

    // The member's description is filled in above, before its thread exists. Without the link,
    // neither the tree is attached nor the thread started.
    if (liaison == Liaison::active)
    {
        belvane::reseau::brancher (membreLiaison, arbre);
        membreLiaison.startThread (juce::Thread::Priority::low);
    }

    controleurAuto.pointerVers (&arbre);
    // Runs with the default target and no trial callback. The lambda captures nothing, so the
    // calculation holds no reference to the processor.
    controleurAuto.calculer = [] (const juce::AudioBuffer<float>& capture, double frequence)
    {
        return ::calculerAuto (capture, frequence);
    };
}

// Members are destroyed in reverse order of declaration: the meter's reader goes before the meter,
// and its thread is joined while the meter still exists.
OstralProcessor::~OstralProcessor() = default;

// The thread starts inside the initialiser list, so `fil` must stay the last member declared: the
// mutex, the condition and the flag have to exist before the loop touches them.
OstralProcessor::LecteurSonometre::LecteurSonometre (belvane::Sonometre& s)
    : sonometre (s), fil ([this]
      {
          std::unique_lock<std::mutex> garde (verrou);
          // A timeout after 100 ms with `fin` still false gives one reading; `fin` set to true
          // ends the loop, even if it was set before the wait began.
          while (! reveil.wait_for (garde, std::chrono::milliseconds (100), [this] { return fin; }))
          {
              // The reading is done with the mutex released, so the destructor can raise the flag
              // meanwhile; the wait needs it locked again.
              garde.unlock();
              sonometre.avancer();
              garde.lock();
          }
      })
{
}

OstralProcessor::LecteurSonometre::~LecteurSonometre()
{
    {
        // Raising the flag under the mutex keeps it from falling between the thread's test and its
        // sleep, where the notification would be lost and the join would last until the timeout.
        const std::lock_guard<std::mutex> garde (verrou);
        fin = true;
    }
    reveil.notify_one();
    fil.join();
}

juce::AudioProcessorValueTreeState::ParameterLayout OstralProcessor::creerParametres()
{
    using Attributs = juce::AudioParameterFloatAttributes;

    auto flottant = [] (const ostral::Parametre& p)
    {
        // The framework's reading of a host's text, except that "nan" gives the default rather
        // than a value no range can hold.
        auto lire = [defaut = p.defaut] (const juce::String& texte)
        {
            const float v = texte.getFloatValue();
            return std::isnan (v) ? defaut : v;
        };

        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { p.id, 1 }, p.nom,
                                                            juce::NormalisableRange<float> (p.minimum, p.maximum, p.pas), p.defaut,
                                                            Attributs().withLabel (p.unite).withValueFromStringFunction (lire));
    };

    juce::AudioProcessorValueTreeState::ParameterLayout disposition;

    for (const auto& p : ostral::parametres::continus)
        disposition.add (flottant (p));

    const auto& delta = ostral::parametres::delta;
    disposition.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { delta.id, 1 }, delta.nom, delta.defaut > 0.5f));
    return disposition;
}

int OstralProcessor::canauxEntree() const noexcept
{
    // A main bus reporting 0 channels still counts as one, so the engine is never prepared for
    // none.
    return std::clamp (getMainBusNumInputChannels(), 1, 2);
}

void OstralProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The block size has a floor: a host announcing 16 samples gets an engine prepared for 32. The
    // latency is read only after this call.
    moteurAudio.preparer (sampleRate, std::max (samplesPerBlock, 32), canauxEntree());
    setLatencySamples (moteurAudio.latence.load (std::memory_order_relaxed));
    controleurAuto.formerCapture (sampleRate, getTotalNumInputChannels() >= 2 ? 2 : 1);
    sonometreSortie.preparer (sampleRate);
}

void OstralProcessor::releaseResources()
{
    // The engine keeps its buffers until the next preparation.
}

bool OstralProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto entree = layouts.getMainInputChannelSet();

    // Input and output must have the same layout because the engine works in place, on one set of
    // channels.
    return entree == layouts.getMainOutputChannelSet()
           && ! entree.isDisabled()
           && (entree == juce::AudioChannelSet::mono() || entree == juce::AudioChannelSet::stereo());
}

ostral::Reglages OstralProcessor::lireReglages() const noexcept
{
    ostral::Reglages r;
    // Index i must mean the same parameter in both arrays: `champs[i]` knows which field of the
    // record receives `valeurs[i]`.
    for (size_t i = 0; i < valeurs.size(); ++i)
        ostral::champs[i].poser (r, valeurs[i]->load (std::memory_order_relaxed));
    return r;
}

void OstralProcessor::poserReglages (const ostral::Reglages& r)
{
    for (const auto& c : ostral::champs)
        belvane::poserGeste (arbre, c.parametre.id, c.lire (r));
}

void OstralProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals sansDenormaux;

    const int d = canauxEntree();
    const int n = buffer.getNumSamples();

    // Channels beyond the main input may hold leftovers from the host: with d = 1 and a
    // two-channel buffer, channel 1 is silenced.
    if (! buffer.hasBeenCleared())
        for (int c = d; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, n);

    // Auto listens to the block before anything touches it.
    controleurAuto.capturer (buffer);

    // Every start of playback restarts the overshoot counts and the integrated loudness.
    bool joue = false;

    // A host that gives no play head or no position counts as stopped, so nothing is restarted for
    // it.
    if (auto* tete = getPlayHead())
        if (const auto position = tete->getPosition())
            joue = position->getIsPlaying();

    if (joue && ! enLecture)
    {
        moteurAudio.remettreCompteurs();
        sonometreSortie.remettre();
    }

    // Stored before the early returns below, so a start seen on an empty block is not taken for a
    // new start at the next one.
    enLecture = joue;

    const auto reglages = lireReglages();

    if (n <= 0 || ! moteurAudio.estPrepare())
        return;

    // The smallest of the three counts wins, so a one-channel buffer given to a stereo engine is
    // processed as mono and no absent channel is touched.
    const int u = std::min (moteurAudio.nombreCanaux(), std::min (d, buffer.getNumChannels()));

    if (u <= 0)
        return;

    float* const* canaux = buffer.getArrayOfWritePointers();
    moteurAudio.traiterBloc (canaux, u, n, reglages);
    // Has to follow the engine: the same pointers now hold the output.
    sonometreSortie.ecrire (canaux, u, n, isNonRealtime());
}

juce::AudioProcessorEditor* OstralProcessor::createEditor()
{
    return new OstralEditor (*this);
}

bool OstralProcessor::hasEditor() const
{
    return true;
}

void OstralProcessor::updateTrackProperties (const TrackProperties& proprietes)
{
    // An update without a name leaves the last known one in place.
    if (proprietes.name.isNotEmpty())
        membreLiaison.nommerPiste (proprietes.name);
}

const juce::String OstralProcessor::getName() const { return "Ostral"; }
bool OstralProcessor::acceptsMidi() const { return false; }
bool OstralProcessor::producesMidi() const { return false; }
bool OstralProcessor::isMidiEffect() const { return false; }
double OstralProcessor::getTailLengthSeconds() const { return 0.0; }

// One nominal program, since some hosts cope badly with a count of zero.
int OstralProcessor::getNumPrograms() { return 1; }
int OstralProcessor::getCurrentProgram() { return 0; }
void OstralProcessor::setCurrentProgram (int) {}
const juce::String OstralProcessor::getProgramName (int) { return {}; }
void OstralProcessor::changeProgramName (int, const juce::String&) {}

void OstralProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState flushes every parameter into its child under the tree's lock.
    if (const auto xml = arbre.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void OstralProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto etat = lireEtat (data, sizeInBytes, typeEtat);

    // A refused blob leaves the current parameters as they are.
    if (! etat.isValid())
        return;

    // A parameter the blob does not mention keeps its value (the framework would reset it).
    for (auto* p : getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*p).paramID;

        // The raw value is in the parameter's own units, not the host's 0 to 1, which is what the
        // tree's "value" property holds.
        if (! etat.getChildWithProperty ("id", id).isValid())
            etat.appendChild (juce::ValueTree ("PARAM", { { "id", id },
                                                          { "value", arbre.getRawParameterValue (id)->load() } }),
                              nullptr);
    }

    // Done last, once the tree has an entry for each parameter.
    arbre.replaceState (etat);
}

// The host's entry point: the default argument makes this instance join the companion link.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OstralProcessor();
}
