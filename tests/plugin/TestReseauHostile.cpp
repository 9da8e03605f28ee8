// The link facing a hostile peer: any local program can listen on the companion's port before
// the companion does, or connect to the companion as if it were an instance.
#include "Aides.h"
#include "Serveur.h"

#include "belvane/reseau/Trame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using namespace belvane::reseau;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Their allocators keep freed memory aside: resident memory says nothing there.
    constexpr bool memoireMesurable = false;
#else
    constexpr bool memoireMesurable = true;
#endif

    // Resident memory of this process, in MB.
    double memoireResidente()
    {
        std::ifstream f ("/proc/self/status");
        std::string ligne;
        while (std::getline (f, ligne))
            if (ligne.rfind ("VmRSS:", 0) == 0)
                return std::stod (ligne.substr (6)) / 1024.0;
        return 0.0;
    }

    double maintenant() { return juce::Time::getMillisecondCounterHiRes(); }

    std::string trame (const std::string& charge, uint32_t longueurAnnoncee)
    {
        juce::MemoryOutputStream t;
        t.writeInt ((int) magieTrame);
        t.writeInt ((int) longueurAnnoncee);
        t.write (charge.data(), charge.size());
        return { static_cast<const char*> (t.getData()), t.getDataSize() };
    }

    std::string trame (const std::string& charge) { return trame (charge, (uint32_t) charge.size()); }

    // A valid message of about `taille` bytes.
    std::string messageDe (const char* type, size_t taille)
    {
        return std::string (R"({"type":")") + type + R"(","rembourrage":")" + std::string (taille, 'x') + "\"}";
    }

    // Whether the other end closed (or reset) the connection: a read sees the end of the stream.
    bool fermeEnFace (int fd)
    {
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, 0) <= 0)
            return false;
        char tampon[4096];
        const auto n = ::recv (fd, tampon, sizeof tampon, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    // Something other than the companion, listening on its first port.
    struct FauxCompagnon
    {
        juce::StreamingSocket ecouteur;
        std::unique_ptr<juce::StreamingSocket> pair;

        FauxCompagnon() { EXPECT_TRUE (ecouteur.createListener (premierPort(), "127.0.0.1")); }

        // Takes the instance's next connection and reads its greeting, turning the message loop
        // meanwhile. False when none came in time.
        bool accueillir (double secondes = 8.0)
        {
            pair.reset();
            const bool arrivee = attendre ([this]
            {
                pollfd p { ecouteur.getRawSocketHandle(), POLLIN, 0 };
                return ::poll (&p, 1, 0) > 0;
            }, secondes);

            if (! arrivee)
                return false;

            pair.reset (ecouteur.waitForNextConnection());
            juce::MemoryBlock charge;
            return pair != nullptr && lireTrame (fd(), charge, trameDInstanceMax, 3000) == Lecture::trame
                   && lireJson (charge)["type"].toString() == "bonjour";
        }

        int fd() const { return pair->getRawSocketHandle(); }

        bool envoyer (const std::string& octets) { return ecrireOctets (fd(), octets.data(), octets.size(), 2000); }

        // Turns the message loop until the instance has dropped this connection; the time it took.
        double attendreFermeture (double secondes = 5.0)
        {
            const double debut = maintenant();
            return attendre ([this] { return fermeEnFace (fd()); }, secondes) ? (maintenant() - debut) / 1000.0 : -1.0;
        }
    };

    // Sends bytes one at a time, one every `pasMs`, while the message loop turns, until the
    // other end closes. The time from the first byte to the closure, or -1.
    double goutteAGoutte (int fd, const std::string& octets, int pasMs)
    {
        const double debut = maintenant();
        for (const char c : octets)
        {
            ::send (fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (attendre ([fd] { return fermeEnFace (fd); }, pasMs / 1000.0))
                return (maintenant() - debut) / 1000.0;
        }
        return -1.0;
    }

    // Sends frames from another thread as fast as the socket takes them, until it fails or
    // `nombre` went out. How many went out.
    int deluge (int fd, const std::string& uneTrame, int nombre)
    {
        int envoyees = 0;
        std::thread fil ([&]
        {
            while (envoyees < nombre && ecrireOctets (fd, uneTrame.data(), uneTrame.size(), 3000))
                ++envoyees;
        });
        fil.join();
        return envoyees;
    }
}

TEST (ReseauHostile, JsonDangereuxRefuseAvantLeParseur)
{
    const auto profond = [] (int n) { return std::string ((size_t) n, '[') + "1" + std::string ((size_t) n, ']'); };
    const std::string crochets (20, '[');

    struct Cas { const char* nom; std::string texte; bool accepte; };
    const Cas cas[] = {
        { "200 000 niveaux", std::string (200000, '['), false },
        { "16 niveaux", profond (16), true },
        { "17 niveaux", profond (17), false },
        { "objets imbriques", std::string (40, '{') , false },
        { "crochets dans une chaine", R"({"type":"regler","parametre":")" + crochets + R"(","brut":3})", true },
        { "entre apostrophes", "{\"a\":'" + crochets + "',\"b\":1}", true },
        { "guillemet echappe", R"({"a":"\")" + crochets + R"("})", true },
        // A scanner that knew only double quotes would think the brackets are inside a string.
        { "guillemet entre apostrophes", "['\"'," + profond (20) + "]", false },
        { "message ordinaire", R"({"type":"regler","parametre":"entree","brut":6.5})", true },
        { "accents", "{\"piste\":\"Pi\xc3\xa8" "ce \xe2\x88\x92 \xf0\x9f\x8e\xb9\"}", true },
        // The parser would read these as '[' and as digits.
        { "crochets en UTF-8 trop long", std::string ("[") + [] { std::string t; for (int i = 0; i < 40; ++i) t += "\xc1\x9b"; return t; }(), false },
        { "NUL au milieu", std::string ("[-\0" "2", 4) + std::string (10, '7'), false },
        // The parser's 64-bit integer would overflow.
        { "entier de 20 chiffres", R"({"type":"regler","parametre":"entree","brut":99999999999999999999})", false },
        { "18 chiffres", R"({"brut":999999999999999999})", true },
        { "decimales d'un instantane", R"({"valeur":0.8333333333333334,"brut":-1.0e-7})", true },
        { "exposant de 10 chiffres", R"({"brut":2E2277777777})", false },
        { "exposant signe de 10 chiffres", R"({"brut":2.5e-1234567890})", false },
        { "exposant de 3 chiffres", R"({"brut":2.5e+300})", true },
        { "chiffres dans une chaine", R"({"piste":"99999999999999999999999"})", true },
        // The parser would take the bracket for the number's first digit, 43, and the 17 digits
        // after it past 64 bits (found by the link's fuzzer).
        { "moins devant un crochet", R"({"type":-[000001000000001615u000000000"pa":0})", false },
        { "moins seul a la fin", R"({"brut":-)", false },
        { "moins puis espace", R"({"brut":- 5})", true },
        { "moins dans une chaine", R"({"piste":"-[face B]"})", true },
    };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.nom);
        const juce::MemoryBlock charge (k.texte.data(), k.texte.size());
        const auto v = lireJson (charge);
        EXPECT_EQ (! v.isVoid(), k.accepte);
    }
}

TEST (ReseauHostile, TramesQuiNAbattentPasLHote)
{
    struct Cas { const char* nom; std::string octets; bool coupe; };
    const Cas cas[] = {
        // Fits under the frame limit: parsed no deeper than the limit, the link stays up.
        { "imbrication sous la limite de taille", trame (std::string (4000, '[')), false },
        { "imbrication de 200 000 niveaux", trame (std::string (200000, '[')), true },
        { "trame de 5 Kio", trame (messageDe ("bienvenue", 5000)), true },
    };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.nom);
        FauxCompagnon f;
        OstralProcessor p;
        ASSERT_TRUE (f.accueillir());
        ASSERT_TRUE (f.envoyer (k.octets) || k.coupe);

        if (k.coupe)
        {
            EXPECT_GE (f.attendreFermeture(), 0.0);
            EXPECT_TRUE (f.accueillir()) << "the instance greets the next companion";
        }
        else
        {
            attendre ([] { return false; }, 0.3);
            EXPECT_FALSE (fermeEnFace (f.fd()));
        }

        // The link works on whichever connection is up.
        const auto regler = R"({"type":"regler","parametre":"entree","brut":4})";
        ASSERT_TRUE (f.envoyer (trame (regler)));
        EXPECT_TRUE (attendre ([&] { return lireParametre (p, "entree") == 4.0f; }, 3.0));
    }
}

TEST (ReseauHostile, TrameAuCompteGouttes)
{
    FauxCompagnon f;
    auto p = std::make_unique<OstralProcessor>();
    ASSERT_TRUE (f.accueillir());

    // One byte every 0.9 s: dropped once the frame's deadline has passed, not held for ever.
    const auto octets = trame (R"({"type":"bienvenue"})");
    const double delai = goutteAGoutte (f.fd(), octets, 900);
    EXPECT_GT (delai, 0.5);
    EXPECT_LT (delai, 2.5);

    // The instance searches again and greets the next companion.
    ASSERT_TRUE (f.accueillir());

    // Destroyed in the middle of a dripped frame: the reading thread ends at once.
    ::send (f.fd(), octets.data(), 3, MSG_NOSIGNAL);
    attendre ([] { return false; }, 0.2);
    const double debut = maintenant();
    p.reset();
    const double duree = maintenant() - debut;
    EXPECT_LT (duree, 250.0);
    std::cout << "destruction during a dripped frame: " << duree << " ms\n";
}

TEST (ReseauHostile, DelugeDeTrames)
{
    FauxCompagnon f;
    OstralProcessor p;
    ASSERT_TRUE (f.accueillir());
    const double avant = memoireResidente();

    // 300 frames of 1 MiB of valid JSON: refused at the first header.
    EXPECT_LT (deluge (f.fd(), trame (messageDe ("bienvenue", (1u << 20) - 40)), 300), 300);
    EXPECT_GE (f.attendreFermeture(), 0.0);
    ASSERT_TRUE (f.accueillir());

    // Small valid frames while the message thread is busy elsewhere: a few wait for it, then
    // the peer is dropped instead of queued without limit.
    EXPECT_LT (deluge (f.fd(), trame (messageDe ("bienvenue", 3000)), 100000), 100000);
    const double croissance = memoireResidente() - avant;
    EXPECT_GE (f.attendreFermeture(), 0.0);
    std::cout << "resident memory after the floods: +" << croissance << " MB\n";
    if (memoireMesurable)
    {
        EXPECT_LT (croissance, 8.0);
    }

    ASSERT_TRUE (f.accueillir());
    ASSERT_TRUE (f.envoyer (trame (R"({"type":"regler","parametre":"plafond","brut":-3})")));
    EXPECT_TRUE (attendre ([&] { return lireParametre (p, "plafond") == -3.0f; }, 3.0));
}

TEST (ReseauHostile, PairQuiRaccrocheOuReinitialise)
{
    FauxCompagnon f;
    OstralProcessor p;

    // Hangs up at once: the instance does not stay "connected" to a dead socket, it searches
    // again at once and greets whoever listens next.
    ASSERT_TRUE (attendre ([&] { pollfd q { f.ecouteur.getRawSocketHandle(), POLLIN, 0 }; return ::poll (&q, 1, 0) > 0; }));
    std::unique_ptr<juce::StreamingSocket> raccroche (f.ecouteur.waitForNextConnection());
    raccroche.reset();
    ASSERT_TRUE (f.accueillir (1.5));

    // Resets the connection: the instance's next writes fail quietly, with no SIGPIPE to kill
    // the host, and it greets the next companion.
    const linger l { 1, 0 };
    ::setsockopt (f.fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    f.pair->close();
    juce::AudioProcessor::TrackProperties piste;
    for (int i = 0; i < 20; ++i)
    {
        piste.name = "piste " + juce::String (i);
        p.updateTrackProperties (piste);
    }
    ASSERT_TRUE (f.accueillir());
}

TEST (ReseauHostile, CompagnonFaceAUneInstanceHostile)
{
    Serveur s;
    ASSERT_TRUE (s.ecouter (premierPort() + 2));

    const auto brancher = [&s]
    {
        auto c = std::make_unique<juce::StreamingSocket>();
        EXPECT_TRUE (c->connect ("127.0.0.1", s.port(), 1000));
        return c;
    };

    // Nested deeper than the parser's stack allows, under the frame limit: an event with no
    // message, and the companion goes on.
    auto c = brancher();
    const auto bonjour = R"({"type":"bonjour","id":"abc","plugin":"Ostral","parametres":[]})";
    const auto octets = trame (std::string (60000, '[')) + trame (bonjour);
    ASSERT_TRUE (ecrireOctets (c->getRawSocketHandle(), octets.data(), octets.size(), 2000));
    ASSERT_TRUE (attendre ([&] { return s.instances().size() == 1; }, 3.0));
    EXPECT_TRUE (s.evenements().front().message.isVoid());

    // Dripped: dropped within the frame's deadline.
    c = brancher();
    const double delai = goutteAGoutte (c->getRawSocketHandle(), trame (bonjour), 900);
    EXPECT_GT (delai, 0.5);
    EXPECT_LT (delai, 2.5);

    // A flood of large valid frames: the companion keeps the latest events only.
    c = brancher();
    const double avant = memoireResidente();
    EXPECT_EQ (deluge (c->getRawSocketHandle(), trame (messageDe ("parametres", 60000)), 1000), 1000);
    EXPECT_TRUE (attendre ([&] { return s.nombreRecus() >= 1001; }, 60.0));
    EXPECT_EQ (s.evenements().size(), Serveur::journalMax);
    const double croissance = memoireResidente() - avant;
    std::cout << "companion's resident memory after 1000 frames of 60 kB: +" << croissance << " MB\n";
    if (memoireMesurable)
    {
        EXPECT_LT (croissance, 12.0);
    }

    // Stopped in the middle of a dripped frame: at once.
    ::send (c->getRawSocketHandle(), "VLEB", 3, MSG_NOSIGNAL);
    attendre ([] { return false; }, 0.2);
    const double debut = maintenant();
    s.arreter();
    EXPECT_LT (maintenant() - debut, 250.0);
}
