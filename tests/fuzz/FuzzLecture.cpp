// libFuzzer target: bytes as an audio file, through the renderer's readers, header first, then
// every sample the file holds, then a jump back as the offline Auto makes. What is read is also
// measured as the loudness report measures it: every figure is a number or nothing.
#include "Reconnaissance.h"

#include "belvane/Releve.h"

#include <cmath>

namespace
{
    void exigerNombre (std::optional<double> v)
    {
        if (v.has_value() && ! std::isfinite (*v))
            __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* donnees, size_t taille)
{
    try
    {
        auto lecture = rendu::ouvrirLecture (std::make_unique<juce::MemoryInputStream> (donnees, taille, false));

        if (lecture->canaux() < 1 || lecture->canaux() > 2)
            return 0;

        juce::AudioBuffer<float> bloc (lecture->canaux(), 1000);
        int64_t position = 0;
        const bool mesurable = lecture->frequence() >= 8000.0 && lecture->frequence() <= 192000.0;
        belvane::Releve releve;
        if (mesurable)
            releve.preparer (lecture->frequence(), lecture->canaux());

        // Bounded: a header may claim any length, but no more than the bytes can hold is read.
        for (int lus = 1; lus > 0 && position < (int64_t) taille * 8 + 1000; position += lus)
        {
            lus = lecture->lire (bloc, 0, position, bloc.getNumSamples());
            if (mesurable && lus > 0)
                releve.ajouter (bloc.getReadPointer (0), lecture->canaux() > 1 ? bloc.getReadPointer (1) : nullptr, lus);
        }

        if (mesurable)
        {
            const auto max = [] (const std::optional<belvane::Releve::Maximum>& m)
            { return m ? std::optional<double> (m->lufs) : std::nullopt; };
            exigerNombre (max (releve.momentaneeMax()));
            exigerNombre (max (releve.courtTermeMax()));
            exigerNombre (belvane::Releve::porteRelative (releve.analyseur().blocs()));
            if (const auto p = belvane::Releve::plage (releve.courtsTermes()))
                exigerNombre (p->lu);
        }

        lecture->lire (bloc, 0, position / 2, bloc.getNumSamples());
    }
    catch (const rendu::Illisible&)
    {
    }

    return 0;
}
