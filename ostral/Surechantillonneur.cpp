#include "Surechantillonneur.h"

#include "belvane/Vecteurs.h"
#include "belvane/Versions.h"

namespace ostral
{

namespace
{
    using belvane::vecteurs::v8, belvane::vecteurs::v16, belvane::vecteurs::charger, belvane::vecteurs::ranger;

    // y[i] = sum over m < K of (x[i + m] + x[H + i - m]) * c[m], for i < n: a symmetric filter's
    // output from a linear history, the pair added first, the sum taken in order of m from zero,
    // as the framework's stage computes it one output at a time. Four `V`-wide vectors of
    // outputs at once hide the additions' latency; every lane still runs its own sum in order.
    template <typename V>
    inline __attribute__ ((always_inline)) void sommesSymetriquesPar (const float* x, int H, const float* c, int K,
                                                                       float* y, int n) noexcept
    {
        constexpr int l = (int) (sizeof (V) / sizeof (float));
        int i = 0;

        for (; i + 4 * l <= n; i += 4 * l)
        {
            V a0 {}, a1 {}, a2 {}, a3 {};

            for (int m = 0; m < K; ++m)
            {
                const float* g = x + i + m;
                const float* d = x + H + i - m;
                const float cm = c[m];
                a0 += (charger<V> (g) + charger<V> (d)) * cm;
                a1 += (charger<V> (g + l) + charger<V> (d + l)) * cm;
                a2 += (charger<V> (g + 2 * l) + charger<V> (d + 2 * l)) * cm;
                a3 += (charger<V> (g + 3 * l) + charger<V> (d + 3 * l)) * cm;
            }

            ranger (y + i, a0);
            ranger (y + i + l, a1);
            ranger (y + i + 2 * l, a2);
            ranger (y + i + 3 * l, a3);
        }

        for (; i + l <= n; i += l)
        {
            V a {};

            for (int m = 0; m < K; ++m)
                a += (charger<V> (x + i + m) + charger<V> (x + H + i - m)) * c[m];

            ranger (y + i, a);
        }

        for (; i < n; ++i)
        {
            float a = 0.0f;

            for (int m = 0; m < K; ++m)
                a += (x[i + m] + x[H + i - m]) * c[m];

            y[i] = a;
        }
    }

   #if BELVANE_AVX512
    __attribute__ ((target ("avx512f")))
    void sommesSymetriques512 (const float* x, int H, const float* c, int K, float* y, int n) noexcept
    {
        sommesSymetriquesPar<v16> (x, H, c, K, y, n);
    }
   #endif

    BELVANE_VERSIONS
    void sommesSymetriques (const float* x, int H, const float* c, int K, float* y, int n) noexcept
    {
       #if BELVANE_AVX512
        static const bool avx512 = __builtin_cpu_supports ("avx512f");

        if (avx512)
            return sommesSymetriques512 (x, H, c, K, y, n);
       #endif

        sommesSymetriquesPar<v8> (x, H, c, K, y, n);
    }

    // Keeps the last `garde` values of a history that holds `garde` + n, at its start.
    void garder (std::vector<float>& historique, int garde, int n) noexcept
    {
        std::memmove (historique.data(), historique.data() + n, sizeof (float) * (size_t) garde);
    }
}

EtageDemiBande::Filtre EtageDemiBande::concevoir (float transition, float attenuation)
{
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transition, attenuation);
    const float* fir = coefficients->getRawCoefficients();

    Filtre f;
    f.longueur = (int) coefficients->getFilterOrder() + 1;
    const int N2 = f.longueur / 2;

    for (int k = 0; k < N2; k += 2)
        f.paires.push_back (fir[k]);

    f.centre = fir[N2];

    // Half-band lengths are 4j + 3: the up filter's odd output then falls on a stored sample.
    jassert (f.longueur % 4 == 3);
    return f;
}

EtageDemiBande::EtageDemiBande (int canaux, float transitionHaut, float attenuationHaut, float transitionBas,
                                float attenuationBas, int tailleMax)
    : haut (concevoir (transitionHaut, attenuationHaut)),
      bas (concevoir (transitionBas, attenuationBas)),
      latenceEtage ((float) (haut.longueur - 1 + bas.longueur - 1) * 0.5f),
      sortie (canaux, 2 * tailleMax),
      retardImpairs (bas.longueur / 4 + 1)
{
    for (int c = 0; c < canaux; ++c)
    {
        doubles[c].assign ((size_t) (haut.demi() + tailleMax), 0.0f);
        pairs[c].assign ((size_t) (bas.demi() + tailleMax), 0.0f);
        impairs[c].assign ((size_t) (retardImpairs + tailleMax), 0.0f);
    }

    travail.assign ((size_t) tailleMax, 0.0f);
    sortie.clear();
}

void EtageDemiBande::reset() noexcept
{
    sortie.clear();

    for (auto* v : { doubles, pairs, impairs })
        for (int c = 0; c < 2; ++c)
            std::fill (v[c].begin(), v[c].end(), 0.0f);
}

juce::dsp::AudioBlock<float> EtageDemiBande::sortieSur (size_t n) noexcept
{
    return juce::dsp::AudioBlock<float> (sortie).getSubBlock (0, n);
}

void EtageDemiBande::monter (const juce::dsp::AudioBlock<const float>& entree) noexcept
{
    const int n = (int) entree.getNumSamples();
    const int H = haut.demi();
    const int K = (int) haut.paires.size();

    for (size_t c = 0; c < entree.getNumChannels(); ++c)
    {
        const float* s = entree.getChannelPointer (c);
        float* x = doubles[c].data();
        float* y = sortie.getWritePointer ((int) c);

        for (int i = 0; i < n; ++i)
            x[H + i] = 2 * s[i];

        // Even outputs from the filter's even taps; odd ones from its centre tap alone, on the
        // sample (H - 1) / 2 back.
        sommesSymetriques (x, H, haut.paires.data(), K, travail.data(), n);
        const float* impair = x + H - (H - 1) / 2;

        for (int i = 0; i < n; ++i)
        {
            y[2 * i] = travail[(size_t) i];
            y[2 * i + 1] = impair[i] * haut.centre;
        }

        garder (doubles[c], H, n);
    }
}

void EtageDemiBande::descendre (juce::dsp::AudioBlock<float>& entree) noexcept
{
    const int n = (int) entree.getNumSamples();
    const int H = bas.demi();
    const int K = (int) bas.paires.size();

    for (size_t c = 0; c < entree.getNumChannels(); ++c)
    {
        const float* s = sortie.getReadPointer ((int) c);
        float* p = pairs[c].data();
        float* q = impairs[c].data();
        float* y = entree.getChannelPointer (c);

        for (int i = 0; i < n; ++i)
        {
            p[H + i] = s[2 * i];
            q[retardImpairs + i] = s[2 * i + 1];
        }

        // The even samples through the even taps, then the odd ones, delayed, through the centre.
        sommesSymetriques (p, H, bas.paires.data(), K, travail.data(), n);

        for (int i = 0; i < n; ++i)
            y[i] = travail[(size_t) i] + q[i] * bas.centre;

        garder (pairs[c], H, n);
        garder (impairs[c], retardImpairs, n);
    }
}

Surechantillonneur::Surechantillonneur (int canaux, int exposant, int tailleMax)
    : copie (canaux, tailleMax)
{
    // The framework's figures at maximum quality: the first stage, at the widest ratio, with
    // half the transition band of the others; each further stage 10 dB less stop-band rejection
    // is needed as its images sit further out.
    float ordre = 1.0f;
    int taille = tailleMax;

    for (int n = 0; n < exposant; ++n)
    {
        const float twHaut = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const float twBas = 0.12f * (n == 0 ? 0.5f : 1.0f);
        etages.push_back (std::make_unique<EtageDemiBande> (canaux, twHaut, -90.0f + 10.0f * (float) n,
                                                            twBas, -75.0f + 10.0f * (float) n, taille));
        ordre *= 2.0f;
        latenceTotale += etages.back()->latence() / ordre;
        taille *= 2;
    }

    copie.clear();
}

void Surechantillonneur::reset() noexcept
{
    for (auto& e : etages)
        e->reset();

    copie.clear();
}

juce::dsp::AudioBlock<float> Surechantillonneur::monter (const juce::dsp::AudioBlock<const float>& entree) noexcept
{
    const size_t n = entree.getNumSamples();

    if (etages.empty())
    {
        auto bloc = juce::dsp::AudioBlock<float> (copie).getSubBlock (0, n);
        bloc.getSubsetChannelBlock (0, entree.getNumChannels()).copyFrom (entree);
        return bloc;
    }

    // Each stage after the first takes every channel of the one before, as the framework's chain.
    etages[0]->monter (entree);
    auto bloc = etages[0]->sortieSur (2 * n);

    for (size_t s = 1; s < etages.size(); ++s)
    {
        etages[s]->monter (bloc);
        bloc = etages[s]->sortieSur (2 * bloc.getNumSamples());
    }

    return bloc;
}

void Surechantillonneur::descendre (juce::dsp::AudioBlock<float>& sortie) noexcept
{
    const size_t n = sortie.getNumSamples();

    if (etages.empty())
    {
        sortie.copyFrom (juce::dsp::AudioBlock<float> (copie).getSubsetChannelBlock (0, sortie.getNumChannels()).getSubBlock (0, n));
        return;
    }

    size_t taille = n << (etages.size() - 1);

    for (size_t s = etages.size() - 1; s > 0; --s)
    {
        auto bloc = etages[s - 1]->sortieSur (taille);
        etages[s]->descendre (bloc);
        taille /= 2;
    }

    etages[0]->descendre (sortie);
}

} // namespace ostral
