#include "Trame.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>

namespace belvane::reseau
{

namespace
{
    using Horloge = std::chrono::steady_clock;

    int msJusqua (Horloge::time_point echeance)
    {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds> (echeance - Horloge::now()).count();
        return (int) std::max<decltype (reste)> (0, reste);
    }

    // Whether the socket can be read (or written) within the delay: 1 yes, 0 not yet, -1 broken.
    // Polled directly: the framework's readiness test refuses to run while another thread
    // reads the same socket, and here one thread reads while another writes.
    int pret (int socket, bool lecture, int delaiMs)
    {
        if (socket < 0)
            return -1;

        pollfd p {};
        p.fd = socket;
        p.events = lecture ? POLLIN : POLLOUT;

        const int r = ::poll (&p, 1, delaiMs);

        if (r < 0)
            return errno == EINTR ? 0 : -1;
        if (r == 0)
            return 0;
        if ((p.revents & (POLLERR | POLLNVAL)) != 0 || (! lecture && (p.revents & POLLHUP) != 0))
            return -1;
        return 1;
    }

    // Well-formed UTF-8 without NUL, as the standard defines it. The framework's own check lets
    // overlong forms through (C1 9B decodes to '[') and stops at a NUL its parser reads past.
    bool utf8Strict (const unsigned char* o, size_t n)
    {
        const auto suite = [] (unsigned char c) { return (c & 0xC0) == 0x80; };

        for (size_t i = 0; i < n;)
        {
            const unsigned char c = o[i];
            size_t longueur = 0;
            unsigned char bas = 0x80, haut = 0xBF;   // allowed range of the second byte

            if (c == 0)                      return false;
            else if (c < 0x80)               longueur = 1;
            else if (c >= 0xC2 && c <= 0xDF) longueur = 2;
            else if (c == 0xE0)              { longueur = 3; bas = 0xA0; }
            else if (c == 0xED)              { longueur = 3; haut = 0x9F; }
            else if (c >= 0xE1 && c <= 0xEF) longueur = 3;
            else if (c == 0xF0)              { longueur = 4; bas = 0x90; }
            else if (c == 0xF4)              { longueur = 4; haut = 0x8F; }
            else if (c >= 0xF1 && c <= 0xF3) longueur = 4;
            else                             return false;

            if (longueur > n - i)
                return false;

            if (longueur > 1 && (o[i + 1] < bas || o[i + 1] > haut))
                return false;

            for (size_t k = 2; k < longueur; ++k)
                if (! suite (o[i + k]))
                    return false;

            i += longueur;
        }

        return true;
    }

    // Reads exactly n bytes before the deadline, or fails.
    bool lireTout (int socket, void* destination, size_t n, Horloge::time_point echeance)
    {
        auto* d = static_cast<char*> (destination);

        while (n > 0)
        {
            const int reste = msJusqua (echeance);

            if (reste == 0)
                return false;

            const int etat = pret (socket, true, reste);

            if (etat < 0)
                return false;
            if (etat == 0)
                continue;

            const auto lus = ::recv (socket, d, n, MSG_DONTWAIT);

            if (lus == 0)
                return false;

            if (lus < 0)
            {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                return false;
            }

            d += lus;
            n -= (size_t) lus;
        }

        return true;
    }
}

Lecture lireTrame (int socket, juce::MemoryBlock& charge, uint32_t tailleMax, int delaiMs)
{
    const int etat = pret (socket, true, delaiMs);

    if (etat < 0)
        return Lecture::fermee;

    if (etat == 0)
        return Lecture::attente;

    // One deadline for the whole frame: a peer that drips bytes cannot hold the reader.
    const auto echeance = Horloge::now() + std::chrono::milliseconds (delaiTrameMs);
    uint8_t entete[8];

    if (! lireTout (socket, entete, sizeof entete, echeance))
        return Lecture::fermee;

    const auto magie = juce::ByteOrder::littleEndianInt (entete);
    const auto longueur = juce::ByteOrder::littleEndianInt (entete + 4);

    if (magie != magieTrame || longueur > tailleMax)
        return Lecture::fermee;

    charge.setSize (longueur);
    return longueur == 0 || lireTout (socket, charge.getData(), longueur, echeance) ? Lecture::trame : Lecture::fermee;
}

bool ecrireOctets (int socket, const void* donnees, size_t taille, int delaiMs)
{
    const auto echeance = Horloge::now() + std::chrono::milliseconds (delaiMs);
    auto* d = static_cast<const char*> (donnees);

    while (taille > 0)
    {
        // A peer that stops reading fills the socket: give up rather than wait for ever.
        const int etat = pret (socket, false, msJusqua (echeance));

        if (etat < 0 || (etat == 0 && msJusqua (echeance) == 0))
            return false;
        if (etat == 0)
            continue;

        // Never blocks, and a peer that reset the connection is a failed write, not a signal
        // that would kill the host.
        const auto ecrits = ::send (socket, d, taille, MSG_DONTWAIT | MSG_NOSIGNAL);

        if (ecrits < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }

        d += ecrits;
        taille -= (size_t) ecrits;
    }

    return true;
}

bool ecrireTrame (int socket, const void* donnees, size_t taille, int delaiMs)
{
    if (taille > trameMaximale)
        return false;

    juce::MemoryOutputStream trame (taille + 8);
    trame.writeInt ((int) magieTrame);
    trame.writeInt ((int) taille);
    trame.write (donnees, taille);
    return ecrireOctets (socket, trame.getData(), trame.getDataSize(), delaiMs);
}

void couper (int socket)
{
    if (socket >= 0)
        ::shutdown (socket, SHUT_RDWR);
}

bool jsonSansDanger (const char* texte, size_t taille)
{
    int profondeur = 0;
    int chiffres = 0;           // length of the current run of digits
    int chiffresPermis = 0;     // how long that run may grow: an exponent's is shorter
    char guillemet = 0;         // the quote that opened the string we are in, 0 outside strings
    char avant = 0, avantAvant = 0;   // the two characters before this one, outside strings

    for (size_t i = 0; i < taille; ++i)
    {
        const char c = texte[i];

        if (guillemet != 0)
        {
            if (c == '\\')
                ++i;
            else if (c == guillemet)
                guillemet = 0;
            continue;
        }

        if (c >= '0' && c <= '9')
        {
            if (chiffres == 0)
            {
                const auto e = [] (char x) { return x == 'e' || x == 'E'; };
                const bool exposant = e (avant) || ((avant == '+' || avant == '-') && e (avantAvant));
                chiffresPermis = exposant ? chiffresExposantMax : chiffresJsonMax;
            }

            if (++chiffres > chiffresPermis)
                return false;
        }
        else
        {
            chiffres = 0;
        }

        // The framework's parser reads whatever follows a minus sign as the number's first digit
        // ('[' counts 43): a run it cannot bound. A minus is followed by a digit, after spaces.
        if (c == '-')
        {
            size_t j = i + 1;
            while (j < taille && (texte[j] == ' ' || texte[j] == '\t' || texte[j] == '\r' || texte[j] == '\n'))
                ++j;
            if (j >= taille || texte[j] < '0' || texte[j] > '9')
                return false;
        }

        avantAvant = avant;
        avant = c;

        if (c == '"' || c == '\'')
            guillemet = c;
        else if ((c == '[' || c == '{') && ++profondeur > profondeurJsonMax)
            return false;
        else if ((c == ']' || c == '}') && profondeur > 0)
            --profondeur;
    }

    return true;
}

juce::var lireJson (const juce::MemoryBlock& charge)
{
    const auto* texte = static_cast<const char*> (charge.getData());
    const auto taille = charge.getSize();

    // Text that is not valid UTF-8 is no JSON either.
    if (taille > (size_t) std::numeric_limits<int>::max()
        || ! utf8Strict (reinterpret_cast<const unsigned char*> (texte), taille)
        || ! jsonSansDanger (texte, taille))
        return {};

    return juce::JSON::parse (juce::String::fromUTF8 (texte, (int) taille));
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
