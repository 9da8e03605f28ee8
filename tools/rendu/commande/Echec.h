#pragma once

#include <juce_core/juce_core.h>

namespace commande
{

// A command that fails: `ligne` on the error output (unless already said) and, with --json, one object on the
// standard output, the only document there: {"erreur": "…", "statut": 1}, with the fields of
// `document` when there is more to say (an album's tracks, Auto's decision). Returns `statut`.
int echouer (const juce::String& ligne, const juce::String& message, int statut, bool json,
             const juce::var& document = {});

} // namespace commande
