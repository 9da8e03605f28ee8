#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Runs a program of the project as a user would, and reads what it wrote.
struct Execution
{
    int code = -1;
    juce::String sortie;   // standard output and error, merged
};

inline Execution executer (const juce::StringArray& commande)
{
    juce::ChildProcess processus;
    Execution e;

    // Through a shell, which turns a death by signal into a code of 128 + signal: the framework
    // reads such a death as a 0.
    juce::StringArray parShell { "sh", "-c", "\"$@\"; exit $?", "sh" };
    parShell.addArray (commande);

    if (! processus.start (parShell))
        return e;

    e.sortie = processus.readAllProcessOutput();
    processus.waitForProcessToFinish (120000);
    e.code = (int) processus.getExitCode();
    return e;
}

inline juce::AudioBuffer<float> lireWav (const juce::File& f, double* frequence = nullptr, int* bits = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (f));

    if (lecteur == nullptr)
        return {};

    juce::AudioBuffer<float> b ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);
    lecteur->read (&b, 0, b.getNumSamples(), 0, true, true);

    if (frequence != nullptr)
        *frequence = lecteur->sampleRate;
    if (bits != nullptr)
        *bits = (int) lecteur->bitsPerSample;
    return b;
}

inline void ecrireWav (const juce::File& f, const juce::AudioBuffer<float>& b, double frequence, int bits = 32)
{
    f.deleteFile();
    auto flux = std::make_unique<juce::FileOutputStream> (f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain (wav.createWriterFor (flux.get(), frequence,
                                                                            (unsigned) b.getNumChannels(), bits, {}, 0));
    flux.release();
    ecrivain->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

// A folder of its own for each test, removed at the end.
struct DossierTemporaire
{
    juce::File dossier = juce::File::createTempFile ("ostral-essai");

    DossierTemporaire() { dossier.createDirectory(); }
    ~DossierTemporaire() { dossier.deleteRecursively(); }

    juce::File operator[] (const char* nom) const { return dossier.getChildFile (nom); }
};
