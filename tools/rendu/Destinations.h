#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace rendu
{

// Every file a run reads and every file it writes, checked before any work: an output never
// replaces an input, nor another output of the same run, nor anything but a regular file or a
// character device (written to as a stream, never replaced); a folder, a pipe or a socket is
// refused. Outputs are then written whole beside their place and renamed over it.
class Destinations
{
public:
    // An input of the run.
    void lire (const juce::File& entree);

    // An output of the run. Throws belvane::texte::ErreurOption, the tools' usage error, saying
    // what it would replace.
    void ecrire (const juce::File& sortie);

private:
    std::vector<juce::File> entrees, sorties;
};

} // namespace rendu
