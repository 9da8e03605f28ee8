#pragma once

#include "Trame.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace belvane::reseau
{

// One instance's end of the companion link: its own low-priority thread looks for the companion
// on six loopback ports, greets it, sends the parameters when they change and the track name
// when the host reports one, and obeys its "regler" messages on the message thread.
class Membre final : public juce::Thread
{
public:
    Membre();

    // [message thread] Stops the thread (3 s at most) and closes the connection.
    ~Membre() override;

    // Set before the thread starts (brancher does it).
    std::function<juce::var()> lireParametres;                          // [link thread]
    std::function<void (const juce::String&, float)> reglerValeur;      // [message thread]
    std::function<void (const juce::String&, float)> reglerBrut;        // [message thread]

    juce::String logiciel;               // the host's description
    juce::String plugin;                 // the product's name
    juce::String role { "plugin" };
    juce::String version;                // the product's version
    const juce::String id;

    // [any thread] Sends one message now if connected, else drops it.
    void envoyer (const juce::var& message);

    // [any thread] The host's track name; sends "piste" when it changed.
    void nommerPiste (const juce::String& nom);

    // [any thread]
    bool estConnecte() const noexcept { return connecte.load(); }

    // [message thread] One incoming frame's payload.
    void messageRecu (const juce::MemoryBlock& charge);

    void run() override;

    class Connexion;

    // Frames handed to the message thread and not yet handled, per connection: a peer that
    // sends faster than the message thread handles them is dropped past this.
    static constexpr int trameEnAttenteMax = 8;

private:
    // [message thread] The reading thread of connection `numero` saw it end.
    void perdreConnexion (uint64_t numero);

    // [link thread] run's steps: the parameters again if they changed since the last send; a
    // companion on the first of the six ports that answers; the greeting that opens a link.
    void envoyerParametresChanges();
    bool chercherCompagnon();
    void direBonjour();

    std::unique_ptr<Connexion> connexion;
    std::mutex verrou;              // connexion, piste, every send
    juce::String piste;
    juce::String dernierEnvoi;      // JSON text of the last snapshot sent [link thread]
    uint64_t dernierNumero = 0;     // of the last connection made [link thread]
    std::atomic<bool> connecte { false };

    // Lets a callback posted to the message thread know whether its member still exists.
    struct Jeton { std::mutex verrou; Membre* membre; };
    std::shared_ptr<Jeton> jeton;

    JUCE_DECLARE_NON_COPYABLE (Membre)
};

} // namespace belvane::reseau
