#pragma once

#include "EcritureAudio.h"
#include "Etage.h"
#include "FormatSortie.h"

#include <memory>
#include <vector>

namespace rendu
{

// The end of a render's chain: the stream written to its file as it comes (ecriture::EcritureAudio,
// which never leaves a damaged one), at the format's depth: integers are taken from the floats
// that stand for them exactly. The file is opened when the chain is prepared, and completed once
// the render is over: put in place, or held hidden for the caller to place.
class Ecrit final : public Etage
{
public:
    Ecrit (const juce::File& destination, const FormatSortie& format);

    // Throws ecriture::ErreurEcriture, as every write does.
    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;

    // Completes the file and puts it in place; or completes it and hands it over, hidden (removed
    // unless it is placed later).
    void terminer();
    std::unique_ptr<ecriture::EcritureAudio> achever();

private:
    juce::File destination;
    FormatSortie format;
    std::unique_ptr<ecriture::EcritureAudio> ecriture;
    std::vector<int> entiers[canauxMax];
};

} // namespace rendu
