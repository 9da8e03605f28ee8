#pragma once

#include "Etage.h"

#include <vector>

namespace rendu
{

// The ceiling held at a render's two ends as every player and meter reconstructs them: with
// silence before the first sample and after the last. The processor limits the signal it hears,
// and the file starts and stops where the input does: a signal cut there rings between its edge
// samples and the silence beyond them, over the ceiling when it was cut loud. So the first and
// last `region` samples are measured that way, and when they would peak over the ceiling they
// are lowered, the whole region by one gain that returns to unity over the `rampe` samples
// inside it; a file too short for two regions, as a whole. Everything else passes unchanged,
// `attente` samples late.
//
// [one thread: the one the render's output is handed on to]
class Bords final : public Etage
{
public:
    static constexpr int region = 256, rampe = 128, attente = 512;

    // `plafond`: the ceiling, linear.
    explicit Bords (double plafond);

    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;

    // The end: the last samples, brought under if needed, handed on.
    void finir() override;

    // How many ends had to be lowered, and by how much at most (dB, 0 or less).
    int abaisses() const noexcept { return nombreAbaisses; }
    double abaissementMax() const noexcept { return abaissement; }

private:
    int canaux = 1;
    double cible;   // what the regions must measure at most: the ceiling, a hair under
    std::vector<float> enAttente[canauxMax];   // samples not yet handed on
    juce::AudioBuffer<float> sortie;   // those handed on now
    bool debutFait = false;            // the first region is settled and handed on
    int nombreAbaisses = 0;
    double abaissement = 0.0;

    // The region of `taille` samples at the start (or the end) of the `n` samples of enAttente
    // brought under the ceiling.
    void tenir (int n, int taille, bool auDebut);
    void passerTenus (int n);
};

} // namespace rendu
