/*
 * Runs one master through several codecs side by side and returns what each decode measures. Both
 * mesurerCodecs hand chacun a function that plays the whole master through an EssaiCodec of its
 * own, one reading a file and the other a buffer, so no stage is shared between codecs. pireCodec
 * then picks the highest peak among the results.
 */
#include "MesureDesCodecs.h"

#include "Fichier.h"
#include "LectureAnticipee.h"
#include "Parallele.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <numeric>
#include <optional>

namespace rendu
{

namespace
{
    // Each codec on a thread of its own, `travaux` at a time, through `essayer`; the first
    // failure, as the one codec would have said it.
    std::vector<MesureCodec> chacun (const std::vector<Codec>& codecs, int travaux,
                                     const std::function<MesureCodec (const Codec&)>& essayer)
    {
        // Sized before the threads start: each job writes its own slot, so no lock is needed.
        std::vector<MesureCodec> mesures (codecs.size());
        std::vector<std::exception_ptr> erreurs (codecs.size());

        // AAC first: this encoder takes several times the others' time, and with fewer threads
        // than codecs the slowest must not start last.
        std::vector<size_t> ordre (codecs.size());
        std::iota (ordre.begin(), ordre.end(), size_t { 0 });
        std::stable_partition (ordre.begin(), ordre.end(), [&] (size_t i) { return codecs[i].famille == Codec::Famille::aac; });

        enParallele ((int) codecs.size(), travaux, [&] (int n)
        {
            // n is the rank in the running order, i the codec's place in the list. For mp3, aac,
            // opus the order is 1, 0, 2: job 0 fills slot 1, and the results keep the caller's
            // order.
            const auto i = ordre[(size_t) n];
            try
            {
                mesures[i] = essayer (codecs[i]);
            }
            catch (...)
            {
                erreurs[i] = std::current_exception();
            }
        });

        // Searched in the codecs' order, not in the order the failures happened; a single failure
        // discards all the measures.
        for (const auto& e : erreurs)
            if (e)
                std::rethrow_exception (e);
        return mesures;
    }
}

std::vector<MesureCodec> mesurerCodecs (const juce::File& fichier, const std::vector<Codec>& codecs, int travaux)
{
    return chacun (codecs, travaux, [&] (const Codec& codec)
    {
        // Opened inside the job, so that each codec has its own reading position.
        const auto f = ouvrir (fichier);
        EssaiCodec essai (codec, f->lecture->bits(), f->lecture->flottant());
        essai.preparer (f->source.forme());
        parcourir (f->source, [&] (const juce::AudioBuffer<float>& piece, int n) { essai.recevoir (piece, 0, n); });
        essai.finir();
        return essai.mesure();
    });
}

std::vector<MesureCodec> mesurerCodecs (const juce::AudioBuffer<float>& audio, double frequence, int bits, bool flottant,
                                        const std::vector<Codec>& codecs, int travaux)
{
    return chacun (codecs, travaux, [&] (const Codec& codec)
    {
        EssaiCodec essai (codec, bits, flottant);
        essai.preparer ({ frequence, audio.getNumChannels(), audio.getNumSamples() });
        // 10000 samples go in as 4096, 4096 and 1808.
        for (int debut = 0; debut < audio.getNumSamples(); debut += 4096)
            essai.recevoir (audio, debut, std::min (4096, audio.getNumSamples() - debut));
        essai.finir();
        return essai.mesure();
    });
}

// The result points into `mesures`, which must outlive it. On equal peaks the earlier codec stays.
// Under a ceiling of -1.0, peaks of -0.6 and -1.4 give the first codec and an excess of 0.4.
PireCodec pireCodec (const std::vector<MesureCodec>& mesures, double plafond)
{
    PireCodec pire;
    for (const auto& m : mesures)
        if (pire.mesure == nullptr || m.crete > pire.mesure->crete)
            pire = { &m, m.crete - plafond };
    return pire;
}

} // namespace rendu
