/*
 * Feeds each block to a CretePointe before handing the same block on, and fixes the peak before
 * the following stages end.
 */
#include "CreteMesuree.h"

namespace rendu
{

Forme CreteMesuree::preparer (const Forme& forme)
{
    mesure.emplace (forme.canaux);
    return forme;
}

void CreteMesuree::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    mesure->ajouter (bloc, premier, n);
    passer (bloc, premier, n);
}

void CreteMesuree::finir()
{
    valeur = mesure->finir();
    finirLaSuite();
}

} // namespace rendu
