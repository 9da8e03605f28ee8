#include "Releve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace belvane
{

void Releve::preparer (double frequence, int canaux, bool courbe)
{
    suivreCourbe = courbe;
    points.clear();
    analyse.surTranche = [this] (double z) { tranche (z); };
    analyse.preparer (frequence, canaux);
    tranches.assign ((size_t) tranchesCourtTerme, 0.0);
    nombreTranches = 0;
    momentanee.reset();
    courtTerme.reset();
    courts.clear();
    courts.reserve (18000);
}

void Releve::ajouter (const float* canal0, const float* canal1, int n)
{
    analyse.ajouter (canal0, canal1, n);
}

double Releve::moyenne (int nombre) const noexcept
{
    double somme = 0.0;

    // Needs at least nombre slices received and nombre at most 300, the ring's size. After 305
    // slices, a window of 40 takes k from 265 to 304, its last five values coming from slots 0 to
    // 4.
    for (int64_t k = nombreTranches - nombre; k < nombreTranches; ++k)
        somme += tranches[(size_t) (k % tranchesCourtTerme)];

    return somme / nombre;
}

void Releve::tranche (double carreMoyen)
{
    tranches[(size_t) (nombreTranches % tranchesCourtTerme)] = carreMoyen;
    ++nombreTranches;

    // Each window is summed afresh: a running sum would drift over hours. A window under the
    // absolute gate, or one whose sum is no number, has no loudness to be the loudest.
    const auto plusFort = [this] (std::optional<Maximum>& max, int nombre)
    {
        const double z = moyenne (nombre);

        if (std::isfinite (lufs (z)) && lufs (z) > seuilAbsolu && (! max.has_value() || lufs (z) > max->lufs))
            max = Maximum { lufs (z), (double) (nombreTranches - nombre) * analyse.dureeTranche() };
        return z;
    };

    const double rien = std::numeric_limits<double>::quiet_NaN();
    const double m = nombreTranches >= tranchesMomentanee ? plusFort (momentanee, tranchesMomentanee) : rien;
    const double c = nombreTranches >= tranchesCourtTerme ? plusFort (courtTerme, tranchesCourtTerme) : rien;

    if (nombreTranches % tranchesParPas == 0)
    {
        // Only full 3 s windows enter courts, while points starts at the first step: courts[0]
        // therefore lines up with points[29].
        if (nombreTranches >= tranchesCourtTerme)
            courts.push_back (c);
        if (suivreCourbe)
            points.push_back ({ m, c });
    }
}

bool Releve::finirCourbe (double duree)
{
    // The resampler gives an output once the input reaches that far past it: silence as far as
    // its window lets the file's own last outputs through, and no further.
    if (analyse.reechantillonne())
    {
        const std::vector<float> silence ((size_t) Reechantillonneur::tapsParPhase / 2, 0.0f);
        analyse.ajouter (silence.data(), silence.data(), (int) silence.size());
    }

    // Within a sample of the last step's end, the step is whole.
    if (! suivreCourbe || duree <= (double) points.size() * pas() + 0.5 / analyse.frequenceAnalyse())
        return false;

    const double rien = std::numeric_limits<double>::quiet_NaN();
    points.push_back ({ nombreTranches >= tranchesMomentanee ? moyenne (tranchesMomentanee) : rien,
                        nombreTranches >= tranchesCourtTerme ? moyenne (tranchesCourtTerme) : rien });
    return true;
}

std::optional<Releve::Plage> Releve::plage (const std::vector<double>& courtsTermes)
{
    const auto moyenne = Analyseur::moyenneAuDessusDuSeuil (courtsTermes);

    if (! moyenne.has_value())
        return std::nullopt;

    const double porte = lufs (*moyenne) - 20.0;
    std::vector<double> retenus;

    for (double z : courtsTermes)
        if (std::isfinite (lufs (z)) && lufs (z) > seuilAbsolu && lufs (z) > porte)
            retenus.push_back (lufs (z));

    if (retenus.empty())
        return std::nullopt;

    // Nearest-rank percentiles over the sorted values.
    std::sort (retenus.begin(), retenus.end());
    // With 21 values, 0.10 gives 2.5, so index 2, and 0.95 gives 19.5, so index 19; a single value
    // gives a range of 0.
    const auto rang = [&] (double p) { return retenus[(size_t) ((double) (retenus.size() - 1) * p + 0.5)]; };
    const double bas = rang (0.10), haut = rang (0.95);
    return Plage { haut - bas, bas, haut };
}

std::optional<double> Releve::porteRelative (const std::vector<double>& blocs)
{
    const auto moyenne = Analyseur::moyenneAuDessusDuSeuil (blocs);
    return moyenne.has_value() ? std::optional<double> (lufs (*moyenne) - 10.0) : std::nullopt;
}

} // namespace belvane
