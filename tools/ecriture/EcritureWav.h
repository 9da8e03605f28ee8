#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ecriture
{

// Why an output cannot be written, as a sentence for the user.
struct ErreurEcriture
{
    juce::String message;
};

// A WAV file written piece by piece without ever leaving a damaged one: into a hidden file
// beside the destination, renamed over it only once whole. An existing destination must be a
// regular file, or a character device such as /dev/null, which is written to as a stream and
// never replaced; anything else (a folder, a pipe, a socket) is refused before anything is
// written. The hidden file is removed on failure, on the signals a process can catch, and, if
// its process died anyway, by the next write to the same destination. Each writer on one
// thread; several may write at once on different threads.
class EcritureWav
{
public:
    // Throws ErreurEcriture.
    EcritureWav (const juce::File& destination, double frequence, int canaux, int bits);
    ~EcritureWav();

    // Samples premier … premier + n − 1 of each channel of `bloc`. Throws ErreurEcriture.
    void ecrire (const juce::AudioBuffer<float>& bloc, int premier, int n);

    // Completes the file and puts it in place. Throws ErreurEcriture.
    void terminer();

    // The hidden files of dead writers to `destination`, removed; how many.
    static int balayer (const juce::File& destination);

private:
    juce::File destination, temporaire;   // temporaire: none when writing to a device
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    int place = -1;                       // in the signal handler's list of hidden files

    void abandonner();
};

} // namespace ecriture
