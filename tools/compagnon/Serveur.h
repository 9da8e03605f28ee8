#pragma once

#include "belvane/reseau/Trame.h"

#include <atomic>
#include <deque>
#include <functional>
#include <thread>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The companion's end of the link: a loopback server on the link's ports that keeps the list of
// connected instances up to date from their "bonjour", "parametres" and "piste" messages, and
// can set their parameters.
class Serveur
{
public:
    struct Instance
    {
        juce::String id, plugin, version, logiciel, piste;
        juce::var parametres;   // the last list received
    };

    struct Evenement
    {
        double instant;         // ms, high-resolution counter
        juce::String id;        // the instance's id, once it said bonjour
        juce::var message;      // the parsed message (void when it was not JSON)
    };

    Serveur();
    ~Serveur();

    // Listens on `port`, or on the first free one of the six when -1. False when none is free.
    bool ecouter (int port = -1);
    int port() const noexcept { return portEcoute; }

    // [any thread] The instances connected now, in order of arrival.
    std::vector<Instance> instances() const;

    // [any thread] The latest events received, journalMax at most, oldest first.
    std::vector<Evenement> evenements() const;

    // [any thread] How many events were received in all.
    size_t nombreRecus() const;

    static constexpr size_t journalMax = 64;

    // [any thread] Called on a connection's thread for each message received.
    std::function<void (const Evenement&)> surEvenement;

    // Sends {"type": "regler", "parametre", "brut" or "valeur"} to the one instance whose id
    // starts with `prefixe`. False when none or several match.
    bool regler (const juce::String& prefixe, const juce::String& parametre, double valeur, bool brut);

    // Sends any message, or raw bytes, to every connection (tests use it for faults).
    void envoyerATous (const juce::var& message);
    void envoyerBrutATous (const void* octets, size_t taille);

    // Closes every connection and the listener.
    void arreter();

private:
    struct Client;
    void accepter();
    void lire (std::shared_ptr<Client> client);

    std::unique_ptr<juce::StreamingSocket> ecouteur;
    int portEcoute = -1;
    mutable std::mutex verrou;
    std::vector<std::shared_ptr<Client>> clients;
    std::deque<Evenement> journal;
    size_t recus = 0;
    std::thread filAccueil;
    std::atomic<bool> fin { false };
};
