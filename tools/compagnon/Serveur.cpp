/*
 * Accepts loopback connections on one thread and reads each of them on a thread of its own,
 * turning frames into events and into the state of the instance behind them. Two kinds of lock
 * share the work: the server's verrou covers the client list, the instances, the journal and the
 * count, while a client's ecriture covers writes to its socket and its closing. Where both are
 * held, verrou is taken first. Stopping ends the accepting thread before the reading threads, so
 * that no client appears while they are being joined.
 */
#include "Serveur.h"

#include <thread>

// One connection. The server's verrou guards instance and salue, ecriture guards the socket's
// writes and closing, and ouvert is atomic because it is read under either lock or none.
struct Serveur::Client
{
    std::unique_ptr<juce::StreamingSocket> socket;
    std::mutex ecriture;
    Instance instance;
    bool salue = false;
    std::thread fil;
    std::atomic<bool> ouvert { true };
};

Serveur::Serveur() = default;

Serveur::~Serveur()
{
    // A std::thread still joinable when destroyed would end the process, so the threads are joined
    // here if nobody stopped the server before.
    arreter();
}

bool Serveur::ecouter (int port)
{
    const int premier = port > 0 ? port : belvane::reseau::premierPort();
    // A given port is tried alone. Otherwise the range stops at the last valid port: from 65533 it
    // is 65533 to 65535, not 65538.
    const int dernier = port > 0 ? port : std::min (65535, premier + 5);

    for (int p = premier; p <= dernier; ++p)
    {
        auto s = std::make_unique<juce::StreamingSocket>();

        if (s->createListener (p, "127.0.0.1"))
        {
            ecouteur = std::move (s);
            portEcoute = p;
            filAccueil = std::thread ([this] { accepter(); });
            return true;
        }
    }

    return false;
}

void Serveur::accepter()
{
    while (! fin)
    {
        std::unique_ptr<juce::StreamingSocket> s (ecouteur->waitForNextConnection());

        // Closing the listener in arreter() makes the wait return null, which ends this thread.
        if (s == nullptr)
            return;

        auto client = std::make_shared<Client>();
        client->socket = std::move (s);
        const std::lock_guard<std::mutex> garde (verrou);
        clients.push_back (client);
        // The thread holds its own reference to the client, which therefore outlives its removal
        // from the list.
        client->fil = std::thread ([this, client] { lire (client); });
    }
}

void Serveur::lire (std::shared_ptr<Client> client)
{
    juce::MemoryBlock charge;

    while (! fin && client->ouvert)
    {
        const auto l = belvane::reseau::lireTrame (client->socket->getRawSocketHandle(), charge,
                                                   belvane::reseau::trameDInstanceMax, 100);

        // No frame yet: go round again, so that fin and ouvert are looked at between waits.
        if (l == belvane::reseau::Lecture::attente)
            continue;

        if (l == belvane::reseau::Lecture::fermee)
            break;

        Evenement e;
        e.instant = juce::Time::getMillisecondCounterHiRes();
        e.message = belvane::reseau::lireJson (charge);
        // A void message gives an empty type: it changes no instance but is still journaled and
        // counted.
        const auto type = e.message.getProperty ("type", {}).toString();
        {
            const std::lock_guard<std::mutex> garde (verrou);
            auto& inst = client->instance;

            if (type == "bonjour")
            {
                inst.id = e.message["id"].toString();
                inst.plugin = e.message["plugin"].toString();
                inst.version = e.message["version"].toString();
                inst.logiciel = e.message["logiciel"].toString();
                inst.piste = e.message["piste"].toString();
                inst.parametres = e.message["parametres"];
                client->salue = true;
            }
            else if (type == "parametres")
                inst.parametres = e.message["parametres"];
            else if (type == "piste")
                inst.piste = e.message["piste"].toString();

            // Copied after the greeting is handled, so the bonjour event already carries its id;
            // earlier events have an empty one.
            e.id = inst.id;

            // The latest events only: an instance that floods cannot grow the companion.
            if (journal.size() == journalMax)
                journal.pop_front();
            journal.push_back (e);
            ++recus;
        }

        // Called with verrou released, so the callback may itself ask for instances() or
        // nombreRecus().
        if (surEvenement)
            surEvenement (e);
    }

    // Closed under the writers' lock: no write runs while the socket closes.
    const std::lock_guard<std::mutex> garde (client->ecriture);
    // The client stays in the list until arreter() joins its thread; ouvert is what hides it from
    // readers and writers.
    client->ouvert = false;
    client->socket->close();
}

std::vector<Serveur::Instance> Serveur::instances() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    std::vector<Instance> liste;

    for (const auto& c : clients)
        if (c->ouvert && c->salue)
            liste.push_back (c->instance);

    return liste;
}

std::vector<Serveur::Evenement> Serveur::evenements() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    return { journal.begin(), journal.end() };
}

size_t Serveur::nombreRecus() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    return recus;
}

bool Serveur::regler (const juce::String& prefixe, const juce::String& parametre, double valeur, bool brut)
{
    std::shared_ptr<Client> cible;
    {
        const std::lock_guard<std::mutex> garde (verrou);

        for (const auto& c : clients)
            if (c->ouvert && c->salue && c->instance.id.startsWith (prefixe))
            {
                // A second match makes the prefix ambiguous: with ids abc1 and abd2, "ab" sets
                // nothing and "abc" sets the first.
                if (cible != nullptr)
                    return false;
                cible = c;
            }
    }

    if (cible == nullptr)
        return false;

    const auto message = belvane::reseau::objet ({ { "type", "regler" }, { "parametre", parametre },
                                                   { brut ? "brut" : "valeur", valeur } });
    const auto texte = juce::JSON::toString (message, true).toStdString();
    const std::lock_guard<std::mutex> garde (cible->ecriture);
    // Checked again, since the connection may have closed after verrou was released.
    return cible->ouvert && belvane::reseau::ecrireTrame (cible->socket->getRawSocketHandle(), texte.data(), texte.size(), 1000);
}

void Serveur::envoyerATous (const juce::var& message)
{
    const auto texte = juce::JSON::toString (message, true).toStdString();
    const std::lock_guard<std::mutex> garde (verrou);

    for (const auto& c : clients)
    {
        const std::lock_guard<std::mutex> g (c->ecriture);
        if (c->ouvert)
            belvane::reseau::ecrireTrame (c->socket->getRawSocketHandle(), texte.data(), texte.size(), 1000);
    }
}

void Serveur::envoyerBrutATous (const void* octets, size_t taille)
{
    const std::lock_guard<std::mutex> garde (verrou);

    for (const auto& c : clients)
    {
        const std::lock_guard<std::mutex> g (c->ecriture);
        if (c->ouvert)
            belvane::reseau::ecrireOctets (c->socket->getRawSocketHandle(), octets, taille, 1000);
    }
}

void Serveur::arreter()
{
    fin = true;

    if (ecouteur != nullptr)
        ecouteur->close();

    // Joined before the list is taken, so no client can be added afterwards.
    if (filAccueil.joinable())
        filAccueil.join();

    std::vector<std::shared_ptr<Client>> aFermer;
    {
        const std::lock_guard<std::mutex> garde (verrou);
        // Taken out under the lock and joined without it: a reading thread may need verrou to
        // finish its last message.
        aFermer.swap (clients);
    }

    for (const auto& c : aFermer)
    {
        // Wakes a reading thread that waits for the rest of a frame.
        {
            const std::lock_guard<std::mutex> g (c->ecriture);
            c->ouvert = false;
            belvane::reseau::couper (c->socket->getRawSocketHandle());
        }
        if (c->fil.joinable())
            c->fil.join();
    }
}
