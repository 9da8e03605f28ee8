#include "Trame.h"

#include <cstdlib>
#include <poll.h>

namespace belvane::reseau
{

namespace
{
    // Whether the socket can be read (or written) within the delay: 1 yes, 0 not yet, -1 broken.
    // Polled directly: the framework's readiness test refuses to run while another thread
    // reads the same socket, and here one thread reads while another writes.
    int pret (juce::StreamingSocket& socket, bool lecture, int delaiMs)
    {
        pollfd p {};
        p.fd = socket.getRawSocketHandle();
        p.events = lecture ? POLLIN : POLLOUT;

        if (p.fd < 0)
            return -1;

        const int r = ::poll (&p, 1, delaiMs);

        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        if ((p.revents & (POLLERR | POLLNVAL)) != 0 || (! lecture && (p.revents & POLLHUP) != 0))
            return -1;
        return 1;
    }

    // Reads exactly n bytes, or fails.
    bool lireTout (juce::StreamingSocket& socket, void* destination, int n)
    {
        auto* d = static_cast<char*> (destination);

        while (n > 0)
        {
            if (pret (socket, true, 1000) != 1)
                return false;

            const int lus = socket.read (d, n, false);

            if (lus <= 0)
                return false;

            d += lus;
            n -= lus;
        }

        return true;
    }
}

Lecture lireTrame (juce::StreamingSocket& socket, juce::MemoryBlock& charge, int delaiMs)
{
    const int etat = pret (socket, true, delaiMs);

    if (etat < 0)
        return Lecture::fermee;

    if (etat == 0)
        return Lecture::attente;

    uint8_t entete[8];

    if (! lireTout (socket, entete, 8))
        return Lecture::fermee;

    const auto magie = juce::ByteOrder::littleEndianInt (entete);
    const auto longueur = juce::ByteOrder::littleEndianInt (entete + 4);

    if (magie != magieTrame || longueur > trameMaximale)
        return Lecture::fermee;

    charge.setSize (longueur);
    return longueur == 0 || lireTout (socket, charge.getData(), (int) longueur) ? Lecture::trame : Lecture::fermee;
}

bool ecrireTrame (juce::StreamingSocket& socket, const void* donnees, size_t taille, int delaiMs)
{
    if (taille > trameMaximale)
        return false;

    juce::MemoryOutputStream trame (taille + 8);
    trame.writeInt ((int) magieTrame);
    trame.writeInt ((int) taille);
    trame.write (donnees, taille);

    auto* d = static_cast<const char*> (trame.getData());
    int reste = (int) trame.getDataSize();

    while (reste > 0)
    {
        // A peer that stops reading fills the socket: give up rather than wait for ever.
        if (pret (socket, false, delaiMs) != 1)
            return false;

        const int ecrits = socket.write (d, reste);

        if (ecrits <= 0)
            return false;

        d += ecrits;
        reste -= ecrits;
    }

    return true;
}

int portDepuis (const char* texte)
{
    const int n = texte != nullptr ? std::atoi (texte) : 0;
    return n < 1025 ? 47860 : n;
}

int premierPort()
{
    static const int port = portDepuis (std::getenv ("BELVANE_PORT_ESSAI"));
    return port;
}

juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [nom, valeur] : proprietes)
        o->setProperty (nom, valeur);

    return juce::var (o);
}

} // namespace belvane::reseau
