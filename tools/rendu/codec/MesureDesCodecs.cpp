#include "MesureDesCodecs.h"

#include "Fichier.h"
#include "LectureAnticipee.h"
#include "Parallele.h"

#include <exception>
#include <optional>

namespace rendu
{

std::vector<MesureCodec> mesurerCodecs (const juce::File& fichier, const std::vector<Codec>& codecs, int travaux)
{
    std::vector<MesureCodec> mesures (codecs.size());
    std::vector<std::exception_ptr> erreurs (codecs.size());

    enParallele ((int) codecs.size(), travaux, [&] (int i)
    {
        try
        {
            const auto f = ouvrir (fichier);
            EssaiCodec essai (codecs[(size_t) i], f->lecture->bits(), f->lecture->flottant());
            essai.preparer (f->source.forme());
            parcourir (f->source, [&] (const juce::AudioBuffer<float>& piece, int n) { essai.recevoir (piece, 0, n); });
            essai.finir();
            mesures[(size_t) i] = essai.mesure();
        }
        catch (...)
        {
            erreurs[(size_t) i] = std::current_exception();
        }
    });

    // The first failure, as the one codec would have said it.
    for (const auto& e : erreurs)
        if (e)
            std::rethrow_exception (e);
    return mesures;
}

PireCodec pireCodec (const std::vector<MesureCodec>& mesures, double plafond)
{
    PireCodec pire;
    for (const auto& m : mesures)
        if (pire.mesure == nullptr || m.crete > pire.mesure->crete)
            pire = { &m, m.crete - plafond };
    return pire;
}

} // namespace rendu
