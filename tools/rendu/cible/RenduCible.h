#pragma once

#include "Album.h"
#include "Cible.h"
#include "RechercheCible.h"
#include "SortieMesuree.h"

#include <functional>

namespace rendu
{

// Renders aimed at a delivery target: the output's integrated loudness (BS.1770, gated, of the
// whole file or the whole album) at the target, with the target's ceiling. Only the gain is
// searched, on whole renders: the Input above 0 dB, a plain lowering before the processor below
// (a mix already louder than the target); the other settings stay as given. No gain that makes
// the processor remove more than Auto's 8 dB. Every trial's output is written beside the
// destination, hidden, and the closest is put in place: the trial that lands is the output.

// What the search found and what it started from.
struct Visee
{
    RechercheCible::Issue issue;
    belvane::autoreglage::Mesure sonieEntree;   // the input's (the album's inputs'), the first guess's base
    ostral::Reglages reglages;                  // what the output was rendered with
};

// The settings for a gain: the Input when it is above 0, else 0 (the lowering is the render's).
ostral::Reglages reglagesPourGain (ostral::Reglages reglages, double gain);
inline double abaissementPourGain (double gain) noexcept { return std::min (gain, 0.0); }

// What one file's aimed render wrote.
struct RenduVise
{
    Visee visee;
    Rapport rapport;
    SonieEcrite sonie;
};

// A target that no gain can reach, for want of loudness to move: silence, or less than one
// loudness block (0.4 s). Nothing is written.
struct CibleSansSonie
{
    juce::String message;
};

// Throws ecriture::ErreurEcriture, or CibleSansSonie.
RenduVise rendreVise (const Source& entree, const ostral::Reglages& reglages, double cible,
                      const juce::File& destination, const FormatSortie& format,
                      const std::function<void (double)>& progression = {});

// One gain for the whole record: the tracks keep their relative levels, and are left as
// `rendreAlbum` leaves them. Throws CibleSansSonie when no input has anything to measure.
Visee rendreAlbumVise (std::vector<Piste>& pistes, const ostral::Reglages& reglages, double cible, const FormatSortie& format,
                       int travaux, const std::function<void (double)>& progression = {});

} // namespace rendu
