/*
 * Two buffers take turns: the reader copies from pieces[courante] while a worker fills the other,
 * and lire swaps them when the piece in hand runs out. At most one worker runs at a time, and
 * every piece is waited for before the next is launched.
 */
#include "LectureAnticipee.h"

namespace rendu
{

LectureAnticipee::LectureAnticipee (const Source& s)
    : source (s)
{
    for (auto& p : pieces)
        p.setSize (s.canaux, taillePiece);
}

LectureAnticipee::~LectureAnticipee()
{
    // The worker uses source and pieces through this, so they must outlive it.
    attendre();
}

void LectureAnticipee::attendre()
{
    if (suivante.valid())
        suivante.wait();
}

void LectureAnticipee::lancer (int64_t debut)
{
    // With 100000 samples, a start at 65536 reads 34464; a start at 100000 reads none, and nothing
    // is launched.
    const int n = (int) std::clamp<int64_t> (source.echantillons - debut, 0, taillePiece);
    debutSuivante = debut;

    if (n == 0)
    {
        debutSuivante = -1;
        return;
    }

    auto& piece = pieces[courante ^ 1];
    suivante = std::async (std::launch::async, [this, &piece, debut, n] { return source.lire (piece, debut, n); });
}

int LectureAnticipee::lire (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
{
    int faits = 0;

    while (faits < n)
    {
        const int64_t ici = debut + faits;

        if (ici >= debutCourante && ici < debutCourante + dansCourante)
        {
            // A block may straddle two pieces: 1024 samples from 65000, with a first piece of
            // 65536, take 536 here and 488 from the next.
            const int k = (int) std::min<int64_t> (n - faits, debutCourante + dansCourante - ici);
            for (int c = 0; c < std::min (bloc.getNumChannels(), pieces[courante].getNumChannels()); ++c)
                bloc.copyFrom (c, faits, pieces[courante], c, (int) (ici - debutCourante), k);
            faits += k;
            continue;
        }

        // Not in hand: the piece in progress if it starts here, else a new start.
        if (debutSuivante != ici)
        {
            // The piece in progress is of no use, but its worker is still writing to the buffer
            // that lancer is about to reuse.
            attendre();
            suivante = {};
            lancer (ici);
            if (debutSuivante < 0)
                break;
        }

        // Blocks until the worker is done, so the swap below never exposes a half-written piece.
        const int lus = suivante.get();
        courante ^= 1;
        debutCourante = ici;
        dansCourante = lus;
        debutSuivante = -1;

        if (lus < (int) std::min<int64_t> (taillePiece, source.echantillons - ici))
        {
            // The source ended early: what it gave, and nothing after.
            const int k = std::min (n - faits, lus);
            for (int c = 0; c < std::min (bloc.getNumChannels(), pieces[courante].getNumChannels()); ++c)
                bloc.copyFrom (c, faits, pieces[courante], c, 0, k);
            return faits + k;
        }

        // Launched after the swap, so the worker overwrites the piece just used up, while the loop
        // goes back to copy from the new one.
        lancer (ici + lus);
    }

    return faits;
}

Source anticiper (const Source& source)
{
    // Shared because a std::function must be copyable: copies of the returned source all use this
    // one reader, and so must not be read at once.
    auto lecture = std::make_shared<LectureAnticipee> (source);
    auto s = source;
    s.lire = [lecture] (juce::AudioBuffer<float>& bloc, int64_t debut, int n) { return lecture->lire (bloc, debut, n); };
    return s;
}

int64_t parcourir (const Source& audio, const std::function<void (const juce::AudioBuffer<float>& piece, int n)>& traiter)
{
    LectureAnticipee lecture (audio);
    juce::AudioBuffer<float> piece (audio.canaux, LectureAnticipee::taillePiece);
    int64_t lus = 0;

    while (lus < audio.echantillons)
    {
        const int voulus = (int) std::min<int64_t> (LectureAnticipee::taillePiece, audio.echantillons - lus);
        const int n = lecture.lire (piece, lus, voulus);
        if (n > 0)
            traiter (piece, n);
        lus += n;

        if (n < voulus)
            break;
    }

    return lus;
}

} // namespace rendu
