/*
 * Renders and measures the tracks of an album in parallel, one worker per track at a time. Tracks
 * go through `verifier` first, which fills the shape and the `lisible` flag that the later steps
 * rely on; then mesurerEntrees or rendreAlbum fill each track's own results, and the loudness
 * functions pool the 400 ms blocks left there. Workers share no track, so the fields need no lock;
 * progress alone crosses threads, through one atomic per track. The vector of tracks must not be
 * resized while a call runs, since workers hold references into it.
 */
#include "Album.h"

#include "Parallele.h"

#include "EcritureAudio.h"
#include "LectureAnticipee.h"

#include "belvane/Analyseur.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace rendu
{

std::unique_ptr<Fichier> ouvrirEntree (const Piste& p)
{
    return ouvrir (p.entree, p.frequenceDemandee);
}

// A failure leaves `lisible` as it was, false by default, and rendreAlbum and mesurerEntrees then
// pass over the track.
void verifier (Piste& p)
{
    try
    {
        const auto fichier = ouvrirEntree (p);
        p.frequence = fichier->source.frequence;
        p.frequenceFichier = fichier->lecture->frequence();
        p.bitsFichier = fichier->lecture->bits();
        p.flottantFichier = fichier->lecture->flottant();
        p.echantillons = fichier->source.echantillons;
        p.lisible = true;
    }
    catch (const ErreurFichier& e)
    {
        p.erreur = e.message;
    }
}

FormatSortie formatDe (const Piste& p, const FormatSortie& format)
{
    // Relies on the depth and sample type that `verifier` stored, so it must come after it.
    return format.pourEntree (p.bitsFichier, p.flottantFichier);
}

namespace
{
    // The render of one opened input into its output.
    void rendreDans (Piste& p, const Source& source, const Passe& passe, const FormatSortie& format, std::atomic<double>& fait)
    {
        SortieMesuree sortie (p.sortie, format, passe.reglages.plafond);
        const auto rapport = rendre (source, passe.reglages, sortie, [&fait] (double x) { fait.store (x); },
                                     1024, passe.abaissementDb);

        // Either call completes the output; the difference is that `achever` hands back something
        // to keep in the track, for the caller to decide on.
        if (passe.enAttente)
            p.enAttente = sortie.achever();
        else
            sortie.terminer();

        // Reached only when the completion above did not throw, so a track with a `rapport` has a
        // whole output behind it.
        p.sonieSortie = sortie.sonie();
        p.rapport = ecrit (rapport, p.sonieSortie);
        p.ecrit = format;
    }

    // The input is open only while its track is rendered.
    void rendrePiste (Piste& p, const Passe& passe, const FormatSortie& format, std::atomic<double>& fait)
    {
        // Declared outside the try so that it is still there for the warnings, even after a render
        // that failed midway.
        std::unique_ptr<Fichier> fichier;
        // Results of an earlier pass go first: if this one fails, sonieDeLAlbum must not count the
        // old blocks, and it goes by `rapport`.
        p.rapport.reset();
        p.enAttente.reset();

        try
        {
            fichier = ouvrirEntree (p);
            auto formatPiste = formatDe (p, format);
            formatPiste.etiquettes = fichier->etiquettes;
            rendreDans (p, fichier->source, passe, formatPiste, fait);
        }
        catch (const ecriture::ErreurEcriture& e)
        {
            p.erreur = e.message;
        }
        catch (const ErreurFichier& e)
        {
            p.erreur = e.message;
        }

        // After the render, because the place where the input really ends is learnt by reading it.
        // Null when the opening itself failed.
        if (fichier != nullptr)
            p.avertissements = avertissements (*fichier, format.conteneur);
        // A failed track counts as done too, or the album's progress would stay short of its end.
        fait.store (1.0);
    }
}

void rendreAlbum (std::vector<Piste>& pistes, const Passe& passe, const FormatSortie& format, int travaux,
                  const std::function<void (double)>& progression)
{
    std::vector<Piste*> aRendre;
    double total = 0.0;

    for (auto& p : pistes)
        if (p.lisible)
        {
            aRendre.push_back (&p);
            // Progress is weighted by samples: with tracks of 1 and 3 million samples, the first
            // done and the second half done give (1 + 1.5) / 4 = 0.625.
            total += (double) p.echantillons;
        }

    // Longest first: the last track to start is then a short one, and the cores end together.
    std::stable_sort (aRendre.begin(), aRendre.end(), [] (const Piste* a, const Piste* b)
                      { return (double) a->echantillons / a->frequence > (double) b->echantillons / b->frequence; });

    // Sized once for good, as atomics can be neither copied nor moved. Slot i belongs to
    // aRendre[i], so it is made after the sort.
    std::vector<std::atomic<double>> faits (aRendre.size());
    for (auto& f : faits)
        f.store (0.0);

    enParallele ((int) aRendre.size(), travaux,
                 [&] (int i) { rendrePiste (*aRendre[(size_t) i], passe, format, faits[(size_t) i]); },
                 [&]
                 {
                     // Without a sample to render the fraction would divide by zero.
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

namespace
{
    belvane::autoreglage::Mesure gating (const std::vector<double>& blocs)
    {
        belvane::autoreglage::Mesure m;
        m.integree = belvane::Analyseur::gating (blocs, -10.0);
        // An empty list, or one whose gated loudness is not finite, is marked as not measurable
        // rather than passed on as a number.
        m.valide = std::isfinite (m.integree) && ! blocs.empty();
        return m;
    }
}

belvane::autoreglage::Mesure sonieDeLAlbum (const std::vector<Piste>& pistes)
{
    std::vector<double> blocs;

    // The blocks are pooled before gating, not the tracks' loudnesses averaged: a long track
    // weighs more than a short one, and the gate is set by the whole record.
    for (const auto& p : pistes)
        if (p.rapport.has_value())
            blocs.insert (blocs.end(), p.sonieSortie.blocs.begin(), p.sonieSortie.blocs.end());

    return gating (blocs);
}

void mesurerEntrees (std::vector<Piste>& pistes, int travaux, bool extraire)
{
    // A minute for the record: 3 s a track at least, so past twenty tracks only every k-th
    // gives excerpts, spread over the record.
    constexpr size_t pistesExtraitesMax = 20;
    // Rounded up: 45 tracks give (45 + 19) / 20 = 3, so tracks 0, 3, … 42 are taken, 15 in all.
    const size_t pas = (pistes.size() + pistesExtraitesMax - 1) / pistesExtraitesMax;
    // Ten tracks give 6 s each; from twenty on it stays at 3 s. The inner max keeps an empty album
    // from dividing by zero.
    const double secondesParPiste = 60.0 / (double) std::min (std::max<size_t> (pistes.size(), 1), pistesExtraitesMax);

    enParallele ((int) pistes.size(), travaux, [&] (int i)
    {
        auto& p = pistes[(size_t) i];
        const bool extraireIci = extraire && (size_t) i % std::max<size_t> (pas, 1) == 0;

        if (! p.lisible)
            return;

        try
        {
            const auto fichier = ouvrirEntree (p);
            belvane::Analyseur analyseur;
            const auto& source = fichier->source;
            analyseur.preparer (source.frequence, source.canaux);
            if (extraireIci)
                p.extraits.preparer (source.frequence, source.canaux, source.echantillons, secondesParPiste);

            // Position of the piece in the track, which the excerpts need to know which part they
            // are being given.
            int64_t lus = 0;
            parcourir (source, [&] (const juce::AudioBuffer<float>& piece, int n)
            {
                analyseur.ajouter (piece.getReadPointer (0), piece.getNumChannels() > 1 ? piece.getReadPointer (1) : nullptr, n);
                if (extraireIci)
                    p.extraits.ajouter (piece, lus, n);
                lus += n;
            });
            // Stored at the very end: an input that fails midway leaves no partial list to be
            // weighed.
            p.blocsEntree = analyseur.blocs();
        }
        catch (const ErreurFichier&)
        {
            // Gone since it was checked: its render will say so.
        }
    });
}

belvane::autoreglage::Mesure sonieDesEntrees (const std::vector<Piste>& pistes)
{
    std::vector<double> blocs;
    for (const auto& p : pistes)
        blocs.insert (blocs.end(), p.blocsEntree.begin(), p.blocsEntree.end());
    return gating (blocs);
}

int pisteLaPlusForte (const std::vector<Piste>& pistes)
{
    int plusForte = -1;
    double sonieMax = 0.0;

    // `plusForte < 0` lets the first measurable track in, since loudnesses are usually below the
    // 0.0 that sonieMax starts from. The comparison is strict, so the first of equals wins: −14,
    // −9, −9 gives index 1.
    for (size_t i = 0; i < pistes.size(); ++i)
        if (const auto m = gating (pistes[i].blocsEntree); m.valide && (plusForte < 0 || m.integree > sonieMax))
        {
            plusForte = (int) i;
            sonieMax = m.integree;
        }

    return plusForte;
}

} // namespace rendu
