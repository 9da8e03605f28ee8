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
// framework's interprocess connection would allocate whatever length a frame announces, so the
// framing is read here, bounded.
class Membre::Connexion final : private juce::Thread
{
public:
    explicit Connexion (std::shared_ptr<Jeton> j) : juce::Thread ("Reseau Belvane lecture"), jeton (std::move (j)) {}

    ~Connexion() override
    {
        // The reading thread stops first (it polls every 100 ms): nothing uses the socket when
        // it closes.
        stopThread (2000);
        socket.close();
    }

    bool connecter (int port)
    {
        if (! socket.connect ("127.0.0.1", port, delaiConnexionMs))
            return false;

        startThread (juce::Thread::Priority::low);
        return true;
    }

    bool ecrire (const juce::String& texte)
    {
        const auto utf8 = texte.toUTF8();
        return ecrireTrame (socket, utf8.getAddress(), utf8.sizeInBytes() - 1, delaiEcritureMs);
    }

private:
    void run() override
    {
        juce::MemoryBlock charge;

        while (! threadShouldExit())
        {
            const auto l = lireTrame (socket, charge, 100);

            if (l == Lecture::attente)
                continue;

            if (l == Lecture::fermee)
            {
                if (! threadShouldExit())
                    poster ([] (Membre& m) { m.perdreConnexion(); });
                return;
            }

            poster ([charge] (Membre& m) { m.messageRecu (charge); });
        }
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

void Membre::perdreConnexion()
{
    connecte = false;
    notify();
}

void Membre::messageRecu (const juce::MemoryBlock& charge)
{
    const auto texte = juce::String::fromUTF8 (static_cast<const char*> (charge.getData()), (int) charge.getSize());
    juce::var message;

    // Text that is not valid UTF-8 is no JSON either.
    if (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (charge.getData()), (int) charge.getSize()))
        message = juce::JSON::parse (texte);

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
    else if (type != "bienvenue" && autreMessage)
    {
        autreMessage (message);
    }
}

void Membre::run()
{
    while (! threadShouldExit())
    {
        if (connecte)
        {
            if (lireParametres)
            {
                const auto instantane = lireParametres();
                const auto texte = enJson (instantane);

                if (texte != dernierEnvoi)
                {
                    dernierEnvoi = texte;
                    envoyer (objet ({ { "type", "parametres" }, { "parametres", instantane } }));
                }
            }

            wait (attenteConnecteMs);
            continue;
        }

        for (int port = premierPort(); port <= premierPort() + 5 && ! threadShouldExit(); ++port)
        {
            // Ports above the last valid one are never tried (they would wrap around).
            if (port > 65535)
                break;

            auto candidate = std::make_unique<Connexion> (jeton);

            if (candidate->connecter (port))
            {
                const std::lock_guard<std::mutex> garde (verrou);
                connexion = std::move (candidate);
                connecte = true;
                dernierEnvoi = {};
                break;
            }
        }

        if (connecte)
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
        else
        {
            const std::lock_guard<std::mutex> garde (verrou);
            connexion.reset();
        }

        wait (connecte ? attenteConnecteMs : attenteRechercheMs);
    }
}

} // namespace belvane::reseau
