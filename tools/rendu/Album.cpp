#include "Album.h"

#include "EcritureWav.h"

#include "belvane/Analyseur.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace rendu
{

void enParallele (int n, int travaux, const std::function<void (int)>& travail, const std::function<void()>& attente)
{
    std::atomic<int> suivant { 0 }, finis { 0 };
    const auto ouvrier = [&]
    {
        for (int i; (i = suivant++) < n; ++finis)
            travail (i);
    };

    std::vector<std::thread> fils;
    for (int t = 0; t < std::clamp (travaux, 1, std::max (n, 1)); ++t)
        fils.emplace_back (ouvrier);

    while (finis.load() < n)
    {
        if (attente)
            attente();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    for (auto& f : fils)
        f.join();
}

void verifier (Piste& p)
{
    try
    {
        const auto fichier = ouvrir (p.entree);
        p.frequence = fichier->source.frequence;
        p.echantillons = fichier->source.echantillons;
        p.lisible = true;
    }
    catch (const ErreurFichier& e)
    {
        p.erreur = e.message;
    }
}

namespace
{
    // The render of one opened input into its output.
    void rendreDans (Piste& p, const Source& source, const ostral::Reglages& reglages, int bits, std::atomic<double>& fait)
    {
        const int canaux = std::clamp (source.canaux, 1, 2);
        ecriture::EcritureWav ecriture (p.sortie, source.frequence, canaux, bits);
        belvane::Analyseur analyseur;
        analyseur.preparer (source.frequence, canaux);

        const auto rapport = rendre (source, reglages,
                                     [&] (const juce::AudioBuffer<float>& bloc, int premier, int n)
                                     {
                                         ecriture.ecrire (bloc, premier, n);
                                         analyseur.ajouter (bloc.getReadPointer (0) + premier,
                                                            canaux > 1 ? bloc.getReadPointer (1) + premier : nullptr, n);
                                     },
                                     [&fait] (double x) { fait.store (x); });
        ecriture.terminer();
        p.rapport = rapport;
        p.sonieSortie = belvane::autoreglage::mesurer (analyseur);
        p.blocsSortie = analyseur.blocs();
    }

    // The input is open only while its track is rendered.
    void rendrePiste (Piste& p, const ostral::Reglages& reglages, int bits, std::atomic<double>& fait)
    {
        std::unique_ptr<Fichier> fichier;

        try
        {
            fichier = ouvrir (p.entree);
            rendreDans (p, fichier->source, reglages, bits, fait);
        }
        catch (const ecriture::ErreurEcriture& e)
        {
            p.erreur = e.message;
        }
        catch (const ErreurFichier& e)
        {
            p.erreur = e.message;
        }

        if (fichier != nullptr)
            p.avertissements = avertissements (*fichier);
        fait.store (1.0);
    }
}

void rendreAlbum (std::vector<Piste>& pistes, const ostral::Reglages& reglages, int bits, int travaux,
                  const std::function<void (double)>& progression)
{
    std::vector<Piste*> aRendre;
    double total = 0.0;

    for (auto& p : pistes)
        if (p.lisible)
        {
            aRendre.push_back (&p);
            total += (double) p.echantillons;
        }

    std::vector<std::atomic<double>> faits (aRendre.size());
    for (auto& f : faits)
        f.store (0.0);

    enParallele ((int) aRendre.size(), travaux,
                 [&] (int i) { rendrePiste (*aRendre[(size_t) i], reglages, bits, faits[(size_t) i]); },
                 [&]
                 {
                     if (! progression || total <= 0.0)
                         return;

                     double fait = 0.0;
                     for (size_t i = 0; i < aRendre.size(); ++i)
                         fait += faits[i].load() * (double) aRendre[i]->echantillons;
                     progression (fait / total);
                 });

    if (progression)
        progression (1.0);
}

int pisteLaPlusForte (std::vector<Piste>& pistes, int travaux)
{
    std::vector<belvane::autoreglage::Mesure> mesures (pistes.size());

    enParallele ((int) pistes.size(), travaux, [&] (int i)
    {
        if (! pistes[(size_t) i].lisible)
            return;

        try
        {
            mesures[(size_t) i] = mesurer (ouvrir (pistes[(size_t) i].entree)->source);
        }
        catch (const ErreurFichier&)
        {
            // Gone since it was checked: its render will say so.
        }
    });

    int plusForte = -1;

    for (size_t i = 0; i < mesures.size(); ++i)
        if (mesures[i].valide && (plusForte < 0 || mesures[i].integree > mesures[(size_t) plusForte].integree))
            plusForte = (int) i;

    return plusForte;
}

} // namespace rendu
