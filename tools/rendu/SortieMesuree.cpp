#include "SortieMesuree.h"

namespace rendu
{

SortieMesuree::SortieMesuree (const juce::File& destination, double frequence, int c, int bits)
    : SortieMesuree (frequence, c)
{
    ecriture = std::make_unique<ecriture::EcritureWav> (destination, frequence, canaux, bits);
}

SortieMesuree::SortieMesuree (double frequence, int c)
    : canaux (c)
{
    releve.preparer (frequence, canaux);
}

void SortieMesuree::operator() (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    if (ecriture != nullptr)
        ecriture->ecrire (bloc, premier, n);
    releve.ajouter (bloc.getReadPointer (0) + premier, canaux > 1 ? bloc.getReadPointer (1) + premier : nullptr, n);
}

SonieEcrite SortieMesuree::sonie() const
{
    SonieEcrite s;
    s.integree = belvane::autoreglage::mesurer (releve.analyseur());
    s.courtTerme = releve.courtTermeMax();
    s.plage = belvane::Releve::plage (releve.courtsTermes());
    s.blocs = releve.analyseur().blocs();
    return s;
}

void SortieMesuree::terminer()
{
    if (ecriture != nullptr)
        ecriture->terminer();
}

std::unique_ptr<ecriture::EcritureWav> SortieMesuree::achever()
{
    if (ecriture != nullptr)
        ecriture->achever();
    return std::move (ecriture);
}

} // namespace rendu
