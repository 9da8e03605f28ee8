#pragma once

#include "Etage.h"

#include <future>

namespace rendu
{

// A hand-off to another thread: the blocks gathered into pieces, each piece passed on by a worker
// while the stages before go on with the next, in order, one at a time. What follows (dither,
// encoding, measures, writing) then costs no time of the render's own thread. What the stages
// after throw comes back at the next piece or at `finir`, which runs the rest of the chain's end
// on the calling thread once the last piece is through.
//
// [the render's thread; the stages after it on a worker, one piece at a time, then at `finir`
// on the render's thread]
class Relais final : public Etage
{
public:
    static constexpr int taillePiece = 65536;

    ~Relais() override;

    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;
    void finir() override;

private:
    juce::AudioBuffer<float> pieces[2];
    int courante = 0, dansCourante = 0;
    std::future<void> enCours;

    void lancer();
};

} // namespace rendu
