#include "Membre.h"

namespace belvane::reseau
{

namespace
{
    constexpr int delaiConnexionMs = 250;
    constexpr int delaiEcritureMs = 100;
    constexpr int attenteConnecteMs = 250;
    constexpr int attenteRechercheMs = 2000;

    juce::String nouvelId() { return juce::Uuid().toString(); }

    juce::String enJson (const juce::var& v) { return juce::JSON::toString (v, true, 15); }
}

// The connection to the companion: a socket and the thread that reads its frames. The
// framework's interprocess connection would allocate whatever length a frame announces and queue
// every frame without limit, so the framing is read here, bounded in size, time and backlog.
class Membre::Connexion final : private juce::Thread
{
public:
    Connexion (std::shared_ptr<Jeton> j, uint64_t n)
        : juce::Thread ("Reseau Belvane lecture"), numero (n), jeton (std::move (j))
    {
    }

    // [link or message thread] Shutting the socket down wakes the reading thread, which then
    // ends by itself: nothing waits on a peer, and no thread is ever killed.
    ~Connexion() override
    {
        signalThreadShouldExit();
        couper (socket.getRawSocketHandle());
        stopThread (-1);
        socket.close();
    }

    bool connecter (int port) { return socket.connect ("127.0.0.1", port, delaiConnexionMs); }

    // Once the connection is installed: whatever its thread reports then concerns it.
    void ecouter() { startThread (juce::Thread::Priority::low); }

    bool ecrire (const juce::String& texte)
    {
        const auto utf8 = texte.toUTF8();
        return ecrireTrame (socket.getRawSocketHandle(), utf8.getAddress(), utf8.sizeInBytes() - 1, delaiEcritureMs);
    }

    const uint64_t numero;

private:
    void run() override
    {
        juce::MemoryBlock charge;

        while (! threadShouldExit())
        {
            const auto l = lireTrame (socket.getRawSocketHandle(), charge, trameDuCompagnonMax, 100);

            if (l == Lecture::attente)
                continue;

            if (l == Lecture::fermee || enAttente->load() >= trameEnAttenteMax)
                break;

            ++*enAttente;
            poster ([charge, file = enAttente] (Membre& m)
            {
                --*file;
                m.messageRecu (charge);
            });
        }

        // The peer learns at once that it was dropped; writes fail from now on.
        couper (socket.getRawSocketHandle());

        if (! threadShouldExit())
            poster ([n = numero] (Membre& m) { m.perdreConnexion (n); });
    }

    template <typename Fonction>
    void poster (Fonction f)
    {
        juce::MessageManager::callAsync ([j = jeton, f]
        {
            const std::lock_guard<std::mutex> garde (j->verrou);
            if (j->membre != nullptr)
                f (*j->membre);
        });
    }

    std::shared_ptr<Jeton> jeton;
    std::shared_ptr<std::atomic<int>> enAttente = std::make_shared<std::atomic<int>> (0);
    juce::StreamingSocket socket;
};

Membre::Membre()
    : juce::Thread ("Reseau Belvane"), id (nouvelId()), jeton (std::make_shared<Jeton>())
{
    jeton->membre = this;
}

Membre::~Membre()
{
    {
        const std::lock_guard<std::mutex> garde (jeton->verrou);
        jeton->membre = nullptr;
    }

    signalThreadShouldExit();
    notify();
    stopThread (3000);

    const std::lock_guard<std::mutex> garde (verrou);
    connexion.reset();
}

void Membre::envoyer (const juce::var& message)
{
    const std::lock_guard<std::mutex> garde (verrou);

    if (connexion != nullptr && connecte && ! connexion->ecrire (enJson (message)))
        connecte = false;   // a peer that does not read is a lost peer
}

void Membre::nommerPiste (const juce::String& nom)
{
    {
        const std::lock_guard<std::mutex> garde (verrou);

        if (nom == piste)
            return;

        piste = nom;
    }

    envoyer (objet ({ { "type", "piste" }, { "piste", nom } }));
}

void Membre::perdreConnexion (uint64_t numero)
{
    {
        // A late notice from a connection already replaced says nothing of the current one.
        const std::lock_guard<std::mutex> garde (verrou);

        if (connexion == nullptr || connexion->numero != numero)
            return;

        connecte = false;
    }

    notify();
}

void Membre::messageRecu (const juce::MemoryBlock& charge)
{
    const auto message = lireJson (charge);
    const auto type = message.getProperty ("type", {}).toString();

    if (type == "regler")
    {
        const auto parametre = message.getProperty ("parametre", {}).toString();
        auto nombre = [&message] (const char* cle)
        {
            const auto v = message.getProperty (cle, {});
            return v.isDouble() || v.isInt() || v.isInt64() || v.isBool() ? (float) (double) v : 0.0f;
        };

        if (auto* o = message.getDynamicObject(); o != nullptr && o->hasProperty ("brut"))
        {
            if (reglerBrut)
                reglerBrut (parametre, nombre ("brut"));
        }
        else if (reglerValeur)
        {
            reglerValeur (parametre, nombre ("valeur"));
        }
    }
}

void Membre::run()
{
    while (! threadShouldExit())
    {
        if (connecte)
        {
            envoyerParametresChanges();
            wait (attenteConnecteMs);
            continue;
        }

        if (chercherCompagnon())
        {
            direBonjour();
        }
        else
        {
            const std::lock_guard<std::mutex> garde (verrou);
            connexion.reset();
        }

        wait (connecte ? attenteConnecteMs : attenteRechercheMs);
    }
}

void Membre::envoyerParametresChanges()
{
    if (! lireParametres)
        return;

    const auto instantane = lireParametres();
    const auto texte = enJson (instantane);

    if (texte != dernierEnvoi)
    {
        dernierEnvoi = texte;
        envoyer (objet ({ { "type", "parametres" }, { "parametres", instantane } }));
    }
}

bool Membre::chercherCompagnon()
{
    for (int port = premierPort(); port <= premierPort() + 5 && ! threadShouldExit(); ++port)
    {
        // Ports above the last valid one are never tried (they would wrap around).
        if (port > 65535)
            break;

        auto candidate = std::make_unique<Connexion> (jeton, ++dernierNumero);

        if (candidate->connecter (port))
        {
            const std::lock_guard<std::mutex> garde (verrou);
            connexion = std::move (candidate);
            connecte = true;
            dernierEnvoi = {};
            connexion->ecouter();
            return true;
        }
    }

    return false;
}

void Membre::direBonjour()
{
    juce::String nomPiste;
    {
        const std::lock_guard<std::mutex> garde (verrou);
        nomPiste = piste;
    }

    const auto instantane = lireParametres ? lireParametres() : juce::var (juce::Array<juce::var>());
    dernierEnvoi = enJson (instantane);
    const auto bonjour = objet ({ { "type", "bonjour" }, { "id", id }, { "plugin", plugin }, { "role", role },
                                  { "version", version }, { "piste", nomPiste }, { "logiciel", logiciel },
                                  { "parametres", instantane } });

    const std::lock_guard<std::mutex> garde (verrou);
    if (connexion != nullptr && ! connexion->ecrire (enJson (bonjour)))
        connecte = false;
}

} // namespace belvane::reseau
