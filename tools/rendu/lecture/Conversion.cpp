#include "Conversion.h"

#include "ErreurFichier.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <soxr.h>

#include <numeric>

namespace rendu
{

namespace
{
    // Input read from the source at a time.
    constexpr int tailleLue = 8192;

    // Heard before a read that starts elsewhere, so that the filter holds real signal when the
    // first sample asked for comes out: far longer than the very-high-quality filter.
    constexpr double secondesDAvance = 0.1;

    class Convertisseur
    {
    public:
        Convertisseur (const Source& source, double frequence)
            : entree (source),
              canaux (source.canaux),
              lu (canaux, tailleLue)
        {
            const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
            const auto qualite = soxr_quality_spec (SOXR_VHQ, SOXR_LINEAR_PHASE);
            const auto execution = soxr_runtime_spec (1);   // the album runs tracks on its own threads
            soxr_error_t erreur = nullptr;
            convertisseur.reset (soxr_create (source.frequence, frequence, (unsigned) canaux, &erreur, &io, &qualite, &execution));

            if (erreur != nullptr || convertisseur == nullptr)
                throw ErreurFichier { belvane::texte::trf ("conversion impossible de %1 à %2 : libsoxr : %3",
                                                           { belvane::texte::hertz (source.frequence), belvane::texte::hertz (frequence), juce::String::fromUTF8 (soxr_strerror (erreur)) }) };

            // The grids meet every periodeEntree input samples, periodeSortie output samples.
            const auto de = std::llround (source.frequence), vers = std::llround (frequence);
            const auto commun = std::gcd (de, vers);
            periodeEntree = de / commun;
            periodeSortie = vers / commun;
            avance = (std::llround (secondesDAvance * source.frequence) + periodeEntree - 1) / periodeEntree;
            longueur = (int64_t) std::llround ((double) source.echantillons * frequence / source.frequence);
        }

        int64_t echantillons() const noexcept { return longueur; }

        int lire (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
        {
            n = (int) std::clamp<int64_t> (longueur - debut, 0, n);

            if (debut != positionSortie)
                recommencer (debut);

            int faits = 0;

            while (faits < n)
            {
                float* sorties[canauxMax] = { bloc.getWritePointer (0, faits), bloc.getWritePointer (std::min (1, canaux - 1), faits) };
                const int k = produire (sorties, n - faits);

                if (k == 0)
                    break;
                faits += k;
            }

            // The converter's last samples may fall short of the length in time by one; a
            // source that ended early (a damaged file) ends the output there.
            if (faits < n && ! entreeCourte)
            {
                for (int c = 0; c < canaux; ++c)
                    bloc.clear (c, faits, n - faits);
                positionSortie += n - faits;
                faits = n;
            }

            return faits;
        }

    private:
        struct Liberation { void operator() (soxr_t s) const noexcept { soxr_delete (s); } };

        Source entree;
        int canaux;
        std::unique_ptr<soxr, Liberation> convertisseur;
        juce::AudioBuffer<float> lu;              // input read, not yet taken by the converter
        int luDebut = 0, luFin = 0;
        int64_t positionEntree = 0;               // the next input sample to read
        int64_t positionSortie = 0;               // the next output sample the converter gives
        bool entreeFinie = false, entreeCourte = false;
        int64_t periodeEntree = 1, periodeSortie = 1;
        int64_t avance = 1;                       // in periods
        int64_t longueur = 0;

        // Up to n samples into `sorties`; 0 once everything, the filter's tail included, is out.
        int produire (float** sorties, int n)
        {
            for (;;)
            {
                if (luDebut == luFin && ! entreeFinie)
                    remplir();

                const bool fin = luDebut == luFin && entreeFinie;
                const float* entrees[canauxMax] = { lu.getReadPointer (0, luDebut), lu.getReadPointer (std::min (1, canaux - 1), luDebut) };
                size_t pris = 0, donnes = 0;
                soxr_process (convertisseur.get(), fin ? nullptr : entrees, (size_t) (luFin - luDebut), &pris,
                              sorties, (size_t) n, &donnes);
                luDebut += (int) pris;
                positionSortie += (int64_t) donnes;

                if (donnes > 0 || fin)
                    return (int) donnes;
            }
        }

        void remplir()
        {
            const int n = (int) std::min<int64_t> (tailleLue, entree.echantillons - positionEntree);
            const int lus = n > 0 ? entree.lire (lu, positionEntree, n) : 0;
            positionEntree += lus;
            luDebut = 0;
            luFin = lus;
            entreeFinie = lus < tailleLue;
            entreeCourte = lus < n;
        }

        // Starts again on the grid, a little before `debut`, and lets go what comes before it.
        void recommencer (int64_t debut)
        {
            soxr_clear (convertisseur.get());
            const int64_t k = std::max<int64_t> (0, debut / periodeSortie - avance);
            positionEntree = k * periodeEntree;
            positionSortie = k * periodeSortie;
            luDebut = luFin = 0;
            entreeFinie = entreeCourte = false;

            juce::AudioBuffer<float> jetes (canaux, tailleLue);
            float* sorties[canauxMax] = { jetes.getWritePointer (0), jetes.getWritePointer (canaux - 1) };

            while (positionSortie < debut)
                if (produire (sorties, (int) std::min<int64_t> (tailleLue, debut - positionSortie)) == 0)
                    break;
        }
    };
}

Source convertir (const Source& entree, double frequence)
{
    auto convertisseur = std::make_shared<Convertisseur> (entree, frequence);
    Source s;
    s.frequence = frequence;
    s.canaux = entree.canaux;
    s.echantillons = convertisseur->echantillons();
    s.lire = [convertisseur] (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
    {
        return convertisseur->lire (bloc, debut, n);
    };
    return s;
}

} // namespace rendu
