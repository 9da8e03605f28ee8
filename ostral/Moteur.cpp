#include "Moteur.h"

#include <algorithm>
#include <cmath>

namespace ostral
{

namespace
{
    // Modified Bessel function of order 0 by its power series.
    double besselI0 (double x)
    {
        double somme = 1.0, terme = 1.0;

        for (int k = 2; k <= 118; k += 2)
        {
            const double r = x / k;
            terme *= r * r;
            somme += terme;

            if (terme < somme * 1.0e-14)
                break;
        }

        return somme;
    }

    int arrondi (double v) { return (int) std::lround (v); }

    float puissanceDix (float db) { return std::pow (10.0f, db / 20.0f); }

    void publierMaximum (std::atomic<float>& compteur, float valeur) noexcept
    {
        auto courant = compteur.load (std::memory_order_relaxed);

        while (valeur > courant
               && ! compteur.compare_exchange_weak (courant, valeur, std::memory_order_relaxed))
        {
        }
    }

    // Samples beyond this are garbage from upstream, not audio: they would overflow the filters.
    constexpr float entreeMaximale = 1.0e10f;
}

void Moteur::preparer (double frequenceEchantillonnage, int tailleMaximale, int nombreCanaux)
{
    frequence = frequenceEchantillonnage > 0.0 ? frequenceEchantillonnage : 48000.0;
    canaux = std::clamp (nombreCanaux, 1, 2);
    tailleMax = tailleMaximale;

    const int k = frequence <= 50000.0 ? 3 : frequence <= 100000.0 ? 2 : frequence <= 200000.0 ? 1 : 0;
    exposant.store (k, std::memory_order_relaxed);

    using Surech = juce::dsp::Oversampling<float>;
    auto nouveau = std::make_unique<Surech> ((size_t) canaux, (size_t) k,
                                             Surech::filterHalfBandFIREquiripple, true, false);
    nouveau->initProcessing ((size_t) tailleMax);
    nouveau->reset();
    surech = std::move (nouveau);

    const double t = (double) surech->getLatencyInSamples();
    latenceSurech = (int32_t) std::floor (t);
    phaseSurech = arrondi ((t - std::floor (t)) * 16.0);

    if (phaseSurech == 16)
    {
        phaseSurech = 0;
        ++latenceSurech;
    }

    tamponTraite.setSize (canaux, tailleMax, false, false, true);
    tamponSec.setSize (canaux, tailleMax, false, false, true);
    picsSurech.assign ((size_t) tailleMax, 0.0f);

    const double b = besselI0 (9.0);

    for (int p = 0; p < nombrePhases; ++p)
    {
        double valeurs[nombreTaps];
        double somme = 0.0;

        for (int j = 0; j < nombreTaps; ++j)
        {
            const int n = 16 * j + p;
            double v = 0.0;

            if (n <= 2048)
            {
                const double x = n - 1024;
                const double a = 0.955 * x / 16.0;
                const double sinc = std::abs (a) < 1.0e-12 ? 1.0
                                                           : std::sin (juce::MathConstants<double>::pi * a)
                                                                 / (juce::MathConstants<double>::pi * a);
                const double r = x / 1024.0;
                v = sinc * besselI0 (9.0 * std::sqrt (std::max (0.0, 1.0 - r * r))) / b;
            }

            valeurs[j] = v;
            somme += v;
        }

        for (int j = 0; j < nombreTaps; ++j)
            noyau[p][j] = (float) (valeurs[j] / somme);
    }

    normeNoyau = 1.0f;

    for (int p = 0; p < nombrePhases; ++p)
    {
        float s = 0.0f;

        for (int j = 0; j < nombreTaps; ++j)
            s += std::abs (noyau[p][j]);

        normeNoyau = std::max (normeNoyau, s);
    }

    veille = 0;
    std::fill (&historique[0][0], &historique[0][0] + 2 * tailleHistorique, 0.0f);
    centre = 64;

    anticipation = std::max (8, arrondi (0.0015 * frequence));
    fenetre = anticipation + 5;
    retardAnticipation = anticipation + 65;

    for (auto& anneau : anneauAnticipation)
        anneau.assign ((size_t) anticipation + 66, 0.0f);

    std::fill (&historiqueSortie[0][0], &historiqueSortie[0][0] + 2 * nombreTaps, 0.0f);
    anneauPics.assign ((size_t) anticipation + 2, 0.0f);

    latence.store (latenceSurech + retardAnticipation + centre, std::memory_order_relaxed);
    tailleSec = latence.load (std::memory_order_relaxed) + 1;

    for (auto& anneau : anneauSec)
        anneau.assign ((size_t) tailleSec, 0.0f);

    dequeIndices.assign ((size_t) fenetre + 2, -1);
    dequeValeurs.assign ((size_t) fenetre + 2, 1.0f);
    dequeDebut = dequeFin = 0;

    moyenneAnneau.assign ((size_t) anticipation, 1.0f);
    moyenneSomme = anticipation;
    moyennePos = 0;

    compteur = 0;
    gain = 1.0f;
    reductionLissee = 0.0f;
    gainEntreePrec = plafondPrec = seuilPrec = genouPrec = -1.0f;
    evenementActif = evenementVisible = false;
    maintien = 0;
    dureeMaintien = std::max (1, arrondi (0.01 * frequence));

    for (int c = 0; c < 2; ++c)
    {
        clippeEtendu[c].assign ((size_t) (tailleHistorique + tailleMax), 0.0f);
        sortieEtendue[c].assign ((size_t) (nombreTaps - 1 + tailleMax), 0.0f);
        phasesChunk[c].assign ((size_t) (nombrePhases * (tailleMax + 1)), 0.0f);
        secRetarde[c].assign ((size_t) tailleMax, 0.0f);
    }

    plafondsRampes.assign ((size_t) tailleMax, 0.0f);
    recherche.assign ((size_t) tailleMax, 0);
}

void Moteur::remettreCompteurs() noexcept
{
    depassements.exchange (0);
    picsFantomes.exchange (0);
    remiseDemandee.store (true, std::memory_order_release);
}

// Every phase of the interpolator for chunk samples debut .. fin - 1 of one channel, and phase 15
// also for the sample before debut. Computed across consecutive samples so that the compiler
// vectorises over them; each sum still runs over the taps in ascending order.
void Moteur::rechercherPics (int canal, int debut, int fin) noexcept
{
    const int ligne = tailleMax + 1;
    const float* x = clippeEtendu[canal].data() + tailleHistorique;
    float* phases = phasesChunk[canal].data();

    for (int p = 0; p < nombrePhases; ++p)
    {
        const int premier = p == 15 ? debut - 1 : debut;
        const int m = fin - premier;
        float* y = phases + p * ligne + 1 + premier;
        std::fill (y, y + m, 0.0f);

        for (int j = 0; j < nombreTaps; ++j)
        {
            const float c = noyau[p][j];
            const float* h = x + premier - j;

            for (int i = 0; i < m; ++i)
                y[i] += c * h[i];
        }
    }
}

// The inter-sample peak estimate of one channel at chunk sample k, from the phases computed by
// rechercherPics: the best of the eight even phases, refined by its two odd neighbours.
float Moteur::picInterEchantillons (int canal, int k) const noexcept
{
    const int ligne = tailleMax + 1;
    const float* phases = phasesChunk[canal].data() + 1 + k;

    int meilleure = 0;
    float meilleurAbs = std::abs (phases[0]);

    for (int p = 2; p < nombrePhases; p += 2)
    {
        const float v = std::abs (phases[p * ligne]);

        if (v > meilleurAbs)
        {
            meilleurAbs = v;
            meilleure = p;
        }
    }

    const float apres = std::abs (phases[(meilleure + 1) * ligne]);
    const float avant = meilleure > 0 ? std::abs (phases[(meilleure - 1) * ligne])
                                      : std::abs (phases[15 * ligne - 1]);   // phase 15 one sample back

    return std::max (meilleurAbs, std::max (apres, avant));
}

void Moteur::compterDepassement (float picSurech, float picEchantillon, float seuil) noexcept
{
    if (! evenementActif)
    {
        if (! (picSurech > seuil))
            return;

        evenementActif = true;
        evenementVisible = false;
        depassements.fetch_add (1, std::memory_order_relaxed);
        picsFantomes.fetch_add (1, std::memory_order_relaxed);
        maintien = 0;
    }
    else if (picSurech > seuil)
    {
        maintien = 0;
    }
    else if (maintien < dureeMaintien)
    {
        ++maintien;
    }
    else
    {
        ++maintien;
        evenementActif = false;
        return;
    }

    if (! evenementVisible && picEchantillon > seuil)
    {
        evenementVisible = true;

        // Never below zero, even when a reset raced with this event.
        auto n = picsFantomes.load (std::memory_order_relaxed);

        while (n > 0 && ! picsFantomes.compare_exchange_weak (n, n - 1, std::memory_order_relaxed))
        {
        }
    }
}

void Moteur::publier (float plusPetitGain, float plusGrandPicSortie, float plusGrandPicEntree,
                      float rapportClip) noexcept
{
    publierMaximum (picEntree, plusGrandPicEntree);
    publierMaximum (picSortie, plusGrandPicSortie);
    publierMaximum (clipDb, rapportClip > 1.0f ? 20.0f * std::log10 (rapportClip) : 0.0f);
    publierMaximum (limitDb, -20.0f * std::log10 (std::max (plusPetitGain, 1.0e-6f)));
}

void Moteur::traiterMorceau (float* const* canauxAudio, int nombreCanaux, int n,
                             const Reglages& reglages) noexcept
{
    // A reset from another thread forgets the open event: it was cleared with the counts.
    if (remiseDemandee.exchange (false, std::memory_order_acquire) && evenementActif)
        evenementVisible = true;

    // 1. Settings. The comparisons are written so that a NaN setting takes the safe side.
    const float A = ! (reglages.plafond >= -12.0f) ? 0.251188636f : puissanceDix (std::min (reglages.plafond, 0.0f));
    const float G = ! (reglages.entree >= -24.0f) ? 0.0630957261f : puissanceDix (std::min (reglages.entree, 36.0f));
    const float beta = ! (reglages.caractere >= 0.0f) ? 0.0f : std::min (reglages.caractere, 100.0f) / 100.0f;
    const bool clipperActif = beta < 0.995f;
    const float T = clipperActif ? A * std::pow (10.0f, 9.0f * beta / 20.0f) : 0.0f;
    const float W = clipperActif && reglages.douceur >= 0.0f
                        ? T * (1.0f - std::pow (10.0f, -6.0f * std::min (reglages.douceur, 100.0f) / 100.0f / 20.0f))
                        : 0.0f;

    // 2. Unset previous values start where they are; a clipper switched on or off jumps.
    if (gainEntreePrec < 0.0f)
        gainEntreePrec = G;

    if (plafondPrec < 0.0f)
        plafondPrec = A;

    if (seuilPrec < 0.0f || (seuilPrec == 0.0f && clipperActif) || (seuilPrec > 0.0f && ! clipperActif))
    {
        seuilPrec = T;
        genouPrec = W;
    }

    const int u = nombreCanaux;
    const float nf = (float) n;

    // 3. Input gain, ramped from the previous chunk's.
    for (int c = 0; c < u; ++c)
    {
        const float* entree = canauxAudio[c];
        float* traite = tamponTraite.getWritePointer (c);
        float* sec = tamponSec.getWritePointer (c);

        for (int k = 0; k < n; ++k)
        {
            const float g = gainEntreePrec + (float) (k + 1) * (G - gainEntreePrec) / nf;
            const float x = entree[k];
            const float v = std::abs (x) <= entreeMaximale ? x * g : 0.0f;   // NaN, Inf: silence
            traite[k] = v;
            sec[k] = v;
        }
    }

    gainEntreePrec = G;

    float rapportClip = 0.0f;

    if (n > 0)
    {
        // 4. Upsampling.
        auto blocBase = juce::dsp::AudioBlock<float> (tamponTraite)
                            .getSubsetChannelBlock (0, (size_t) u)
                            .getSubBlock (0, (size_t) n);
        auto blocSurech = surech->processSamplesUp (blocBase);
        std::fill (picsSurech.begin(), picsSurech.begin() + n, 0.0f);

        // 5. Peak tracking and soft clipping at the high rate.
        const int e = exposant.load (std::memory_order_relaxed);
        const int N = n << e;
        const float Nf = (float) N;
        const float seuil0 = seuilPrec, genou0 = genouPrec;

        for (int c = 0; c < u; ++c)
        {
            float* s = blocSurech.getChannelPointer ((size_t) c);

            for (int i = 0; i < N; ++i)
            {
                const float a = std::abs (s[i]);
                float& pic = picsSurech[(size_t) (i >> e)];
                pic = std::max (pic, a);

                if (! clipperActif)
                    continue;

                const float f = (float) (i + 1) / Nf;
                const float Ti = seuil0 + f * (T - seuil0);
                const float Wi = genou0 + f * (W - genou0);
                const float debutGenou = Ti - Wi;

                if (a > debutGenou)
                {
                    float m;

                    if (Wi > 0.0f && a < Ti + Wi)
                    {
                        const float d = a - debutGenou;
                        m = a - d * d / (4.0f * Wi);
                    }
                    else
                    {
                        m = Ti;
                    }

                    s[i] = s[i] < 0.0f ? -m : m;
                    rapportClip = std::max (rapportClip, a / Ti);
                }
            }
        }

        // 6. Downsampling.
        surech->processSamplesDown (blocBase);
    }

    seuilPrec = T;
    genouPrec = W;

    // 7. Limiter constants.
    const float r = (float) (1.0 / (0.3 * frequence));
    const float frequenceF = (float) frequence;
    const int L = anticipation;
    const int D1 = retardAnticipation + 1;
    float plusPetitGain = 1.0f, plusGrandPicSortie = 0.0f, plusGrandPicEntree = 0.0f;

    // Unroll the clipped history and the chunk into one line per channel.
    for (int c = 0; c < u; ++c)
    {
        float* x = clippeEtendu[c].data();

        for (int j = 0; j < tailleHistorique; ++j)
            x[tailleHistorique - 1 - j] = historique[c][j];

        std::copy (tamponTraite.getReadPointer (c), tamponTraite.getReadPointer (c) + n, x + tailleHistorique);
    }

    // 8a. Ceiling ramp, and where the inter-sample peak search runs.
    {
        int v = veille;

        for (int k = 0; k < n; ++k)
        {
            const float Ak = plafondPrec + (float) (k + 1) * (A - plafondPrec) / nf;
            plafondsRampes[(size_t) k] = Ak;
            const float seuilVeille = 0.5f * (0.99655f * Ak);

            for (int c = 0; c < u; ++c)
                if (std::abs (clippeEtendu[c][(size_t) (tailleHistorique + k)]) * normeNoyau > seuilVeille)
                    v = 129;

            recherche[(size_t) k] = v > 0;

            if (v > 0)
                --v;
        }

        veille = v;
    }

    for (int c = 0; c < u; ++c)
    {
        for (int k = 0; k < n;)
        {
            if (! recherche[(size_t) k])
            {
                ++k;
                continue;
            }

            int fin = k;

            while (fin < n && recherche[(size_t) fin])
                ++fin;

            rechercherPics (c, k, fin);
            k = fin;
        }
    }

    // 8b. The limiter, sample by sample. Members are copied to locals for the loop.
    int64_t cpt = compteur;
    float g = gain;
    float reduction = reductionLissee;
    double somme = moyenneSomme;
    int pos = moyennePos;
    int64_t debutQ = dequeDebut, finQ = dequeFin;
    const int64_t tailleQ = fenetre + 2;
    const int tailleP = L + 2;

    for (int k = 0; k < n; ++k)
    {
        const float Ak = plafondsRampes[(size_t) k];
        const float t = 0.99655f * Ak;
        const int slotSec = (int) (cpt % tailleSec);
        const int slotSecSuivant = (int) ((cpt + 1) % tailleSec);
        const int slotAnticipation = (int) (cpt % D1);
        float picEchantillons = 0.0f;

        for (int c = 0; c < u; ++c)
        {
            anneauSec[c][(size_t) slotSec] = tamponSec.getReadPointer (c)[k];
            secRetarde[c][(size_t) k] = anneauSec[c][(size_t) slotSecSuivant];
            picEchantillons = std::max (picEchantillons, std::abs (clippeEtendu[c][(size_t) (tailleHistorique + k - 64)]));
            anneauAnticipation[c][(size_t) slotAnticipation] = clippeEtendu[c][(size_t) (tailleHistorique + k)];
        }

        float P = picEchantillons;

        if (recherche[(size_t) k])
        {
            P = 0.0f;

            for (int c = 0; c < u; ++c)
                P = std::max (P, picInterEchantillons (c, k));
        }

        // Required gain, then its sliding minimum over the window.
        const float requis = P > t ? t / P : 1.0f;

        while (finQ > debutQ && dequeValeurs[(size_t) ((finQ - 1) % tailleQ)] >= requis)
            --finQ;

        dequeIndices[(size_t) (finQ % tailleQ)] = cpt;
        dequeValeurs[(size_t) (finQ % tailleQ)] = requis;
        ++finQ;

        while (dequeIndices[(size_t) (debutQ % tailleQ)] <= cpt - fenetre)
            ++debutQ;

        const float m = dequeValeurs[(size_t) (debutQ % tailleQ)];

        // Moving average: each window minimum fades in and out over L samples.
        somme += (double) (m - moyenneAnneau[(size_t) pos]);
        moyenneAnneau[(size_t) pos] = m;
        pos = (pos + 1) % L;
        const float a = (float) std::min (1.0, somme / L);

        // Instant attack, release slowing from 40 to 250 ms as the reduction deepens.
        if (g > a)
        {
            g = a;
        }
        else
        {
            const float tau = reduction < 0.0f ? 0.04f : 0.04f + 0.21f * std::min (1.0f, reduction / 4.0f);
            g += (a - g) / (frequenceF * tau);
        }

        reduction += (-20.0f * std::log10 (std::max (g, 1.0e-6f)) - reduction) * r;

        const float Pd = anneauPics[(size_t) ((cpt + 1) % tailleP)];
        anneauPics[(size_t) (cpt % tailleP)] = P;

        const int slotLecture = (int) ((cpt + 1) % D1);

        for (int c = 0; c < u; ++c)
            sortieEtendue[c][(size_t) (nombreTaps - 1 + k)] = anneauAnticipation[c][(size_t) slotLecture] * g;

        float picEntreeEchantillon = 0.0f;

        if (cpt >= latenceSurech)
        {
            const int slot = (int) ((cpt - latenceSurech) % tailleSec);

            for (int c = 0; c < u; ++c)
                picEntreeEchantillon = std::max (picEntreeEchantillon, std::abs (anneauSec[c][(size_t) slot]));
        }

        compterDepassement (picsSurech[(size_t) k], picEntreeEchantillon, 1.0001f * Ak);

        plusPetitGain = std::min (plusPetitGain, g);
        plusGrandPicSortie = std::max (plusGrandPicSortie, Pd * g);
        plusGrandPicEntree = std::max (plusGrandPicEntree, picsSurech[(size_t) k]);
        ++cpt;
    }

    compteur = cpt;
    gain = g;
    reductionLissee = reduction;
    moyenneSomme = somme;
    moyennePos = pos;
    dequeDebut = debutQ;
    dequeFin = finQ;

    // 8c. Output interpolation, hard limit and Delta.
    const float* ligne = noyau[phaseSurech];

    for (int c = 0; c < u; ++c)
    {
        float* z = sortieEtendue[c].data();

        for (int j = 0; j < nombreTaps - 1; ++j)
            z[nombreTaps - 2 - j] = historiqueSortie[c][j];

        float* sortie = canauxAudio[c];
        const float* h = z + nombreTaps - 1;
        std::fill (sortie, sortie + n, 0.0f);

        for (int j = 0; j < nombreTaps; ++j)
        {
            const float coef = ligne[j];
            const float* hj = h - j;

            for (int k = 0; k < n; ++k)
                sortie[k] += coef * hj[k];
        }

        for (int k = 0; k < n; ++k)
        {
            const float Ak = plafondsRampes[(size_t) k];
            float y = sortie[k];
            y = y < -Ak ? -Ak : std::min (Ak, y);

            if (reglages.delta)
                y = std::clamp (secRetarde[c][(size_t) k] - y, -1.0f, 1.0f);

            sortie[k] = y;
        }

        if (n == 0)
            continue;

        // Fold the unrolled lines back into the newest-first histories.
        const float* x = clippeEtendu[c].data() + tailleHistorique + n;

        for (int j = 0; j < tailleHistorique; ++j)
            historique[c][j] = x[-1 - j];

        for (int j = 0; j < nombreTaps; ++j)
            historiqueSortie[c][j] = h[n - 1 - j];
    }

    // 9. End of call.
    plafondPrec = A;
    publier (plusPetitGain, plusGrandPicSortie, plusGrandPicEntree, rapportClip);
}

} // namespace ostral
