#pragma once

#include <juce_core/juce_core.h>

// The link's wire format: magic 0x42454C56 and payload length, both 32-bit little-endian, then
// the payload (one JSON object as UTF-8).
namespace belvane::reseau
{
    constexpr uint32_t magieTrame = 0x42454C56;

    // Far above any message of the link: a longer frame is a broken or hostile peer.
    constexpr uint32_t trameMaximale = 1u << 20;

    enum class Lecture { trame, attente, fermee };

    // [reading thread] Reads one frame into `charge`. `attente` when nothing arrived within
    // `delaiMs`; `fermee` when the peer closed, broke the framing or announced more than
    // trameMaximale (nothing is allocated for it).
    Lecture lireTrame (juce::StreamingSocket& socket, juce::MemoryBlock& charge, int delaiMs);

    // Writes one frame; false when the peer does not take it within `delaiMs` or the socket failed.
    bool ecrireTrame (juce::StreamingSocket& socket, const void* donnees, size_t taille, int delaiMs);

    // premierPort's rule on a text: atoi's reading, 47860 below 1025.
    int portDepuis (const char* texte);

    // [any thread] The first of the six ports to try, from "BELVANE_PORT_ESSAI", read once.
    int premierPort();

    // An ordered JSON object from (name, value) pairs.
    juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> proprietes);
}
