#include "Moteur.h"

#include "ProduitsScalaires.h"
#include "belvane/Kaiser.h"
#include "belvane/Vecteurs.h"
#include "belvane/Versions.h"

#include <algorithm>
#include <cmath>

namespace ostral
{

namespace
{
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

    // Folds each group of `facteur` oversampled magnitudes into the peak of its base-rate sample
    // (`pics`, over the channels) and of this channel (`groupes`); returns the run's largest.
    BELVANE_VERSIONS
    float picsParGroupe (const float* s, int n, int facteur, float* pics, float* groupes) noexcept
    {
        float plusGrand = 0.0f;

        if (facteur == 8)
        {
            for (int k = 0; k < n; ++k)
            {
                const float* g = s + 8 * k;
                const float a = std::max (std::max (std::max (std::abs (g[0]), std::abs (g[1])), std::max (std::abs (g[2]), std::abs (g[3]))),
                                          std::max (std::max (std::abs (g[4]), std::abs (g[5])), std::max (std::abs (g[6]), std::abs (g[7]))));
                pics[k] = std::max (pics[k], a);
                groupes[k] = a;
                plusGrand = std::max (plusGrand, a);
            }

            return plusGrand;
        }

        for (int k = 0; k < n; ++k)
        {
            float a = 0.0f;

            for (int r = 0; r < facteur; ++r)
                a = std::max (a, std::abs (s[facteur * k + r]));

            pics[k] = std::max (pics[k], a);
            groupes[k] = a;
            plusGrand = std::max (plusGrand, a);
        }

        return plusGrand;
    }

    // The soft clipper with steady settings on one group of `V`-wide samples, lane by lane
    // exactly as the scalar definition; keeps the largest magnitude that reached the knee.
    template <typename V>
    inline __attribute__ ((always_inline)) void ecreterGroupe (float* g, V& plusGrand, float debutGenou, float finGenou,
                                                                float quatreW, float T, bool arrondi) noexcept
    {
        V x = belvane::vecteurs::charger<V> (g);
        const V a = x < 0.0f ? -x : x;
        const V d = a - debutGenou;
        const V genou = a - d * d / quatreW;
        const V m = arrondi ? (a < finGenou ? genou : V {} + T) : V {} + T;
        const auto atteint = a > debutGenou;
        x = atteint ? (x < 0.0f ? -m : m) : x;
        belvane::vecteurs::ranger (g, x);
        plusGrand = atteint ? (a > plusGrand ? a : plusGrand) : plusGrand;
    }

    using belvane::vecteurs::v4, belvane::vecteurs::v8;

    template <typename V>
    inline __attribute__ ((always_inline)) float ecreterParGroupes (float* s, int n, const float* groupes, float T, float W) noexcept
    {
        constexpr int largeur = (int) (sizeof (V) / sizeof (float));
        const float debutGenou = T - W, finGenou = T + W, quatreW = 4.0f * W;
        V plusGrand {};

        for (int k = 0; k < n; ++k)
            if (groupes[k] > debutGenou)
                ecreterGroupe<V> (s + largeur * k, plusGrand, debutGenou, finGenou, quatreW, T, W > 0.0f);

        float p = 0.0f;

        for (int i = 0; i < largeur; ++i)
            p = std::max (p, plusGrand[i]);

        return p;
    }

    // The soft clipper with steady settings, over the groups of `facteur` samples whose peak
    // reaches the knee, a group at a time in one vector. Returns the largest magnitude that
    // reached the knee (0 if none).
    BELVANE_VERSIONS
    float ecreterStable (float* s, int n, int facteur, const float* groupes, float T, float W) noexcept
    {
        if (facteur == 8)
            return ecreterParGroupes<v8> (s, n, groupes, T, W);

        if (facteur == 4)
            return ecreterParGroupes<v4> (s, n, groupes, T, W);

        const float debutGenou = T - W, finGenou = T + W, quatreW = 4.0f * W;
        float plusGrand = 0.0f;

        for (int i = 0; i < n * facteur; ++i)
        {
            const float a = std::abs (s[i]);

            if (a > debutGenou)
            {
                const float d = a - debutGenou;
                const float m = W > 0.0f && a < finGenou ? a - d * d / quatreW : T;
                s[i] = s[i] < 0.0f ? -m : m;
                plusGrand = std::max (plusGrand, a);
            }
        }

        return plusGrand;
    }
}

void Moteur::preparer (double frequenceDemandee, int tailleDemandee, int canauxDemandes)
{
    frequence = frequenceDemandee > 0.0 ? frequenceDemandee : 48000.0;
    canaux = std::clamp (canauxDemandes, 1, 2);
    tailleMax = tailleDemandee;

    choisirSurechantillonnage();
    construireNoyau();
    preparerLimiteur();
    preparerRecherche();
    preparerDelta();
    preparerRampes();
    preparerCompteurs();
    preparerEspaceDeTravail();
}

void Moteur::choisirSurechantillonnage()
{
    const int k = frequence <= 50000.0 ? 3 : frequence <= 100000.0 ? 2 : frequence <= 200000.0 ? 1 : 0;
    exposant.store (k, std::memory_order_relaxed);

    surech = std::make_unique<Surechantillonneur> (canaux, k, tailleMax);

    // Its latency as whole samples and sixteenths: the output interpolator takes the fraction.
    const double t = (double) surech->latence();
    latenceSurech = (int32_t) std::floor (t);
    phaseSurech = arrondi ((t - std::floor (t)) * nombrePhases);

    if (phaseSurech == nombrePhases)
    {
        phaseSurech = 0;
        ++latenceSurech;
    }
}

void Moteur::construireNoyau()
{
    // A Kaiser-windowed sinc (β = 9) cut at 0.955 of Nyquist, centred on tap 64, in sixteenths
    // of a sample; each phase's row normalised to a gain of 1.
    const double b = belvane::kaiser::besselI0 (betaKaiser);
    const int milieu = nombrePhases * centreNoyau;

    for (int p = 0; p < nombrePhases; ++p)
    {
        double valeurs[nombreTaps];
        double somme = 0.0;

        for (int j = 0; j < nombreTaps; ++j)
        {
            // Tap j of phase p lies (16 j + p − 1024) sixteenths from the centre.
            const double distance = (double) (nombrePhases * j + p - milieu) / nombrePhases;
            valeurs[j] = belvane::kaiser::point (distance, centreNoyau, coupureNoyau, betaKaiser, b);
            somme += valeurs[j];
        }

        for (int j = 0; j < nombreTaps; ++j)
            noyau[p][j] = (float) (valeurs[j] / somme);
    }

    for (int j = 0; j < nombreTaps; ++j)
        for (int q = 0; q < nombrePhasesPaires; ++q)
        {
            noyauPairs[nombrePhasesPaires * j + q] = noyau[2 * q][j];
            noyauImpairs[nombrePhasesPaires * j + q] = noyau[2 * q + 1][j];
        }

    normeNoyau = 1.0f;

    for (int p = 0; p < nombrePhases; ++p)
    {
        float s = 0.0f;

        for (int j = 0; j < nombreTaps; ++j)
            s += std::abs (noyau[p][j]);

        normeNoyau = std::max (normeNoyau, s);
    }
}

void Moteur::preparerLimiteur()
{
    anticipation = std::max (8, arrondi (0.0015 * frequence));
    fenetre = anticipation + 5;
    retardAnticipation = anticipation + centreNoyau + 1;

    for (auto& anneau : anneauAnticipation)
        anneau.assign ((size_t) retardAnticipation + 1, 0.0f);

    anneauPics.assign ((size_t) anticipation + 2, 0.0f);
    latence.store (latenceSurech + retardAnticipation + centreNoyau, std::memory_order_relaxed);

    anneauMinimum.assign ((size_t) fenetre + 2, 0);
    anneauRequis.assign ((size_t) fenetre + 2, 0.0f);
    minimum.preparer (anneauMinimum.data(), anneauRequis.data(), fenetre);
    anneauMoyenne.assign ((size_t) anticipation, 0.0f);
    moyenne.preparer (anneauMoyenne.data(), anticipation);

    gain = 1.0f;
    reductionLissee = 0.0f;
}

void Moteur::preparerRecherche()
{
    veille = 0;
    std::fill (&historique[0][0], &historique[0][0] + 2 * tailleHistorique, 0.0f);
    std::fill (&historiqueSortie[0][0], &historiqueSortie[0][0] + 2 * nombreTaps, 0.0f);
}

void Moteur::preparerDelta()
{
    tailleSec = latence.load (std::memory_order_relaxed) + 1;

    for (auto& anneau : anneauSec)
        anneau.assign ((size_t) tailleSec, 0.0f);
}

void Moteur::preparerRampes()
{
    gainEntreePrec = plafondPrec = seuilPrec = genouPrec = -1.0f;
}

void Moteur::preparerCompteurs()
{
    compteur = 0;
    evenementActif = evenementVisible = false;
    maintien = 0;
    dureeMaintien = std::max (1, arrondi (0.01 * frequence));
}

void Moteur::preparerEspaceDeTravail()
{
    tamponTraite.setSize (canaux, tailleMax, false, false, true);
    tamponSec.setSize (canaux, tailleMax, false, false, true);
    picsSurech.assign ((size_t) tailleMax, 0.0f);
    picsGroupes.assign ((size_t) tailleMax, 0.0f);

    ligneParPhase = tailleMax + marge;
    phasesPaires.assign ((size_t) (nombrePhasesPaires * ligneParPhase), 0.0f);
    meilleurePaire.assign ((size_t) (tailleMax + marge), 0.0f);
    paireChoisie.assign ((size_t) (tailleMax + marge), 0);
    voisineApres.assign ((size_t) (tailleMax + marge), 0.0f);
    voisineAvant.assign ((size_t) (tailleMax + marge), 0.0f);

    for (int c = 0; c < 2; ++c)
    {
        clippeEtendu[c].assign ((size_t) (tailleHistorique + tailleMax + marge), 0.0f);
        sortieEtendue[c].assign ((size_t) (nombreTaps - 1 + tailleMax + marge), 0.0f);
        picsInter[c].assign ((size_t) tailleMax, 0.0f);
        secRetarde[c].assign ((size_t) tailleMax, 0.0f);
    }

    interpole.assign ((size_t) (tailleMax + marge), 0.0f);

    plafondsRampes.assign ((size_t) tailleMax, 0.0f);
    picsEstimes.assign ((size_t) tailleMax, 0.0f);
    recherche.assign ((size_t) tailleMax, 0);
}

void Moteur::appliquerRemise() noexcept
{
    const auto demandees = remisesDemandees.load (std::memory_order_acquire);

    if (demandees == remisesFaites.load (std::memory_order_relaxed))
        return;

    // The counts first, then the word that readers may show them again.
    ++generationRemise;
    depassements.store (0, std::memory_order_relaxed);
    picsFantomes.store (0, std::memory_order_relaxed);
    remisesFaites.store (demandees, std::memory_order_release);
}

// The inter-sample peak estimate of chunk samples debut .. fin - 1 of one channel: the best of
// the eight even phases, refined by its two odd neighbours (before phase 0 comes phase 15 of the
// previous sample).
void Moteur::rechercherPics (int canal, int debut, int fin) noexcept
{
    const float* x = clippeEtendu[canal].data() + tailleHistorique + debut;
    const int m = fin - debut;

    produits::huitLignes (noyauPairs, x, phasesPaires.data(), ligneParPhase, m);
    produits::meilleureLigne (phasesPaires.data(), ligneParPhase, meilleurePaire.data(), paireChoisie.data(), m);
    produits::lignesVoisines (noyauImpairs, x, paireChoisie.data(), voisineApres.data(), voisineAvant.data(), m);

    float* pics = picsInter[canal].data() + debut;

    for (int i = 0; i < m; ++i)
        pics[i] = std::max (meilleurePaire[(size_t) i], std::max (std::abs (voisineApres[(size_t) i]), std::abs (voisineAvant[(size_t) i])));
}

void Moteur::compterDepassement (float picSurech, float picEchantillon, float seuil) noexcept
{
    if (! evenementActif)
    {
        if (! (picSurech > seuil))
            return;

        evenementActif = true;
        evenementVisible = false;
        generationEvenement = generationRemise;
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

        // Taken back only from the count this event was added to (a reset since it opened
        // cleared its increment already), and never below zero, whoever else wrote the count.
        const auto n = picsFantomes.load (std::memory_order_relaxed);

        if (generationEvenement == generationRemise && n > 0)
            picsFantomes.store (n - 1, std::memory_order_relaxed);
    }
}

void Moteur::publier (float plusPetitGain, float plusGrandPicSortie, float plusGrandPicEntree,
                      float rapportClip) noexcept
{
    publierMaximum (picEntree, plusGrandPicEntree);
    publierMaximum (picSortie, plusGrandPicSortie);
    publierMaximum (clipDb, rapportClip > 1.0f ? 20.0f * std::log10 (rapportClip) : 0.0f);
    publierMaximum (limitDb, -20.0f * std::log10 (std::max (plusPetitGain, gainMinimal)));
}

// Peak tracking and soft clipping of one channel's N oversampled samples.
void Moteur::ecreter (float* s, int N, int e, bool clipperActif, float T, float W, float& rapportClip) noexcept
{
    const float picCanal = picsParGroupe (s, N >> e, 1 << e, picsSurech.data(), picsGroupes.data());

    if (! clipperActif)
        return;

    const float seuil0 = seuilPrec, genou0 = genouPrec;

    if (seuil0 == T && genou0 == W)
    {
        // Nothing reaches the knee: nothing to do.
        if (picCanal <= T - W)
            return;

        // A flat ramp leaves T and W as they are, and a / T grows with a: the chunk's largest
        // ratio is its largest clipped magnitude over T.
        const float plusGrand = ecreterStable (s, N >> e, 1 << e, picsGroupes.data(), T, W);

        if (plusGrand > 0.0f)
            rapportClip = std::max (rapportClip, plusGrand / T);

        return;
    }

    const float Nf = (float) N;

    for (int i = 0; i < N; ++i)
    {
        const float a = std::abs (s[i]);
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

Moteur::Consignes Moteur::deriver (const Reglages& reglages) noexcept
{
    // The comparisons are written so that a NaN setting takes the safe side.
    Consignes c;
    c.A = ! (reglages.plafond >= plafondMinDb) ? gainPlafondMin : puissanceDix (std::min (reglages.plafond, 0.0f));
    c.G = ! (reglages.entree >= entreeMinDb) ? gainEntreeMin : puissanceDix (std::min (reglages.entree, entreeMaxDb));
    const float beta = ! (reglages.caractere >= 0.0f) ? 0.0f : std::min (reglages.caractere, 100.0f) / 100.0f;
    c.clipperActif = beta < equilibreSansClipper;
    c.T = c.clipperActif ? c.A * std::pow (10.0f, seuilClipMaxDb * beta / 20.0f) : 0.0f;
    c.W = c.clipperActif && reglages.douceur >= 0.0f
              ? c.T * (1.0f - std::pow (10.0f, -genouMaxDb * std::min (reglages.douceur, 100.0f) / 100.0f / 20.0f))
              : 0.0f;
    return c;
}

void Moteur::reprendreRampes (const Consignes& c) noexcept
{
    // Unset previous values start where they are; a clipper switched on or off jumps.
    if (gainEntreePrec < 0.0f)
        gainEntreePrec = c.G;

    if (plafondPrec < 0.0f)
        plafondPrec = c.A;

    if (seuilPrec < 0.0f || (seuilPrec == 0.0f && c.clipperActif) || (seuilPrec > 0.0f && ! c.clipperActif))
    {
        seuilPrec = c.T;
        genouPrec = c.W;
    }
}

void Moteur::appliquerGain (const float* const* canauxAudio, int u, int n, float G) noexcept
{
    const float nf = (float) n;

    // A steady gain adds (k + 1) * 0 / n to itself: the ramp is skipped, the result is the same.
    const bool stable = G == gainEntreePrec;

    for (int c = 0; c < u; ++c)
    {
        const float* entree = canauxAudio[c];
        float* traite = tamponTraite.getWritePointer (c);
        float* sec = tamponSec.getWritePointer (c);

        for (int k = 0; k < n; ++k)
        {
            const float g = stable ? G : gainEntreePrec + (float) (k + 1) * (G - gainEntreePrec) / nf;
            const float x = entree[k];
            const float v = std::abs (x) <= entreeMaximale ? x * g : 0.0f;   // NaN, Inf: silence
            traite[k] = v;
            sec[k] = v;
        }
    }

    gainEntreePrec = G;
}

float Moteur::ecreterSurechantillonne (int u, int n, const Consignes& c) noexcept
{
    float rapportClip = 0.0f;

    if (n > 0)
    {
        auto blocBase = juce::dsp::AudioBlock<float> (tamponTraite)
                            .getSubsetChannelBlock (0, (size_t) u)
                            .getSubBlock (0, (size_t) n);
        auto blocSurech = surech->monter (blocBase);
        std::fill (picsSurech.begin(), picsSurech.begin() + n, 0.0f);

        const int e = exposant.load (std::memory_order_relaxed);

        for (int canal = 0; canal < u; ++canal)
            ecreter (blocSurech.getChannelPointer ((size_t) canal), n << e, e, c.clipperActif, c.T, c.W, rapportClip);

        surech->descendre (blocBase);
    }

    seuilPrec = c.T;
    genouPrec = c.W;
    return rapportClip;
}

void Moteur::deroulerHistoriques (int u, int n) noexcept
{
    // The clipped history, oldest first, then the chunk: one line per channel for the dot
    // products of the whole chunk.
    for (int c = 0; c < u; ++c)
    {
        float* x = clippeEtendu[c].data();

        for (int j = 0; j < tailleHistorique; ++j)
            x[tailleHistorique - 1 - j] = historique[c][j];

        std::copy (tamponTraite.getReadPointer (c), tamponTraite.getReadPointer (c) + n, x + tailleHistorique);
    }
}

bool Moteur::rampePlafondEtVeille (int u, int n, float A) noexcept
{
    // The ceiling ramped over the chunk; the peak search runs from a sample large enough to
    // matter until it has left the history.
    const float nf = (float) n;
    const bool stable = A == plafondPrec;
    float* plafonds = plafondsRampes.data();
    uint8_t* cherche = recherche.data();
    bool uneRecherche = false;
    int v = veille;

    for (int k = 0; k < n; ++k)
    {
        const float Ak = stable ? A : plafondPrec + (float) (k + 1) * (A - plafondPrec) / nf;
        plafonds[k] = Ak;
        const float seuilVeille = 0.5f * (margePlafond * Ak);

        for (int c = 0; c < u; ++c)
            if (std::abs (clippeEtendu[c][(size_t) (tailleHistorique + k)]) * normeNoyau > seuilVeille)
                v = nombreTaps;

        cherche[k] = v > 0;
        uneRecherche = uneRecherche || v > 0;

        if (v > 0)
            --v;
    }

    veille = v;
    plafondPrec = A;
    return uneRecherche;
}

bool Moteur::estimerPics (int u, int n, bool uneRecherche) noexcept
{
    const uint8_t* cherche = recherche.data();

    for (int c = 0; c < u && uneRecherche; ++c)
    {
        for (int k = 0; k < n;)
        {
            if (! cherche[k])
            {
                ++k;
                continue;
            }

            int fin = k;

            while (fin < n && cherche[fin])
                ++fin;

            rechercherPics (c, k, fin);
            k = fin;
        }
    }

    // The peak estimate P of each sample: the inter-sample search where it runs, else the
    // sample peak at the history's centre, over the channels.
    const float* plafonds = plafondsRampes.data();
    float* pics = picsEstimes.data();
    bool sousLaCible = true;   // no P above the limiter's target in this chunk

    for (int k = 0; k < n; ++k)
    {
        float picEchantillons = 0.0f, picRecherche = 0.0f;

        for (int c = 0; c < u; ++c)
        {
            picEchantillons = std::max (picEchantillons, std::abs (clippeEtendu[c][(size_t) (tailleHistorique + k - centreNoyau)]));
            picRecherche = std::max (picRecherche, picsInter[c][(size_t) k]);
        }

        pics[k] = cherche[k] ? picRecherche : picEchantillons;
        sousLaCible = sousLaCible && ! (pics[k] > margePlafond * plafonds[k]);
    }

    return sousLaCible;
}

// The reduction a gain stands for, in dB; at unity the logarithm is 0, and skipping it changes
// nothing.
float Moteur::reductionDb (float g) noexcept
{
    return g == 1.0f ? 0.0f : -20.0f * std::log10 (std::max (g, gainMinimal));
}

// Instant attack; release slowing from 40 to 250 ms as the smoothed reduction deepens.
float Moteur::suivreGain (float g, float a, float reduction, float frequenceF) noexcept
{
    if (g > a)
        return a;

    if (g == a)   // the step would be 0 / (frequence * tau): nothing to add
        return g;

    const float tau = reduction < 0.0f ? releaseRapide : releaseRapide + releaseEnPlus * std::min (1.0f, reduction / 4.0f);
    return g + (a - g) / (frequenceF * tau);
}

// At rest (an average of ones whose sum reads as 1, so the queue holds nothing but a 1, and a
// gain that the release can no longer move: 1, or so close below that even the fastest release
// step rounds away) and with no peak above the target, each step would queue another 1 in place
// of the last, add 1 - 1 to the sum and leave the gain as it is: only the smoothed reduction
// moves, towards a fixed value. The queued 1 keeps its older index and the average its
// position: the next required gain, never above 1, replaces that entry, and a ring of equal
// values reads the same from any position.
bool Moteur::limiteurAuRepos (bool sousLaCible) const noexcept
{
    const float g = gain;
    const bool gainImmobile = g == 1.0f || (g < 1.0f && g + (1.0f - g) / ((float) frequence * releaseRapide) == g);
    return sousLaCible && gainImmobile && moyenne.auRepos();
}

// The limiter's ring traffic, apart from its gain computation. The dry sample into its ring
// and out delayed, the clipped one into the lookahead ring.
inline void Moteur::rangerEntrees (int u, int k, int caseSec, int caseSecSuivante, int caseAnticipation) noexcept
{
    for (int c = 0; c < u; ++c)
    {
        anneauSec[c][(size_t) caseSec] = tamponSec.getReadPointer (c)[k];
        secRetarde[c][(size_t) k] = anneauSec[c][(size_t) caseSecSuivante];
        anneauAnticipation[c][(size_t) caseAnticipation] = clippeEtendu[c][(size_t) (tailleHistorique + k)];
    }
}

// The lookahead's oldest sample out, at the gain.
inline void Moteur::sortir (int u, int k, int caseLecture, float g) noexcept
{
    for (int c = 0; c < u; ++c)
        sortieEtendue[c][(size_t) (nombreTaps - 1 + k)] = anneauAnticipation[c][(size_t) caseLecture] * g;
}

// The input's sample peak I samples ago, for the overshoot counts; 0 before the first one.
inline float Moteur::picEntreeRetarde (int u, int64_t cpt, int caseEvenement) const noexcept
{
    float pic = 0.0f;

    if (cpt >= latenceSurech)
        for (int c = 0; c < u; ++c)
            pic = std::max (pic, std::abs (anneauSec[c][(size_t) caseEvenement]));

    return pic;
}

Moteur::Statistiques Moteur::limiter (int u, int n, bool sousLaCible) noexcept
{
    // The limiter, sample by sample. Members are copied to locals for the loop, and ring
    // positions advance with the sample counter instead of being taken modulo each time.
    auto avancer = [] (int p, int taille) { return p + 1 == taille ? 0 : p + 1; };

    const float r = (float) (1.0 / (0.3 * frequence));   // smoothing of the reduction, per sample
    const float frequenceF = (float) frequence;
    const int D1 = retardAnticipation + 1;
    const int tailleP = anticipation + 2;
    const float* plafonds = plafondsRampes.data();
    const float* pics = picsEstimes.data();
    const float* surechantillonnes = picsSurech.data();

    int64_t cpt = compteur;
    float g = gain;
    float reduction = reductionLissee;
    MinimumGlissant min = minimum;
    MoyenneGlissante moy = moyenne;
    int caseSec = (int) (cpt % tailleSec);       // cpt in the dry rings
    int caseAnticipation = (int) (cpt % D1);     // cpt in the lookahead rings
    int casePics = (int) (cpt % tailleP);        // cpt in the peak ring
    int caseEvenement = (int) (((cpt - latenceSurech) % tailleSec + tailleSec) % tailleSec);   // cpt - I, dry rings

    const bool auRepos = limiteurAuRepos (sousLaCible);
    const float reductionAuRepos = auRepos ? reductionDb (g) : 0.0f;

    Statistiques stats;

    for (int k = 0; k < n; ++k)
    {
        const float Ak = plafonds[k];
        const float t = margePlafond * Ak;
        const int caseSecSuivante = avancer (caseSec, tailleSec);
        rangerEntrees (u, k, caseSec, caseSecSuivante, caseAnticipation);

        const float P = pics[k];

        if (auRepos)
        {
            reduction += (reductionAuRepos - reduction) * r;
        }
        else
        {
            // Required gain, its minimum over the window, faded in and out over L samples.
            const float a = moy.pousser (min.pousser (cpt, P > t ? t / P : 1.0f));

            g = suivreGain (g, a, reduction, frequenceF);
            reduction += (reductionDb (g) - reduction) * r;
        }

        const int casePicsSuivante = avancer (casePics, tailleP);
        const float Pd = anneauPics[(size_t) casePicsSuivante];
        anneauPics[(size_t) casePics] = P;

        const int caseLecture = avancer (caseAnticipation, D1);
        sortir (u, k, caseLecture, g);
        compterDepassement (surechantillonnes[k], picEntreeRetarde (u, cpt, caseEvenement), toleranceDepassement * Ak);

        stats.plusPetitGain = std::min (stats.plusPetitGain, g);
        stats.plusGrandPicSortie = std::max (stats.plusGrandPicSortie, Pd * g);
        stats.plusGrandPicEntree = std::max (stats.plusGrandPicEntree, surechantillonnes[k]);

        ++cpt;
        caseSec = caseSecSuivante;
        caseAnticipation = caseLecture;
        casePics = casePicsSuivante;
        caseEvenement = avancer (caseEvenement, tailleSec);
    }

    compteur = cpt;
    gain = g;
    reductionLissee = reduction;
    minimum = min;
    moyenne = moy;
    return stats;
}

void Moteur::interpolerEtBorner (float* const* canauxAudio, int u, int n, bool delta) noexcept
{
    // The fractional delay that makes the latency whole, the hard limit, and Delta.
    const float* ligne = noyau[phaseSurech];
    const float* plafonds = plafondsRampes.data();
    float* y = interpole.data();

    for (int c = 0; c < u; ++c)
    {
        float* z = sortieEtendue[c].data();

        for (int j = 0; j < nombreTaps - 1; ++j)
            z[nombreTaps - 2 - j] = historiqueSortie[c][j];

        float* sortie = canauxAudio[c];
        const float* h = z + nombreTaps - 1;
        const float* sec = secRetarde[c].data();
        produits::uneLigne (ligne, h, y, n);

        for (int k = 0; k < n; ++k)
        {
            const float Ak = plafonds[k];
            float v = y[k] < -Ak ? -Ak : std::min (Ak, y[k]);

            if (delta)
                v = std::clamp (sec[k] - v, -1.0f, 1.0f);

            sortie[k] = v;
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
}

void Moteur::traiterBloc (float* const* canauxAudio, int nombreCanaux, int nombreEchantillons,
                          const Reglages& reglages) noexcept
{
    if (! estPrepare())
        return;

    for (int debut = 0; debut < nombreEchantillons; debut += tailleMax)
    {
        float* morceau[2] = { canauxAudio[0] + debut, nombreCanaux > 1 ? canauxAudio[1] + debut : nullptr };
        traiterMorceau (morceau, nombreCanaux, std::min (tailleMax, nombreEchantillons - debut), reglages);
    }
}

void Moteur::traiterMorceau (float* const* canauxAudio, int nombreCanaux, int n,
                             const Reglages& reglages) noexcept
{
    appliquerRemise();
    const auto consignes = deriver (reglages);
    reprendreRampes (consignes);
    appliquerGain (canauxAudio, nombreCanaux, n, consignes.G);
    const float rapportClip = ecreterSurechantillonne (nombreCanaux, n, consignes);

    deroulerHistoriques (nombreCanaux, n);
    const bool uneRecherche = rampePlafondEtVeille (nombreCanaux, n, consignes.A);
    const bool sousLaCible = estimerPics (nombreCanaux, n, uneRecherche);
    const auto stats = limiter (nombreCanaux, n, sousLaCible);
    interpolerEtBorner (canauxAudio, nombreCanaux, n, reglages.delta);
    publier (stats.plusPetitGain, stats.plusGrandPicSortie, stats.plusGrandPicEntree, rapportClip);
}

} // namespace ostral
