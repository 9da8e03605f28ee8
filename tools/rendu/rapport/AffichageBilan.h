#pragma once

#include "Bilan.h"
#include "MesureDesCodecs.h"

#include "belvane/texte/Nombres.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace rendu
{

using belvane::texte::minutes;

// One measured file, or the reason it could not be read.
struct FichierMesure
{
    juce::File fichier;
    std::optional<Bilan> bilan;
    std::vector<MesureCodec> codecs;   // its decodes, when asked
    int bits = 0;                      // how its samples are stored
    bool flottant = false;
    juce::String erreur;
};

// The decodes of a file through the listeners' codecs, one line each: «AAC 256 kb/s … crête vraie
// +0,42 dBTP · 1,42 dB au-dessus · −9,8 LUFS», under a heading that names the ceiling.
juce::String codecsEnTexte (const std::vector<MesureCodec>& codecs, double plafond);

// The same as JSON: one object a codec (codec, frequence_hz, crete_vraie_dbtp,
// au_dessus_du_plafond_db, lufs).
juce::var codecsEnJson (const std::vector<MesureCodec>& codecs, double plafond);

// The loudness report in the terminal: one block per file, then with several files one for the
// album; each with its verdict when there is a target. Figures the audio does not allow read «—».
juce::String bilanEnTexte (const std::vector<FichierMesure>& fichiers, const std::optional<BilanAlbum>& album,
                           const std::optional<Cible>& cible);

// The same as JSON: plain numbers with their unit in the key, null where there is nothing to
// measure. One file gives its object alone; several, {"fichiers": [...], "album": {...}}.
juce::var bilanEnJson (const std::vector<FichierMesure>& fichiers, const std::optional<BilanAlbum>& album,
                       const std::optional<Cible>& cible);

// The loudness over time as CSV: a header row (temps_s,momentanee_lufs,court_terme_lufs,
// crete_vraie_dbtp), then one row per 100 ms; «.» decimals whatever the locale, empty where
// there is no value.
std::string courbeEnCsv (const std::vector<PointCourbe>& courbe);

// A verdict as the report prints it: «  Cible −14 LUFS ±1 LU, −1 dBTP : … → conforme», one line.
juce::String verdictEnTexte (const Cible& cible, const Verdict& verdict);

// The same as a JSON object: the target, the miss, and whether each part is met.
juce::var cibleEnJson (const Cible& cible, const Verdict& verdict);

} // namespace rendu
