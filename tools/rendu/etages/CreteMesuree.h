#pragma once

#include "CretePointe.h"
#include "Etage.h"

#include <optional>

namespace rendu
{

// The true peak of what goes through, as every report gives it (CretePointe), the stream passed
// on unchanged.
class CreteMesuree final : public Etage
{
public:
    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;
    void finir() override;

    // Once finished: dBTP, −inf for silence.
    double crete() const noexcept { return valeur; }

private:
    std::optional<CretePointe> mesure;
    double valeur = -HUGE_VAL;
};

} // namespace rendu
