#pragma once

#include "Source.h"

#include <future>
#include <memory>

namespace rendu
{

// A source read ahead: while a render takes its small blocks from one piece, the next piece is
// read (decoded, converted) on another thread, so that reading costs no time of the render's own
// thread. A read elsewhere than where the last ended waits for the piece in progress and starts
// again there. Gives the same samples as the source; one reader at a time.
//
// [the reader's thread; the source's own `lire` runs on a worker, one call at a time]
class LectureAnticipee
{
public:
    static constexpr int taillePiece = 65536;

    explicit LectureAnticipee (const Source& source);
    ~LectureAnticipee();

    int lire (juce::AudioBuffer<float>& bloc, int64_t debut, int n);

private:
    Source source;
    juce::AudioBuffer<float> pieces[2];
    int courante = 0;
    int64_t debutCourante = 0;
    int dansCourante = 0;               // samples the current piece holds
    int64_t debutSuivante = -1;         // where the piece in progress starts; −1: none
    std::future<int> suivante;

    void lancer (int64_t debut);
    void attendre();
};

// The source read ahead, as a source.
Source anticiper (const Source& source);

// Reads the whole source read ahead, in pieces of taillePiece samples, each handed to `traiter`
// (channels 0 … canaux − 1, n samples) while the next is read; stops where the source ends and
// says how many samples there were.
int64_t parcourir (const Source& audio, const std::function<void (const juce::AudioBuffer<float>& piece, int n)>& traiter);

} // namespace rendu
