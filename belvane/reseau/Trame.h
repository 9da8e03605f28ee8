#pragma once

#include <juce_core/juce_core.h>

// The link's wire format: magic 0x42454C56 and payload length, both 32-bit little-endian, then
// the payload (one JSON object as UTF-8). Sockets are taken as raw handles: every call here
// polls and never blocks past its deadline, whatever blocking mode the socket is in.
namespace belvane::reseau
{
    constexpr uint32_t magieTrame = 0x42454C56;

    // The largest frame either end writes.
    constexpr uint32_t trameMaximale = 1u << 20;

    // What the companion sends an instance ("regler", "bienvenue") fits in a few hundred bytes;
    // anything longer is a broken or hostile peer.
    constexpr uint32_t trameDuCompagnonMax = 4096;

    // What an instance sends the companion: its greeting, every parameter and the track name.
    constexpr uint32_t trameDInstanceMax = 64 * 1024;

    // Once a frame's first byte is in, the whole frame must follow within this.
    constexpr int delaiTrameMs = 1000;

    // The link's messages nest three deep. The framework's parser recurses once per level, so
    // deeper text is refused before it sees it.
    constexpr int profondeurJsonMax = 16;

    enum class Lecture { trame, attente, fermee };

    // [reading thread] Reads one frame into `charge`. `attente` when nothing arrived within
    // `delaiMs`; `fermee` when the peer closed, broke the framing, announced more than
    // `tailleMax` (nothing is allocated for it) or did not send the whole frame in time.
    Lecture lireTrame (int socket, juce::MemoryBlock& charge, uint32_t tailleMax, int delaiMs);

    // Writes one frame; false when the peer does not take it within `delaiMs` or the socket
    // failed. Never raises SIGPIPE.
    bool ecrireTrame (int socket, const void* donnees, size_t taille, int delaiMs);

    // Writes bytes as they are, with the same deadline and the same care.
    bool ecrireOctets (int socket, const void* donnees, size_t taille, int delaiMs);

    // Shuts both directions down: a thread polling the socket wakes at once and reads its end.
    void couper (int socket);

    // Longer runs of digits overflow the framework's parser's integers: 64-bit for a number's
    // digits, 32-bit for an exponent's.
    constexpr int chiffresJsonMax = 18;
    constexpr int chiffresExposantMax = 9;

    // A payload as JSON: void when it is not UTF-8, not JSON, or not safe for the framework's
    // parser (see jsonSansDanger).
    juce::var lireJson (const juce::MemoryBlock& charge);

    // Whether the text's arrays and objects nest no deeper than profondeurJsonMax, no number's
    // digits or exponent outside strings are longer than the limits above, and every minus sign
    // outside strings comes before a digit. Strings are read as the framework's parser reads
    // them: double or single quotes, backslash escapes.
    bool jsonSansDanger (const char* texte, size_t taille);

    // premierPort's rule on a text: atoi's reading, 47860 below 1025.
    int portDepuis (const char* texte);

    // [any thread] The first of the six ports to try, from "BELVANE_PORT_ESSAI", read once.
    int premierPort();

    // An ordered JSON object from (name, value) pairs.
    juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes);
}
