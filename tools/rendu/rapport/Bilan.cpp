/*
 * Measures a source in a single pass, feeding each piece to the loudness meter and to the true
 * peak detector, then gathers the results in a Bilan. That Bilan keeps its gating blocks and
 * short-term values, from which dresserBilanAlbum computes the album without reading the audio
 * again. Both meters must be set up before the first piece and finished before their results are
 * read.
 */
#include "Bilan.h"

#include "CretePointe.h"
#include "LectureAnticipee.h"

#include <cmath>
#include <future>
#include <limits>

namespace rendu
{

namespace
{
    constexpr double moinsInfini = -std::numeric_limits<double>::infinity();

    double dbfs (float magnitude)
    {
        return magnitude > 0.0f ? 20.0 * std::log10 ((double) magnitude) : moinsInfini;
    }

    // A loudness, or NaN when it has none to show.
    double sonie (double carreMoyen)
    {
        // Nothing at or under −70 LUFS counts as a level; NaN marks the gap in the curve.
        const double l = belvane::Releve::lufs (carreMoyen);
        return std::isfinite (l) && l > -70.0 ? l : std::numeric_limits<double>::quiet_NaN();
    }

    // Under it a true peak is no level but rounding (the window's meters stop there too).
    constexpr double creteMin = -120.0;

    // `partiel`: the last point is a shorter step, which ends with the file.
    std::vector<PointCourbe> pointsDeCourbe (const belvane::Releve& releve, const std::vector<double>& cretes, double duree,
                                             bool partiel)
    {
        std::vector<PointCourbe> points;
        const auto& valeurs = releve.courbe();
        points.reserve (valeurs.size());

        for (size_t k = 0; k < valeurs.size(); ++k)
        {
            const double crete = k < cretes.size() && cretes[k] > creteMin ? cretes[k] : moinsInfini;
            // A point is dated at the end of its step. With steps of 0.1 s, a file of 2.53 s has
            // its last point at 2.53, not 2.6.
            const double temps = partiel && k + 1 == valeurs.size() ? duree : (double) (k + 1) * releve.pas();
            points.push_back ({ temps, sonie (valeurs[k].momentanee), sonie (valeurs[k].courtTerme), crete });
        }
        return points;
    }

    void completerSonie (Bilan& b, const belvane::Releve& releve)
    {
        const auto& analyseur = releve.analyseur();
        b.integree = belvane::autoreglage::mesurer (analyseur);
        b.blocs = analyseur.blocs();
        b.courtsTermes = releve.courtsTermes();
        b.porteRelative = belvane::Releve::porteRelative (b.blocs);
        b.plage = belvane::Releve::plage (b.courtsTermes);
        b.momentanee = releve.momentaneeMax();
        b.courtTerme = releve.courtTermeMax();
    }
}

Bilan dresserBilan (const Source& audio, bool courbe)
{
    const int canaux = audio.canaux;
    belvane::Releve releve;
    releve.preparer (audio.frequence, canaux, courbe);
    CretePointe crete (canaux);
    // The step is converted to samples, 4800 for 0.1 s at 48 kHz, so that the peaks fall in the
    // same steps as the loudness curve.
    if (courbe)
        crete.suivrePas (releve.pas() * audio.frequence);
    float creteEchantillon = 0.0f;

    Bilan b;
    b.frequence = audio.frequence;
    b.canaux = canaux;

    // The true peak of a piece is taken on another thread while the piece is weighed: each is
    // about as long as the other.
    b.echantillons = parcourir (audio, [&] (const juce::AudioBuffer<float>& piece, int n)
    {
        // The task holds references to the piece and to `crete`, so nothing else may touch `crete`
        // until it ends.
        auto pointe = std::async (std::launch::async, [&] { crete.ajouter (piece, 0, n); });
        releve.ajouter (piece.getReadPointer (0), canaux > 1 ? piece.getReadPointer (1) : nullptr, n);

        for (int c = 0; c < canaux; ++c)
            creteEchantillon = std::max (creteEchantillon, piece.getMagnitude (c, 0, n));
        // Waits before the piece is given back, keeps the pieces in order for the detector, and
        // rethrows here what the task threw.
        pointe.get();
    });

    completerSonie (b, releve);
    // Must come before the channel peaks, the position and the peaks by step are read.
    b.crete = crete.finir();
    for (int c = 0; c < canaux; ++c)
        b.cretesCanaux.push_back (crete.canal (c));
    b.instantCrete = crete.position() / audio.frequence;
    b.creteEchantillon = dbfs (creteEchantillon);

    if (courbe)
    {
        const double duree = (double) b.echantillons / audio.frequence;
        const bool partiel = releve.finirCourbe (duree);
        b.courbe = pointsDeCourbe (releve, crete.picsParPas(), duree, partiel);
    }
    return b;
}

BilanAlbum dresserBilanAlbum (const std::vector<const Bilan*>& pistes)
{
    BilanAlbum album;
    album.crete = moinsInfini;
    std::vector<double> blocs, courts;

    for (size_t i = 0; i < pistes.size(); ++i)
    {
        const auto& p = *pistes[i];
        // Pooling the blocks weighs the album as one programme, so a long track counts for more
        // than a short one; averaging the tracks' loudnesses would not.
        blocs.insert (blocs.end(), p.blocs.begin(), p.blocs.end());
        courts.insert (courts.end(), p.courtsTermes.begin(), p.courtsTermes.end());
        album.crete = std::max (album.crete, p.crete);

        // Such a track still adds its blocks and its peak, but cannot be the loudest or quietest.
        if (! p.integree.valide)
            continue;

        // Strict comparisons keep the first track on a tie; a single valid track is both loudest
        // and quietest.
        if (album.plusForte < 0 || p.integree.integree > pistes[(size_t) album.plusForte]->integree.integree)
            album.plusForte = (int) i;
        if (album.plusFaible < 0 || p.integree.integree < pistes[(size_t) album.plusFaible]->integree.integree)
            album.plusFaible = (int) i;
    }

    album.integree.integree = belvane::Analyseur::gating (blocs, -10.0);
    // No blocks, or none left after gating, makes the album's loudness invalid.
    album.integree.valide = std::isfinite (album.integree.integree) && ! blocs.empty();
    album.porteRelative = belvane::Releve::porteRelative (blocs);
    album.plage = belvane::Releve::plage (courts);
    return album;
}

} // namespace rendu
