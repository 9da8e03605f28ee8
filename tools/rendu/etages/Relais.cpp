/*
 * Fills one of two buffers while a worker passes the other down the chain. Waiting for the worker
 * before each new launch keeps the pieces in order and the buffer filled next free.
 */
#include "Relais.h"

namespace rendu
{

Forme Relais::preparer (const Forme& forme)
{
    for (auto& p : pieces)
        p.setSize (forme.canaux, taillePiece);
    return forme;
}

Relais::~Relais()
{
    // A render that failed: the worker is let finish, what it threw is dropped with the rest.
    if (enCours.valid())
        enCours.wait();
}

void Relais::lancer()
{
    if (enCours.valid())
        enCours.get();   // rethrows

    if (dansCourante == 0)
        return;

    const int n = dansCourante;
    auto& piece = pieces[courante];
    // The worker gets its own `n` and a fixed piece, because `courante` and `dansCourante` change
    // right after.
    enCours = std::async (std::launch::async, [this, &piece, n] { passer (piece, 0, n); });
    courante ^= 1;
    dansCourante = 0;
}

void Relais::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    while (n > 0)
    {
        // From an empty piece, 100000 samples launch one of 65536 and leave 34464 waiting.
        const int k = std::min (n, taillePiece - dansCourante);

        for (int c = 0; c < pieces[courante].getNumChannels(); ++c)
            pieces[courante].copyFrom (c, dansCourante, bloc, std::min (c, bloc.getNumChannels() - 1), premier, k);

        dansCourante += k;
        premier += k;
        n -= k;

        if (dansCourante == taillePiece)
            lancer();
    }
}

void Relais::finir()
{
    lancer();
    if (enCours.valid())
        enCours.get();
    finirLaSuite();
}

} // namespace rendu
