/*
 * Builds a small inner chain that quantizes integer formats, measures the result and, when a
 * destination is given, writes it. Blocks enter at the chain's head; the measures are complete
 * once `finir` has run through it, and the file is completed by a separate call.
 */
#include "SortieMesuree.h"

#include "Quantification.h"

namespace rendu
{

Forme SonieMesuree::preparer (const Forme& forme)
{
    releve.preparer (forme.frequence, forme.canaux);
    crete.emplace (forme.canaux);
    return forme;
}

void SonieMesuree::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    // The second channel is null for a mono block.
    releve.ajouter (bloc.getReadPointer (0, premier), bloc.getNumChannels() > 1 ? bloc.getReadPointer (1, premier) : nullptr, n);
    crete->ajouter (bloc, premier, n);
    passer (bloc, premier, n);
}

void SonieMesuree::finir()
{
    mesuree.integree = belvane::autoreglage::mesurer (releve.analyseur());
    mesuree.courtTerme = releve.courtTermeMax();
    mesuree.plage = belvane::Releve::plage (releve.courtsTermes());
    mesuree.blocs = releve.analyseur().blocs();
    mesuree.crete = crete->finir();
    finirLaSuite();
}

SortieMesuree::SortieMesuree (const FormatSortie& format, double plafondDb)
{
    // The ceiling goes from decibels to linear: −1 dB gives about 0.891. Added before the measure,
    // so the figures describe the quantized samples.
    if (format.entier())
        chaine.ajouter<Quantification> (format.bits, format.dither, juce::Decibels::decibelsToGain (plafondDb, -1000.0),
                                        format.tramerSilences);
    mesure = &chaine.ajouter<SonieMesuree>();
}

SortieMesuree::SortieMesuree (const juce::File& destination, const FormatSortie& format, double plafondDb)
    : SortieMesuree (format, plafondDb)
{
    // The delegated constructor has already added the measure, so the writer comes last and gets
    // the very samples measured.
    fichier = &chaine.ajouter<Ecrit> (destination, format);
}

Forme SortieMesuree::preparer (const Forme& forme)
{
    return chaine.preparer (forme);
}

void SortieMesuree::recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    chaine.tete().recevoir (bloc, premier, n);
}

void SortieMesuree::finir()
{
    // The inner chain ends first, so the loudness and peak are set before the stages that follow
    // this one end.
    chaine.tete().finir();
    finirLaSuite();
}

void SortieMesuree::terminer()
{
    if (fichier != nullptr)
        fichier->terminer();
}

std::unique_ptr<ecriture::EcritureAudio> SortieMesuree::achever()
{
    // Without a destination there is no writer, and the caller gets null.
    return fichier != nullptr ? fichier->achever() : nullptr;
}

} // namespace rendu
