// libFuzzer target: a peer's bytes through the link's frame reader, as on a live connection, and
// each frame through the JSON guard and the instance's message handling.
#include "belvane/reseau/Membre.h"
#include "belvane/reseau/Trame.h"

#include <sys/socket.h>
#include <unistd.h>

using namespace belvane::reseau;

namespace
{
    Membre& membre()
    {
        // Never started: only its message handling is exercised. Kept for the whole run.
        static auto* m = []
        {
            auto* nouveau = new Membre();
            nouveau->reglerBrut = [] (const juce::String& id, float v) { juce::ignoreUnused (id.length(), v); };
            nouveau->reglerValeur = [] (const juce::String& id, float v) { juce::ignoreUnused (id.length(), v); };
            return nouveau;
        }();
        return *m;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* donnees, size_t taille)
{
    int paire[2];

    if (::socketpair (AF_UNIX, SOCK_STREAM, 0, paire) != 0)
        return 0;

    // What does not fit in the socket's buffer is cut, as a peer that stops would cut it.
    ecrireOctets (paire[0], donnees, taille, 0);
    ::shutdown (paire[0], SHUT_WR);

    juce::MemoryBlock charge;

    // The companion's limit is the larger one: frames above the instance's go to the companion's
    // parsing only.
    while (lireTrame (paire[1], charge, trameDInstanceMax, 0) == Lecture::trame)
    {
        if (charge.getSize() <= trameDuCompagnonMax)
            membre().messageRecu (charge);
        else
            juce::ignoreUnused (lireJson (charge).isVoid());
    }

    ::close (paire[0]);
    ::close (paire[1]);
    return 0;
}
