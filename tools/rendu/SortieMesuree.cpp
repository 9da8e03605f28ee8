/*
 * Takes a render's output block by block and passes it to an optional file writer and to a
 * loudness meter. With a format in integers, the block is quantised first, and both the writer and
 * the meters get the quantised samples; otherwise the floats go straight through. The figures are
 * read once the last block is in, and the file is closed by one of two endings.
 */
#include "SortieMesuree.h"

namespace rendu
{

SortieMesuree::SortieMesuree (const juce::File& destination, double frequence, int c, const FormatSortie& format, double plafondDb)
    : SortieMesuree (frequence, c, format, plafondDb)
{
    ecriture = std::make_unique<ecriture::EcritureAudio> (destination, frequence, canaux, format.bits, format.conteneur,
                                                                format.etiquettes);
}

SortieMesuree::SortieMesuree (double frequence, int c, const FormatSortie& format, double plafondDb)
    : canaux (c)
{
    releve.preparer (frequence, canaux);

    if (format.entier())
    {
        tramage.emplace (format.bits, format.dither, canaux, juce::Decibels::decibelsToGain (plafondDb, -1000.0));
        crete.emplace (canaux);
    }
}

void SortieMesuree::operator() (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    if (! tramage.has_value())
    {
        if (ecriture != nullptr)
            ecriture->ecrire (bloc, premier, n);
        releve.ajouter (bloc.getReadPointer (0) + premier, canaux > 1 ? bloc.getReadPointer (1) + premier : nullptr, n);
        return;
    }

    tramage->quantifier (bloc, premier, n, entiers, ecrits);

    if (ecriture != nullptr)
    {
        // The list ends with a null pointer; mono has one in second place too.
        const int* canauxEntiers[3] = { entiers[0].data(), canaux > 1 ? entiers[1].data() : nullptr, nullptr };
        ecriture->ecrireEntiers (canauxEntiers, n);
    }

    releve.ajouter (ecrits.getReadPointer (0), canaux > 1 ? ecrits.getReadPointer (1) : nullptr, n);
    crete->ajouter (ecrits, 0, n);
}

SonieEcrite SortieMesuree::sonie()
{
    SonieEcrite s;
    s.integree = belvane::autoreglage::mesurer (releve.analyseur());
    s.courtTerme = releve.courtTermeMax();
    s.plage = belvane::Releve::plage (releve.courtsTermes());
    s.blocs = releve.analyseur().blocs();

    // The peak meter is finished once and its result kept, so a second call gives the same figure.
    if (crete.has_value() && ! creteFinie.has_value())
        creteFinie = crete->finir();
    s.crete = creteFinie;
    return s;
}

void SortieMesuree::terminer()
{
    if (ecriture != nullptr)
        ecriture->terminer();
}

std::unique_ptr<ecriture::EcritureAudio> SortieMesuree::achever()
{
    if (ecriture != nullptr)
        ecriture->achever();
    // Ownership leaves with the return: `ecriture` is then null, and a later `terminer` does
    // nothing.
    return std::move (ecriture);
}

} // namespace rendu
