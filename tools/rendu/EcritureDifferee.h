#pragma once

#include "Rendu.h"

#include <future>

namespace rendu
{

// An output handed on from another thread: the render's blocks gathered into pieces, each piece
// given to `suite` on a worker while the render goes on with the next, in order, one at a time.
// What `suite` does (dither, encoding, measuring, writing) then costs no time of the render's
// own thread. What `suite` throws comes back at the next block or at `finir`.
//
// [the render's thread; `suite` on a worker, one call at a time]
class EcritureDifferee
{
public:
    static constexpr int taillePiece = 65536;

    EcritureDifferee (int canaux, Ecriture suite);
    ~EcritureDifferee();

    // Samples premier … premier + n − 1 of `bloc`, as an Ecriture receives them.
    void ecrire (const juce::AudioBuffer<float>& bloc, int premier, int n);

    // Hands on what is gathered and waits until `suite` has had it all.
    void finir();

private:
    Ecriture suite;
    juce::AudioBuffer<float> pieces[2];
    int courante = 0, dansCourante = 0;
    std::future<void> enCours;

    void passer();
};

} // namespace rendu
