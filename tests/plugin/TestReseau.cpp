/*
 * Runs real processors against Serveur, a companion opened inside the test, and checks the
 * messages each way: bonjour, parametres and piste from the plugin, regler towards it. Connecte
 * gives a test a listening server and an instance that has already greeted it. Messages arrive
 * with a delay, so tests poll with attendre; given a condition that stays false, it serves as a
 * fixed pause, for instance before checking that nothing arrived. The later tests turn to broken
 * frames, a peer that does not read, destruction under a live link and random payloads.
 */
#include "Aides.h"
#include "Serveur.h"

#include "belvane/reseau/Trame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using belvane::reseau::premierPort;

namespace
{
    // An empty id, the default, takes messages from all instances. The order of evenements() is
    // kept, which is why a caller can use back() for the latest.
    std::vector<juce::var> messagesDeType (const Serveur& s, const juce::String& type, const juce::String& id = {})
    {
        std::vector<juce::var> v;
        for (const auto& e : s.evenements())
            if (e.message.getProperty ("type", {}).toString() == type && (id.isEmpty() || e.id == id))
                v.push_back (e.message);
        return v;
    }

    // Names come out in the order the object holds them, and StringArray equality depends on
    // order, so the tests that compare this list also check the order of the keys. A var that is
    // not an object gives an empty list.
    juce::StringArray cles (const juce::var& objet)
    {
        juce::StringArray c;
        if (auto* o = objet.getDynamicObject())
            for (const auto& p : o->getProperties())
                c.add (p.name.toString());
        return c;
    }

    // serveur is declared before p, so p is destroyed first and leaves while the server still
    // exists.
    struct Connecte
    {
        Serveur serveur;
        OstralProcessor p;

        explicit Connecte (int decalage = 0)
        {
            // EXPECT is used because the ASSERT macros return from the function, which a
            // constructor does not allow.
            EXPECT_TRUE (serveur.ecouter (premierPort() + decalage));
            EXPECT_TRUE (attendre ([this] { return ! messagesDeType (serveur, "bonjour").empty(); }));
        }
    };
}

TEST (Reseau, ReglesDesPorts)
{
    struct Cas { const char* texte; int port; };
    // A null text stands for an unset variable. 1024 falls back to 47860 while 1025 is taken, and
    // digits followed by stray text still count, as 50000x shows.
    const Cas cas[] = { { nullptr, 47860 }, { "", 47860 }, { "abc", 47860 }, { "0", 47860 }, { "1024", 47860 },
                        { "1025", 1025 }, { "50000x", 50000 }, { "-5", 47860 }, { "65600", 65600 } };
    for (const auto& c : cas)
        EXPECT_EQ (belvane::reseau::portDepuis (c.texte), c.port) << (c.texte ? c.texte : "(unset)");

    // Read once: changing the variable later changes nothing.
    const int premier = premierPort();
    ::setenv ("BELVANE_PORT_ESSAI", "1030", 1);
    EXPECT_EQ (premierPort(), premier);
}

TEST (Reseau, TrouveLeCompagnonSurLeQuatriemePort)
{
    // The server listens on premierPort() + 3, so the greeting awaited by the constructor arrives
    // only if the instance goes on past the first ports.
    Connecte c (3);
    EXPECT_EQ (c.serveur.instances().size(), 1u);
}

TEST (Reseau, Bonjour)
{
    Serveur s;
    OstralProcessor p;
    juce::AudioProcessor::TrackProperties piste;
    piste.name = "Master";
    p.updateTrackProperties (piste);   // before any companion: kept for the greeting
    ASSERT_TRUE (s.ecouter());
    ASSERT_TRUE (attendre ([&] { return ! messagesDeType (s, "bonjour").empty(); }));

    // The copy keeps the message alive once the temporary vector is gone; liste and plafond below
    // refer to its contents.
    const auto bonjour = messagesDeType (s, "bonjour")[0];
    EXPECT_EQ (cles (bonjour), juce::StringArray ({ "type", "id", "plugin", "role", "version", "piste", "logiciel", "parametres" }));
    EXPECT_EQ (bonjour["id"].toString(), p.membre().id);
    EXPECT_EQ (bonjour["id"].toString().length(), 32);
    EXPECT_TRUE (bonjour["id"].toString().containsOnly ("0123456789abcdef"));
    EXPECT_EQ (bonjour["plugin"].toString(), "Ostral");
    EXPECT_EQ (bonjour["role"].toString(), "plugin");
    EXPECT_EQ (bonjour["version"].toString(), OSTRAL_VERSION);
    EXPECT_EQ (bonjour["piste"].toString(), "Master");
    EXPECT_EQ (bonjour["logiciel"].toString(), juce::PluginHostType().getHostDescription());

    const auto* liste = bonjour["parametres"].getArray();
    ASSERT_NE (liste, nullptr);
    ASSERT_EQ (liste->size(), 5);
    const auto& plafond = (*liste)[1];
    EXPECT_EQ (cles (plafond), juce::StringArray ({ "id", "nom", "valeur", "brut", "texte", "pas" }));
    EXPECT_EQ (plafond["id"].toString(), "plafond");
    EXPECT_EQ (plafond["nom"].toString(), "Ceiling");
    EXPECT_NEAR ((double) plafond["brut"], -1.0, 1.0e-6);
    // valeur is normalised: -1.0 lies 5 above the minimum -6 in a range of 6, hence 5/6. brut is
    // the same setting in its own unit.
    EXPECT_NEAR ((double) plafond["valeur"], 5.0 / 6.0, 1.0e-6);
    // Unlike the text the host reads from the parameter, this one carries the unit.
    EXPECT_EQ (plafond["texte"].toString(), "-1.0 dBTP");
    EXPECT_EQ ((int) plafond["pas"], p.getParameters()[1]->getNumSteps());
    EXPECT_EQ ((*liste)[4]["texte"].toString(), "Off");

    // Nothing follows the greeting while nothing changes: an idle link sends no traffic.
    attendre ([] { return false; }, 2.0);
    EXPECT_TRUE (messagesDeType (s, "parametres").empty());
    EXPECT_EQ (s.nombreRecus(), 1u);
}

TEST (Reseau, ParametresAuPlusToutesLes250ms)
{
    Connecte c;
    // Serves below to leave out any message received before the knob starts to move.
    const auto debut = juce::Time::getMillisecondCounterHiRes();

    // A knob moving every 20 ms for two seconds.
    for (int i = 0; i < 100; ++i)
    {
        poserParametre (c.p, "entree", 0.1f * (float) i);
        attendre ([] { return false; }, 0.02);
    }
    // Longer than two turns of 250 ms, so the final position has time to go out.
    attendre ([] { return false; }, 0.6);

    std::vector<double> instants;
    for (const auto& e : c.serveur.evenements())
        if (e.message["type"].toString() == "parametres" && e.instant > debut)
            instants.push_back (e.instant);

    // Two seconds at one message per 250 ms make about 8. The limits of 4 and 12, and a smallest
    // gap of 150 ms rather than 250, leave room for timers that fire early or late.
    ASSERT_GE (instants.size(), 4u);
    EXPECT_LE (instants.size(), 12u);
    for (size_t i = 1; i < instants.size(); ++i)
        EXPECT_GT (instants[i] - instants[i - 1], 150.0);

    // The last one carries the knob where it stopped.
    const auto derniers = messagesDeType (c.serveur, "parametres");
    // The last step is i = 99, and 0.1 * 99 gives 9.9.
    EXPECT_NEAR ((double) derniers.back()["parametres"][0]["brut"], 9.9, 1.0e-4);

    // Back to exactly the last sent state between two turns: nothing goes out.
    const auto avant = c.serveur.nombreRecus();
    // No pause separates the two calls, so the detour through 3.0 is meant to be over before the
    // next turn compares the settings with those last sent.
    poserParametre (c.p, "entree", 3.0f);
    poserParametre (c.p, "entree", 9.9f);
    attendre ([] { return false; }, 1.0);
    EXPECT_EQ (c.serveur.nombreRecus(), avant);
}

TEST (Reseau, Regler)
{
    Connecte c;
    const auto id = c.p.membre().id;

    struct Cas { const char* parametre; const char* cle; double valeur; float attendu; };
    // The rows run in order on one instance, and each expects a value other than the one its
    // parameter already has: entree goes from 0 to 24, 0, 6.0 and 6.1. A poll therefore cannot
    // succeed on a leftover. valeur is normalised, so 1.5 is clamped to 1 and gives 24; brut is in
    // the parameter's unit, so -10 is clamped to -6 and 6.04 is snapped to 6.0.
    const Cas cas[] = {
        { "entree", "valeur", 1.5, 24.0f }, { "entree", "valeur", -0.2, 0.0f }, { "plafond", "brut", -10.0, -6.0f },
        { "entree", "brut", 6.04, 6.0f },   { "entree", "brut", 6.06, 6.1f },   { "delta", "brut", 1.0, 1.0f },
        { "douceur", "brut", 42.0, 42.0f },
    };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (std::string (k.parametre) + " " + k.cle);
        c.serveur.envoyerATous (belvane::reseau::objet ({ { "type", "regler" }, { "parametre", k.parametre }, { k.cle, k.valeur } }));
        EXPECT_TRUE (attendre ([&] { return std::abs (lireParametre (c.p, k.parametre) - k.attendu) < 1.0e-4f; }, 3.0));
    }

    // "brut" wins over "valeur"; neither gives normalised 0.
    c.serveur.envoyerATous (belvane::reseau::objet ({ { "type", "regler" }, { "parametre", "caractere" }, { "valeur", 1.0 }, { "brut", 20.0 } }));
    EXPECT_TRUE (attendre ([&] { return lireParametre (c.p, "caractere") == 20.0f; }, 3.0));
    c.serveur.envoyerATous (belvane::reseau::objet ({ { "type", "regler" }, { "parametre", "plafond" } }));
    EXPECT_TRUE (attendre ([&] { return lireParametre (c.p, "plafond") == -6.0f; }, 3.0));

    // An unknown id changes nothing and brings nothing back.
    attendre ([] { return false; }, 0.6);
    const auto avant = c.serveur.nombreRecus();
    c.serveur.envoyerATous (belvane::reseau::objet ({ { "type", "regler" }, { "parametre", "volume" }, { "brut", 3.0 } }));
    attendre ([] { return false; }, 1.0);
    EXPECT_EQ (c.serveur.nombreRecus(), avant);

    // The companion's own helper finds the instance by a prefix of its id.
    EXPECT_TRUE (c.serveur.regler (id.substring (0, 6), "entree", 12.0, true));
    EXPECT_TRUE (attendre ([&] { return lireParametre (c.p, "entree") == 12.0f; }, 3.0));
}

namespace
{
    // Logs each callback with the parameter's index as text, so that the order of the calls can be
    // compared in one go.
    struct Gestes final : juce::AudioProcessorParameter::Listener
    {
        std::vector<juce::String> journal;
        void parameterValueChanged (int i, float) override { journal.push_back ("valeur " + juce::String (i)); }
        void parameterGestureChanged (int i, bool debut) override { journal.push_back ((debut ? "debut " : "fin ") + juce::String (i)); }
    };
}

TEST (Reseau, ChaqueReglageEstUnGeste)
{
    Connecte c;
    Gestes g;
    c.p.getParameters()[3]->addListener (&g);
    c.serveur.envoyerATous (belvane::reseau::objet ({ { "type", "regler" }, { "parametre", "douceur" }, { "brut", 70.0 } }));
    EXPECT_TRUE (attendre ([&] { return g.journal.size() >= 3; }, 3.0));
    EXPECT_EQ (g.journal, std::vector<juce::String> ({ "debut 3", "valeur 3", "fin 3" }));
    // g is declared after c and so destroyed before it; it has to be detached while both exist, or
    // the parameter would keep a dangling pointer.
    c.p.getParameters()[3]->removeListener (&g);
}

TEST (Reseau, NomDePiste)
{
    Connecte c;
    juce::AudioProcessor::TrackProperties t;
    t.name = "Basse";
    c.p.updateTrackProperties (t);
    // The same name again sends nothing: of the three calls, only the first leads to a message.
    c.p.updateTrackProperties (t);
    t.name = {};
    c.p.updateTrackProperties (t);   // no name: nothing
    attendre ([] { return false; }, 0.5);
    const auto pistes = messagesDeType (c.serveur, "piste");
    ASSERT_EQ (pistes.size(), 1u);
    EXPECT_EQ (cles (pistes[0]), juce::StringArray ({ "type", "piste" }));
    EXPECT_EQ (pistes[0]["piste"].toString(), "Basse");
}

TEST (Reseau, CompagnonQuiRedemarreEtDeuxInstances)
{
    // Both instances outlive the first server, which the inner block destroys so that the port is
    // free when the second one listens.
    OstralProcessor a, b;
    {
        Serveur s;
        ASSERT_TRUE (s.ecouter());
        ASSERT_TRUE (attendre ([&] { return s.instances().size() == 2; }));
        EXPECT_NE (s.instances()[0].id, s.instances()[1].id);
    }

    // The companion quits; a new one gets a new greeting from each.
    Serveur s;
    ASSERT_TRUE (s.ecouter());
    // This server starts with no messages, so two greetings mean that both instances came back;
    // the 8 seconds leave time for them to reconnect.
    EXPECT_TRUE (attendre ([&] { return messagesDeType (s, "bonjour").size() == 2; }, 8.0));
}

TEST (Reseau, TramesHostilesOuCassees)
{
    const std::string pasDuJson = "ceci n'est pas du JSON";
    const std::string mauvaisTypes = R"({"type":"regler","parametre":7,"brut":"beaucoup"})";

    // coupe tells whether the input must cost the connection. A well-framed payload with bad
    // content is ignored and the link stays up; a wrong magic, an excessive length or a frame left
    // unfinished ends it.
    struct Cas { const char* nom; std::function<void (Serveur&)> envoyer; bool coupe; };
    // A raw frame is a magic number, a 32-bit payload length and the payload. 0x7fffffff announces
    // 2147483647 bytes with none behind it, the truncated frame announces 100 and sends 7, and
    // sizeof x - 1 leaves out the literal's closing zero.
    const Cas cas[] = {
        { "pas du JSON", [&] (Serveur& s) { s.envoyerATous (juce::var (pasDuJson)); }, false },
        { "mauvais types", [&] (Serveur& s) {
              juce::MemoryOutputStream t; t.writeInt ((int) belvane::reseau::magieTrame); t.writeInt ((int) mauvaisTypes.size());
              t.write (mauvaisTypes.data(), mauvaisTypes.size()); s.envoyerBrutATous (t.getData(), t.getDataSize()); }, false },
        { "annonce de 2 Gio", [] (Serveur& s) {
              juce::MemoryOutputStream t; t.writeInt ((int) belvane::reseau::magieTrame); t.writeInt (0x7fffffff);
              s.envoyerBrutATous (t.getData(), t.getDataSize()); }, true },
        { "mauvaise magie", [] (Serveur& s) { const char x[] = "GET / HTTP/1.1\r\n\r\n"; s.envoyerBrutATous (x, sizeof x - 1); }, true },
        { "trame tronquee", [] (Serveur& s) {
              juce::MemoryOutputStream t; t.writeInt ((int) belvane::reseau::magieTrame); t.writeInt (100); t.write ("{\"type\"", 7);
              s.envoyerBrutATous (t.getData(), t.getDataSize()); }, true },
    };

    for (const auto& k : cas)
    {
        SCOPED_TRACE (k.nom);
        // A fresh pair for each case starts with one greeting, so a second one shows that the
        // instance has reconnected.
        Connecte c;
        poserParametre (c.p, "entree", 5.0f);
        k.envoyer (c.serveur);

        // Broken framing drops the connection, and the instance comes back with a new greeting.
        if (k.coupe)
            EXPECT_TRUE (attendre ([&] { return messagesDeType (c.serveur, "bonjour").size() >= 2; }, 8.0));
        else
            attendre ([] { return false; }, 0.5);

        EXPECT_FLOAT_EQ (lireParametre (c.p, "entree"), 5.0f);

        // And the link still works, once the companion has seen the dropped connection go:
        // until then the instance's id names two connections and "regler" is refused.
        EXPECT_TRUE (attendre ([&] { return c.serveur.instances().size() == 1; }, 3.0));
        EXPECT_TRUE (c.serveur.regler (c.p.membre().id, "entree", 7.0, true));
        EXPECT_TRUE (attendre ([&] { return lireParametre (c.p, "entree") == 7.0f; }, 3.0));
    }
}

TEST (Reseau, PairQuiNeLitJamais)
{
    // A peer that accepts and never reads: the host's calls never wait on it.
    juce::StreamingSocket ecouteur;
    ASSERT_TRUE (ecouteur.createListener (premierPort(), "127.0.0.1"));
    auto p = std::make_unique<OstralProcessor>();
    // Blocks until the instance connects, which is why the listener is opened before the processor
    // is built. The accepted socket is then held open without a single read.
    std::unique_ptr<juce::StreamingSocket> muet (ecouteur.waitForNextConnection());
    ASSERT_NE (muet, nullptr);

    juce::AudioProcessor::TrackProperties t;
    double pire = 0.0;
    for (int i = 0; i < 3000; ++i)
    {
        // The names all differ, since a repeated name sends nothing. At more than 500 characters
        // each, the 3000 calls amount to over 1.5 MB that the peer leaves unread.
        t.name = "piste " + juce::String (i) + juce::String::repeatedString ("x", 500);
        const auto avant = juce::Time::getMillisecondCounterHiRes();
        p->updateTrackProperties (t);
        pire = std::max (pire, juce::Time::getMillisecondCounterHiRes() - avant);
    }
    EXPECT_LT (pire, 500.0);

    // Destruction has to end in bounded time too, with the peer still holding its end open.
    const auto avant = juce::Time::getMillisecondCounterHiRes();
    p.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - avant, 3500.0);
}

TEST (Reseau, DestructionPendantLaConnexion)
{
    auto c = std::make_unique<Connecte>();
    const auto avant = juce::Time::getMillisecondCounterHiRes();
    // The link is up by now, as Connecte has waited for the greeting. p is a member that will be
    // destroyed again along with the fixture, so a live object has to be rebuilt in the same
    // place. The time measured covers both the destruction and the new construction.
    c->p.~OstralProcessor();
    new (&c->p) OstralProcessor();   // keeps the fixture whole for its own destruction
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - avant, 3500.0);
}

TEST (Reseau, FuzzDesMessagesRecus)
{
    // No server is needed: messageRecu takes the payload directly, without port or frame. One
    // instance serves for all the messages, so they act on whatever settings the earlier ones
    // left.
    OstralProcessor p;
    juce::Random hasard (8);
    const std::string modele = R"({"type":"regler","parametre":"entree","brut":6.5})";

    for (int i = 0; i < 4000; ++i)
    {
        std::string texte = modele;
        // One message in three is noise of 0 to 79 bytes; the others are a valid regler with some
        // bytes replaced, so that damage also falls inside the names and the number.
        if (i % 3 == 0)
        {
            texte.resize ((size_t) hasard.nextInt (80));
            for (auto& ch : texte)
                ch = (char) hasard.nextInt (256);
        }
        else
            for (int m = 0; m < 1 + hasard.nextInt (5); ++m)
                texte[(size_t) hasard.nextInt ((int) texte.size())] = (char) hasard.nextInt (256);

        juce::MemoryBlock charge (texte.data(), texte.size());
        p.membre().messageRecu (charge);

        // getValue is normalised, so 0 to 1 is the whole legal range; NaN fails as well, since
        // both comparisons are then false.
        for (auto* param : p.getParameters())
            ASSERT_TRUE (param->getValue() >= 0.0f && param->getValue() <= 1.0f) << i;
    }
}
