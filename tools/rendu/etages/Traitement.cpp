/*
 * Runs the plug-in's processor over a stream in fixed host blocks and passes the result on with
 * the latency removed. recevoir gathers pieces of any size into one block and calls traiterBloc
 * whenever it is full. preparer must come first, since it creates the processor; finir comes last,
 * flushing what is held and completing the readings.
 */
#include "Traitement.h"

#include "PluginProcessor.h"
#include "belvane/autoreglage/Ecrasement.h"

namespace rendu
{

using belvane::autoreglage::ecrasementDuBloc;

// Layout, settings and the non-realtime flag are in place before prepareToPlay, so that the
// processor prepares for the stream it will get.
std::unique_ptr<OstralProcessor> processeurHorsLigne (double frequence, int canaux, int tailleBloc,
                                                      const ostral::Reglages& reglages)
{
    auto processeur = std::make_unique<OstralProcessor> (OstralProcessor::Liaison::aucune);
    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processeur->setChannelLayoutOfBus (true, 0, disposition);
    processeur->setChannelLayoutOfBus (false, 0, disposition);
    processeur->poserReglages (reglages);
    processeur->setNonRealtime (true);
    processeur->setRateAndBufferSizeDetails (frequence, tailleBloc);
    processeur->prepareToPlay (frequence, tailleBloc);
    return processeur;
}

Traitement::Traitement (const ostral::Reglages& r, int taille, double abaissementDb)
    : reglages (r), tailleBloc (taille),
      abaissement (juce::Decibels::decibelsToGain ((float) std::min (abaissementDb, 0.0), -1000.0f))
{
}

Traitement::~Traitement() = default;

Forme Traitement::preparer (const Forme& forme)
{
    processeur = processeurHorsLigne (forme.frequence, forme.canaux, tailleBloc, reglages);
    latenceCompensee = processeur->getLatencySamples();
    aSauter = latenceCompensee;
    bloc.setSize (forme.canaux, tailleBloc);
    dansBloc = 0;
    emis = 0;
    frequence = forme.frequence;
    releves.reductions.clear();
    releves.reductions.reserve ((size_t) (std::max<int64_t> (forme.longueur, 0) / tailleBloc + 2));
    return forme;
}

void Traitement::recevoir (const juce::AudioBuffer<float>& entree, int premier, int n)
{
    while (n > 0)
    {
        const int k = std::min (n, tailleBloc - dansBloc);
        // A piece with fewer channels than the block repeats its last one.
        for (int c = 0; c < bloc.getNumChannels(); ++c)
            bloc.copyFrom (c, dansBloc, entree, std::min (c, entree.getNumChannels() - 1), premier, k);

        dansBloc += k;
        premier += k;
        n -= k;

        if (dansBloc == tailleBloc)
            traiterBloc();
    }
}

void Traitement::traiterBloc()
{
    // A block is short only at the end of the stream; the buffer then shrinks to the samples held,
    // so that no stale ones are processed.
    bloc.setSize (bloc.getNumChannels(), dansBloc, true, false, true);

    if (abaissement != 1.0f)
        bloc.applyGain (abaissement);

    juce::MidiBuffer midi;
    processeur->processBlock (bloc, midi);

    auto& m = processeur->moteur();
    // The exchange resets each meter, so that the next block's reading starts from zero.
    const float clip = m.clipDb.exchange (0.0f), limit = m.limitDb.exchange (0.0f);
    releves.clipMax = std::max (releves.clipMax, clip);
    releves.limitMax = std::max (releves.limitMax, limit);
    // Weighs the previous block against this one's limiter reading; finir does the same for the
    // last block, with 0.
    releves.ecrasement = std::max (releves.ecrasement, ecrasementDuBloc (clipPrecedent, limitPrecedent, limit));
    clipPrecedent = clip;
    limitPrecedent = limit;
    pic = std::max (pic, m.picEntree.exchange (0.0f));

    // With a latency of 700 and blocks of 512, the first block is dropped whole; the second loses
    // 188 samples and passes 324.
    const int saute = std::min (aSauter, dansBloc);
    aSauter -= saute;
    passer (bloc, saute, dansBloc - saute);

    if (dansBloc > saute)
    {
        emis += dansBloc - saute;
        releves.reductions.push_back ({ (double) emis / frequence, clip, limit });
    }

    bloc.setSize (bloc.getNumChannels(), tailleBloc, true, false, true);
    dansBloc = 0;
}

void Traitement::finir()
{
    // The latency's silence, in the same host blocks, so that the input's last samples come out.
    for (int zeros = latenceCompensee; zeros > 0;)
    {
        // Zeros first top up a partly filled block: after 1000 samples with that latency and block
        // size, 24 complete the second block, 512 make the third and 164 remain for the short one.
        const int k = std::min (zeros, tailleBloc - dansBloc);
        bloc.clear (dansBloc, k);
        dansBloc += k;
        zeros -= k;

        if (dansBloc == tailleBloc)
            traiterBloc();
    }

    if (dansBloc > 0)
        traiterBloc();

    auto& m = processeur->moteur();
    releves.ecrasement = std::max (releves.ecrasement, ecrasementDuBloc (clipPrecedent, limitPrecedent, 0.0f));
    releves.picEntree = juce::Decibels::gainToDecibels ((double) pic, -240.0);
    releves.depassements = m.depassements.load();
    releves.picsFantomes = m.picsFantomes.load();
    finirLaSuite();
}

} // namespace rendu
