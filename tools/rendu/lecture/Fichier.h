#pragma once

#include "EcritureAudio.h"
#include "ErreurFichier.h"
#include "LectureAudio.h"
#include "Source.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace rendu
{

// The rates a file may have: the engine's latency is known from 44.1 to 192 kHz, and below
// 44.1 kHz it oversamples ×8 as there, down to telephone audio; a header outside says nothing a
// render could trust.
constexpr double frequenceMin = 8000.0, frequenceMax = 192000.0;

// An input file, read piece by piece: nothing but the piece in hand is in memory. What the
// reading found wrong with it is said once the work is done.
struct Fichier
{
    juce::File chemin;
    std::unique_ptr<LectureAudio> lecture;
    Source source;
    ecriture::Etiquettes etiquettes;   // the file's tags, their time reference at the source's rate
    int64_t fin = -1;   // where a read came short: the data ends there, whatever the header says
};

// Opens a WAV, AIFF or FLAC file of one or two channels at a rate Ostral takes, its source
// converted to `frequence` when one is given and differs from the file's. Throws ErreurFichier.
std::unique_ptr<Fichier> ouvrir (const juce::File& f, double frequence = 0.0);

// What the reading found, once the file was read: data that ends before its header says,
// damaged FLAC frames, samples that are not numbers, tags too long to keep whole (in the file,
// or in the output's container when it is given). One line each, for the error stream, so that
// a report or JSON stays clean; empty when all was well.
juce::String avertissements (const Fichier& f, std::optional<ecriture::Conteneur> sortie = std::nullopt);

// The same file, by name, link or inode.
bool memeFichier (const juce::File& a, const juce::File& b);

} // namespace rendu
