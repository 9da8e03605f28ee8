/*
 * Runs the companion program as a child process against two processors living in this one, and
 * checks both what it prints and what it changes in their parameters. Listing comes first, then
 * settings in plain and normalised values, then an identifier that matches nothing. The helper
 * must keep the message loop turning, or the instances could not answer.
 */
#include "Processus.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Runs the companion while this process turns its message loop, where the instances obey.
    Execution compagnon (const juce::StringArray& args)
    {
        juce::StringArray commande { OSTRAL_COMPAGNON };
        commande.addArray (args);
        juce::ChildProcess processus;
        Execution e;

        if (! processus.start (commande))
            return e;

        // Gives up waiting after 30 s, turning the loop in 20 ms slices so that the child's exit
        // is noticed soon.
        const auto fin = juce::Time::getMillisecondCounterHiRes() + 30000.0;
        while (processus.isRunning() && juce::Time::getMillisecondCounterHiRes() < fin)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        e.sortie = processus.readAllProcessOutput();
        e.code = (int) processus.getExitCode();
        return e;
    }
}

TEST (Compagnon, ListeEtRegleDeuxInstances)
{
    OstralProcessor a, b;
    auto* entreeB = b.parametres().getParameter ("entree");
    // The host-facing setter takes 0 to 1, so 3.5 dB is converted first.
    entreeB->setValueNotifyingHost (entreeB->convertTo0to1 (3.5f));

    auto e = compagnon ({ "liste", "--duree", "3" });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_TRUE (e.sortie.startsWith (juce::CharPointer_UTF8 ("2 instances connectées"))) << e.sortie;
    EXPECT_TRUE (e.sortie.contains (a.membre().id)) << e.sortie;
    EXPECT_TRUE (e.sortie.contains (b.membre().id)) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("Input 3.5 dB")) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("Ceiling -1.0 dBTP")) << e.sortie;

    // Eight characters of the identifier pick out a; b must keep its 3.5.
    e = compagnon ({ "regler", a.membre().id.substring (0, 8), "entree", "6" });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_EQ (a.parametres().getRawParameterValue ("entree")->load(), 6.0f);
    EXPECT_EQ (b.parametres().getRawParameterValue ("entree")->load(), 3.5f);
    EXPECT_TRUE (e.sortie.contains (juce::CharPointer_UTF8 ("Réglé"))) << e.sortie;

    // With --normalise, 0,5 is a position in the range, here −3 dBTP.
    e = compagnon ({ "regler", b.membre().id.substring (0, 8), "plafond", "0,5", "--normalise" });
    ASSERT_EQ (e.code, 0) << e.sortie;
    EXPECT_EQ (b.parametres().getRawParameterValue ("plafond")->load(), -3.0f);

    e = compagnon ({ "regler", "zzzz", "entree", "6", "--duree", "1" });
    EXPECT_EQ (e.code, 1) << e.sortie;
    EXPECT_TRUE (e.sortie.contains ("aucune instance")) << e.sortie;
}
