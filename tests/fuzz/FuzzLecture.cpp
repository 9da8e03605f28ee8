// libFuzzer target: bytes as an audio file, through the renderer's readers, header first, then
// every sample the file holds, then a jump back as the offline Auto makes.
#include "LectureAudio.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* donnees, size_t taille)
{
    try
    {
        auto lecture = rendu::LectureAudio::ouvrir (std::make_unique<juce::MemoryInputStream> (donnees, taille, false));

        if (lecture->canaux() < 1 || lecture->canaux() > 2)
            return 0;

        juce::AudioBuffer<float> bloc (lecture->canaux(), 1000);
        int64_t position = 0;

        // Bounded: a header may claim any length, but no more than the bytes can hold is read.
        for (int lus = 1; lus > 0 && position < (int64_t) taille * 8 + 1000; position += lus)
            lus = lecture->lire (bloc, 0, position, bloc.getNumSamples());

        lecture->lire (bloc, 0, position / 2, bloc.getNumSamples());
    }
    catch (const rendu::Illisible&)
    {
    }

    return 0;
}
