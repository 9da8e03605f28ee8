#pragma once

#include "Etiquettes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace ecriture
{

// Why an output cannot be written, as a sentence for the user.
struct ErreurEcriture
{
    juce::String message;
};

// The containers an output may be written in, chosen by its name's extension.
enum class Conteneur { wav, flac, aiff };

// An audio file (WAV, FLAC or AIFF) written piece by piece without ever leaving a damaged one: into a hidden file
// beside the destination, renamed over it only once whole. Every write is checked, and the data
// is on the disk before the rename: a disk that fills up, even in the last page, leaves the old
// destination as it was and says why. An existing destination must be a regular file, or a
// character device such as /dev/null, which is written to as a stream and never replaced;
// anything else (a folder, a pipe, a socket) is refused before anything is written. The hidden
// file is removed on failure, on the signals a process can catch, and, if its process died
// anyway, by the next write to the same destination. Each writer on one thread; several may
// write at once on different threads.
class EcritureAudio
{
public:
    // `bits`: 32 is floating point (WAV only), 16 and 24 integers (FLAC and AIFF: integers
    // only). The tags go where each container keeps them: WAV's «bext» before the audio and its
    // LIST/INFO after it, FLAC's Vorbis comments before it, AIFF's text chunks after it (an
    // output to a device gets them only where they come first). Throws ErreurEcriture.
    EcritureAudio (const juce::File& destination, double frequence, int canaux, int bits,
                   Conteneur conteneur = Conteneur::wav, const Etiquettes& etiquettes = {});
    ~EcritureAudio();

    // Samples premier … premier + n − 1 of each channel of `bloc`. Throws ErreurEcriture.
    void ecrire (const juce::AudioBuffer<float>& bloc, int premier, int n);

    // n integer samples of each channel, already at the file's depth and placed in the top bits
    // of an int (a 16-bit sample k as k << 16): written as they are. Throws ErreurEcriture.
    void ecrireEntiers (const int* const* canaux, int n);

    // The container a destination's extension asks for («.wav», «.flac», «.aif», «.aiff», in any
    // case; none: WAV), or nothing for an extension no writer here knows.
    static std::optional<Conteneur> conteneurPour (const juce::File& destination);
    static const char* nom (Conteneur conteneur);

    // The extension an output in that container gets: «.wav», «.flac», «.aif».
    static const char* extension (Conteneur conteneur);

    // Completes the file and puts it in place. Throws ErreurEcriture.
    void terminer();

    // The same in two steps, for outputs written on trial: `achever` completes the hidden file
    // and releases its descriptor, `placer` then puts it in place. Until it is placed, the
    // destructor removes it. Throw ErreurEcriture.
    void achever();
    void placer();

    // Once completed and until placed: the hidden file that holds it, for a caller to read back.
    const juce::File& fichierCache() const noexcept { return temporaire; }

    // Whether `destination` is a device (written to as a stream, never replaced): an output on
    // trial cannot go there.
    static bool versPeripherique (const juce::File& destination);

    // The hidden files of dead writers to `destination`, removed; how many. Only names this
    // writer makes are candidates, compared letter for letter: «.NAME.partiel-PID-HASARD».
    static int balayer (const juce::File& destination);

    // The hidden file's name for `destination` and this process: within the 255 bytes a name may
    // have, the destination's name shortened and marked with its hash when it is too long.
    static juce::String nomCache (const juce::File& destination);

private:
    juce::File destination, temporaire;   // temporaire: none when writing to a device
    int descripteur = -1;                 // the open file, owned here; the writer's stream borrows it
    int erreurSysteme = 0;                // the first errno a write met; 0 while all went well
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    int place = -1;                       // in the signal handler's list of hidden files
    Conteneur conteneur;
    juce::MemoryBlock apres;              // the tags' chunks that follow the audio (WAV, AIFF)

    void abandonner();
    void ajouterApres();
    void corrigerSsnd();
    // `quoi`: the message, with %1 for the file's path.
    [[noreturn]] void echouer (const juce::String& quoi);
};

// A whole file put in place of `destination` the way every output is: renamed over it in one
// step, the rename on the disk. Throws ErreurEcriture.
void placerFichier (const juce::File& fichier, const juce::File& destination);

// A small file (a table, a picture) written whole the same way: into a hidden file beside
// `destination`, every write checked, on the disk, then renamed over it; to a character device
// as a stream; a folder or a pipe is refused. Throws ErreurEcriture.
void ecrireFichier (const juce::File& destination, const void* octets, size_t taille);

} // namespace ecriture
