/*
 * Limits audio chunk by chunk and measures what it did, as a plain reference for the engine's
 * output. Each chunk gets its input gain, goes up through the oversampler for peak metering and
 * soft clipping, comes back down, then passes sample by sample through a lookahead limiter and a
 * final clamp. Preparation must come first: it sizes the rings, copies the interpolation table
 * from an engine and clears the counters. Filters, rings, gain and the previous settings carry
 * over between chunks, so chunks must be given in order. Settings ramp from the previous chunk's
 * values to the new ones.
 */
#include "ModeleMoteur.h"

#include "InterieurDuMoteur.h"

#include <algorithm>
#include <cmath>

namespace
{
    float dixPuissance (float db) { return std::pow (10.0f, db / 20.0f); }

    // A ring position for a counter that may be negative.
    int64_t modulo (int64_t i, int64_t taille) { return (i % taille + taille) % taille; }

    // Drops the oldest entry and puts x in front.
    void pousser (std::vector<float>& h, float x)
    {
        // Rotating through reverse iterators moves each entry one place back and brings the oldest
        // to the front, where x overwrites it.
        std::rotate (h.rbegin(), h.rbegin() + 1, h.rend());
        h[0] = x;
    }
}

// Chunks given later may hold at most tailleMax samples, on at most the channels prepared here,
// two being the most the histories can hold.
void ModeleMoteur::preparer (double f, int tailleMax, int canaux, const ostral::Moteur& table)
{
    frequence = f;
    // The power of two shrinks as the rate grows: 48 kHz gives 3, so 8 times; 96 kHz gives 2, so 4
    // times; above 200 kHz nothing is added.
    exposant = f <= 50000.0 ? 3 : f <= 100000.0 ? 2 : f <= 200000.0 ? 1 : 0;
    surech = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) canaux, (size_t) exposant,
                                                               juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                               true, false);
    surech->initProcessing ((size_t) tailleMax);
    traite.setSize (canaux, tailleMax);
    sec.setSize (canaux, tailleMax);
    picsSurech.assign ((size_t) tailleMax, 0.0f);

    // The oversampler's latency as a whole number of samples and sixteenths.
    const double t = surech->getLatencyInSamples();
    latenceSurech = (int) std::floor (t);
    phaseSurech = (int) std::lround ((t - std::floor (t)) * 16.0);
    // A fraction such as 0.98 rounds to 16 sixteenths, a row the table does not have, so it
    // carries into a whole sample.
    if (phaseSurech == 16)
    {
        phaseSurech = 0;
        ++latenceSurech;
    }

    for (int p = 0; p < 16; ++p)
    {
        const float* ligne = ostral::InterieurDuMoteur::ligneNoyau (table, p);
        std::copy (ligne, ligne + taps, noyau[p]);
    }
    normeNoyau = ostral::InterieurDuMoteur::normeDuNoyau (table);

    // At 48 kHz L is 72, W 77 and D 137. The total latency adds the 64 taps before the output
    // kernel's centre to D and to the oversampler's delay.
    L = std::max (8, (int) std::lround (0.0015 * f));
    W = L + 5;
    D = L + 65;
    latence = latenceSurech + D + 64;
    tailleSec = latence + 1;

    for (int c = 0; c < 2; ++c)
    {
        // One entry more than the taps, because the peak search also applies row 15 one sample
        // further back.
        historique[c].assign (130, 0.0f);
        historiqueSortie[c].assign (taps, 0.0f);
        anneauAnticipation[c].assign ((size_t) D + 1, 0.0f);
        anneauSec[c].assign ((size_t) tailleSec, 0.0f);
    }

    anneauPics.assign ((size_t) L + 2, 0.0f);
    dequeIndices.assign ((size_t) W + 2, -1);
    dequeValeurs.assign ((size_t) W + 2, 1.0f);
    dequeDebut = dequeFin = 0;
    moyenneAnneau.assign ((size_t) L, 1.0f);
    moyenneSomme = L;
    moyennePos = 0;

    compteur = 0;
    veille = 0;
    gain = 1.0f;
    reductionLissee = 0.0f;
    // A negative value means no previous setting: the first chunk starts on its targets instead of
    // ramping to them.
    gainEntreePrec = plafondPrec = seuilPrec = genouPrec = -1.0f;
    evenementActif = evenementVisible = false;
    maintien = 0;
    dureeMaintien = std::max (1, (int) std::lround (0.01 * f));
    depassements = picsFantomes = 0;
}

// Applies one table row to the history from entry decalage on; h must hold at least taps +
// decalage entries.
float ModeleMoteur::produit (int ligne, const std::vector<float>& h, int decalage) const
{
    float y = 0.0f;
    for (int j = 0; j < taps; ++j)
        y += noyau[ligne][j] * h[(size_t) (j + decalage)];
    return y;
}

float ModeleMoteur::rechercherPic (const std::vector<float>& h) const
{
    // The best even phase, the earliest on a tie, then its two odd neighbours; phase 15 of the
    // previous sample stands before phase 0.
    int meilleure = 0;
    float plusGrand = std::abs (produit (0, h, 0));

    for (int p = 2; p < 16; p += 2)
    {
        const float y = std::abs (produit (p, h, 0));
        if (y > plusGrand)
        {
            plusGrand = y;
            meilleure = p;
        }
    }

    const float apres = std::abs (produit (meilleure + 1, h, 0));
    const float avant = std::abs (meilleure > 0 ? produit (meilleure - 1, h, 0) : produit (15, h, 1));
    return std::max (plusGrand, std::max (apres, avant));
}

// An event opens when p passes the threshold and counts at once as an over and as a ghost; the
// first s above it takes the ghost back, once per event. The event closes only after p has stayed
// low for longer than dureeMaintien, 480 samples at 48 kHz, and a new over before that joins it.
void ModeleMoteur::compterDepassement (float p, float s, float seuil)
{
    if (! evenementActif)
    {
        if (! (p > seuil))
            return;

        evenementActif = true;
        evenementVisible = false;
        ++depassements;
        ++picsFantomes;
        maintien = 0;
    }
    else if (p > seuil)
        maintien = 0;
    else if (maintien < dureeMaintien)
        ++maintien;
    else
    {
        ++maintien;
        evenementActif = false;
        return;
    }

    if (! evenementVisible && s > seuil)
    {
        evenementVisible = true;
        --picsFantomes;
    }
}

void ModeleMoteur::traiterMorceau (float* const* audio, int u, int n, const ostral::Reglages& r)
{
    // Settings; a NaN takes the safe side.
    const float A = ! (r.plafond >= -12.0f) ? 0.251188636f : dixPuissance (std::min (r.plafond, 0.0f));
    // The test is negated because a comparison with NaN is false: NaN then takes the lower bound,
    // here -24 dB.
    const float G = ! (r.entree >= -24.0f) ? 0.0630957261f : dixPuissance (std::min (r.entree, 36.0f));
    const float beta = ! (r.caractere >= 0.0f) ? 0.0f : std::min (r.caractere, 100.0f) / 100.0f;
    const bool clipper = beta < 0.995f;
    const float T = clipper ? A * std::pow (10.0f, 9.0f * beta / 20.0f) : 0.0f;
    const float Wg = clipper && r.douceur >= 0.0f
                         ? T * (1.0f - std::pow (10.0f, -6.0f * std::min (r.douceur, 100.0f) / 100.0f / 20.0f))
                         : 0.0f;

    if (gainEntreePrec < 0.0f)
        gainEntreePrec = G;
    if (plafondPrec < 0.0f)
        plafondPrec = A;
    // Zero stands for a clipper that is off. Ramping from or to it would pull the threshold
    // through tiny values and crush the signal, so switching jumps.
    if (seuilPrec < 0.0f || (seuilPrec == 0.0f && clipper) || (seuilPrec > 0.0f && ! clipper))
    {
        seuilPrec = T;
        genouPrec = Wg;
    }

    const float nf = (float) n;

    // Input gain, ramped; what is not a number or is absurdly large becomes silence.
    for (int c = 0; c < u; ++c)
        for (int k = 0; k < n; ++k)
        {
            // With k + 1 the ramp ends on G at the chunk's last sample, where the next chunk takes
            // over.
            const float g = gainEntreePrec + (float) (k + 1) * (G - gainEntreePrec) / nf;
            const float x = audio[c][k];
            const float v = std::abs (x) <= 1.0e10f ? x * g : 0.0f;
            traite.setSample (c, k, v);
            sec.setSample (c, k, v);
        }
    gainEntreePrec = G;

    // Oversampled peaks and soft clipping, the threshold and knee ramped over the chunk.
    float rapportClip = 0.0f;

    if (n > 0)
    {
        auto base = juce::dsp::AudioBlock<float> (traite).getSubsetChannelBlock (0, (size_t) u).getSubBlock (0, (size_t) n);
        auto haut = surech->processSamplesUp (base);
        const int N = n << exposant;
        std::fill (picsSurech.begin(), picsSurech.begin() + n, 0.0f);

        for (int c = 0; c < u; ++c)
        {
            float* s = haut.getChannelPointer ((size_t) c);

            for (int i = 0; i < N; ++i)
            {
                const float a = std::abs (s[i]);
                // The shift folds each group of oversampled values onto its base sample: with
                // exposant 3, i = 17 goes to sample 2. The peak is taken before clipping, and also
                // when the clipper is off.
                picsSurech[(size_t) (i >> exposant)] = std::max (picsSurech[(size_t) (i >> exposant)], a);

                if (! clipper)
                    continue;

                const float f = (float) (i + 1) / (float) N;
                const float Ti = seuilPrec + f * (T - seuilPrec);
                const float Wi = genouPrec + f * (Wg - genouPrec);
                const float debutGenou = Ti - Wi;

                if (a > debutGenou)
                {
                    // The knee is a parabola that meets the straight line at Ti - Wi and the flat
                    // top at Ti + Wi. With Ti = 1 and Wi = 0.4, an input of 1 gives 1 - 0.16 / 1.6
                    // = 0.9, and 1.4 gives 1. A zero Wi clips hard and never reaches the division.
                    const float m = Wi > 0.0f && a < Ti + Wi ? a - (a - debutGenou) * (a - debutGenou) / (4.0f * Wi) : Ti;
                    s[i] = s[i] < 0.0f ? -m : m;
                    rapportClip = std::max (rapportClip, a / Ti);
                }
            }
        }

        surech->processSamplesDown (base);
    }

    seuilPrec = T;
    genouPrec = Wg;

    // The limiter and the output, one base-rate sample at a time.
    const float lissage = (float) (1.0 / (0.3 * frequence));
    float plusPetitGain = 1.0f, plusGrandPicSortie = 0.0f, plusGrandPicEntree = 0.0f;

    for (int k = 0; k < n; ++k)
    {
        const float Ak = plafondPrec + (float) (k + 1) * (A - plafondPrec) / nf;
        // Aims about 0.03 dB under the ceiling, which leaves the final clamp little to do.
        const float cible = 0.99655f * Ak;

        for (int c = 0; c < u; ++c)
            anneauSec[c][(size_t) modulo (compteur, tailleSec)] = sec.getSample (c, k);

        float picEchantillon = 0.0f;

        for (int c = 0; c < u; ++c)
        {
            const float x = traite.getSample (c, k);
            pousser (historique[c], x);
            picEchantillon = std::max (picEchantillon, std::abs (historique[c][64]));

            // A loud sample keeps the full search on for 129 samples, itself included, the time it
            // spends in taps 0 to 128. Otherwise the plain sample at tap 64 serves as the peak.
            if (std::abs (x) * normeNoyau > 0.5f * cible)
                veille = 129;

            anneauAnticipation[c][(size_t) modulo (compteur, D + 1)] = x;
        }

        float P = picEchantillon;

        if (veille > 0)
        {
            --veille;
            P = 0.0f;
            for (int c = 0; c < u; ++c)
                P = std::max (P, rechercherPic (historique[c]));
        }

        // Required gain, its minimum over the last W samples, its average over the last L.
        const float requis = P > cible ? cible / P : 1.0f;
        const int64_t tailleQ = W + 2;

        // An older gain that is no smaller can never be the minimum again, so it goes. Values thus
        // rise from front to back: 0.8, 0.9 followed by 0.85 leaves 0.8, 0.85, and the front is
        // the minimum.
        while (dequeFin > dequeDebut && dequeValeurs[(size_t) modulo (dequeFin - 1, tailleQ)] >= requis)
            --dequeFin;

        dequeIndices[(size_t) modulo (dequeFin, tailleQ)] = compteur;
        dequeValeurs[(size_t) modulo (dequeFin, tailleQ)] = requis;
        ++dequeFin;

        // The loop stops at the latest on the entry just added, whose index is compteur.
        while (dequeIndices[(size_t) modulo (dequeDebut, tailleQ)] <= compteur - W)
            ++dequeDebut;

        const float m = dequeValeurs[(size_t) modulo (dequeDebut, tailleQ)];
        // A peak's required gain holds the minimum for W samples, so at 48 kHz the average is
        // wholly at or below it from 71 to 76 samples later. The delayed peak is multiplied 73
        // samples later, inside that span.
        moyenneSomme += (double) (m - moyenneAnneau[(size_t) moyennePos]);
        moyenneAnneau[(size_t) moyennePos] = m;
        moyennePos = (moyennePos + 1) % L;
        const float a = (float) std::min (1.0, moyenneSomme / L);

        if (gain > a)
            gain = a;
        else
        {
            // The gain falls at once, since the average already slopes, but recovers with a time
            // constant of 40 ms, growing to 250 ms at 4 dB of smoothed reduction; 2 dB gives 145
            // ms.
            const float tau = reductionLissee < 0.0f ? 0.04f : 0.04f + 0.21f * std::min (1.0f, reductionLissee / 4.0f);
            gain += (a - gain) / ((float) frequence * tau);
        }

        reductionLissee += (-20.0f * std::log10 (std::max (gain, 1.0e-6f)) - reductionLissee) * lissage;

        // This slot is L + 1 samples old and its peak was centred 64 taps earlier, so it belongs
        // to the sample leaving the D-long lookahead now.
        const float Pd = anneauPics[(size_t) modulo (compteur + 1, L + 2)];
        anneauPics[(size_t) modulo (compteur, L + 2)] = P;

        for (int c = 0; c < u; ++c)
        {
            pousser (historiqueSortie[c], anneauAnticipation[c][(size_t) modulo (compteur + 1, D + 1)] * gain);
            // The row reads ahead by the oversampler's fractional delay, which makes the total
            // latency a whole number of samples.
            float y = produit (phaseSurech, historiqueSortie[c], 0);
            y = y < -Ak ? -Ak : std::min (Ak, y);

            // The slot after the newest is the oldest, latence samples back, so the unclipped
            // input lines up with the output it is subtracted from.
            if (r.delta)
                y = std::clamp (anneauSec[c][(size_t) modulo (compteur + 1, tailleSec)] - y, -1.0f, 1.0f);

            audio[c][k] = y;
        }

        float picEntreeEchantillon = 0.0f;
        if (compteur >= latenceSurech)
            for (int c = 0; c < u; ++c)
                picEntreeEchantillon = std::max (picEntreeEchantillon,
                                                 std::abs (anneauSec[c][(size_t) modulo (compteur - latenceSurech, tailleSec)]));

        // The small margin keeps a peak right at the ceiling from counting through rounding.
        compterDepassement (picsSurech[(size_t) k], picEntreeEchantillon, 1.0001f * Ak);

        plusPetitGain = std::min (plusPetitGain, gain);
        plusGrandPicSortie = std::max (plusGrandPicSortie, Pd * gain);
        plusGrandPicEntree = std::max (plusGrandPicEntree, picsSurech[(size_t) k]);
        ++compteur;
    }

    plafondPrec = A;
    picEntree = plusGrandPicEntree;
    picSortie = plusGrandPicSortie;
    // Inside the knee but under the threshold the ratio stays below 1, and that shaping is
    // reported as 0 dB.
    clipDb = rapportClip > 1.0f ? 20.0f * std::log10 (rapportClip) : 0.0f;
    limitDb = std::max (0.0f, -20.0f * std::log10 (std::max (plusPetitGain, 1.0e-6f)));
}
