#pragma once

#include "Etage.h"
#include "Rapport.h"

#include "ostral/Reglages.h"

#include <memory>

class OstralProcessor;

namespace rendu
{

// The plug-in's processor as the offline tools run it: no companion link, the stream's channel
// layout, the given settings (or the defaults), prepared for host blocks of `tailleBloc`.
std::unique_ptr<OstralProcessor> processeurHorsLigne (double frequence, int canaux, int tailleBloc,
                                                      const ostral::Reglages& reglages = {});

// The plug-in's processor as a stage: in host blocks of `tailleBloc` samples, an optional plain
// lowering before it (0 dB or less: the Input knob stops at 0 dB, a mix louder than its target
// needs less), and the latency taken out: output sample k lines up with input sample k and the
// stream keeps its length (at the end, the latency's worth of silence brings the last samples
// out). The meters are read after every block, as the editor reads them, so that nothing is
// missed between blocks.
class Traitement final : public Etage
{
public:
    Traitement (const ostral::Reglages& reglages, int tailleBloc, double abaissementDb = 0.0);
    ~Traitement() override;

    Forme preparer (const Forme& forme) override;
    void recevoir (const juce::AudioBuffer<float>& bloc, int premier, int n) override;
    void finir() override;

    // Once prepared: the latency taken out, samples.
    int latence() const noexcept { return latenceCompensee; }

    // Once finished: what the processor did.
    struct Compteurs
    {
        float clipMax = 0.0f;       // largest clipper reduction, dB
        float limitMax = 0.0f;      // largest limiter reduction, dB
        double picEntree = 0.0;     // largest oversampled peak into the clipper, after the gains, dB
        double ecrasement = 0.0;    // dB removed at most, as Auto counts it
        int depassements = 0;       // ceiling overshoot events
        int picsFantomes = 0;       // of those, between samples only
        std::vector<Reduction> reductions;   // block by block, in the output's time
    };
    const Compteurs& compteurs() const noexcept { return releves; }

private:
    ostral::Reglages reglages;
    int tailleBloc;
    float abaissement;
    std::unique_ptr<OstralProcessor> processeur;
    juce::AudioBuffer<float> bloc;   // the host block being filled
    int dansBloc = 0;
    int aSauter = 0;                 // output samples still to drop: the latency
    int latenceCompensee = 0;
    int64_t emis = 0;                // output samples passed on
    double frequence = 48000.0;
    Compteurs releves;
    float pic = 0.0f;
    float clipPrecedent = 0.0f, limitPrecedent = 0.0f;   // the last block's, weighed with this one's

    void traiterBloc();
};

} // namespace rendu
