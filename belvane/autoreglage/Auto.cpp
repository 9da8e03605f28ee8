/*
 * Carries one run from listening to computing, then to applied or failed, with avancer as the step
 * that moves it on. The audio thread fills tamponCapture and publishes its length through compte;
 * the message thread copies that under verrou into copieTravail, which the worker reads. The
 * worker leaves its result in plain members, read only once fini is seen and the thread joined.
 * Each reshape by formerCapture raises forme, which tells a run that its audio is gone.
 */
#include "Auto.h"

#include "belvane/Gestes.h"
#include "belvane/texte/Nombres.h"

#include <cmath>

namespace belvane::autoreglage
{

namespace
{
    using belvane::texte::u8;

    constexpr float seuilSilence = 0.001f;   // -60 dBFS: quieter blocks are not listened to
    constexpr double secondesMax = 25.0;     // listening gives up after this
}

Auto::~Auto()
{
    stopTimer();

    // The worker's lambda holds `this`, and destroying a joinable std::thread would end the
    // process.
    if (travailleur.joinable())
        travailleur.join();
}

void Auto::formerCapture (double nouvelleFrequence, int canaux)
{
    const std::lock_guard<std::mutex> garde (verrou);
    const int nouvelleCapacite = (int) std::ceil (6.0 * nouvelleFrequence);

    // A repeat call with the same rate and channels changes nothing, keeping the frames already
    // captured and a run in progress.
    if (std::abs (nouvelleFrequence - frequence) > 0.5 || nouvelleCapacite != tamponCapture.getNumSamples()
        || canaux != tamponCapture.getNumChannels())
    {
        captureActive.store (false);

        if (nouvelleCapacite != tamponCapture.getNumSamples() || canaux != tamponCapture.getNumChannels())
            tamponCapture.setSize (canaux, nouvelleCapacite);

        frequence = nouvelleFrequence;
        ++forme;
        compte.store (0);
        capacitePubliee.store (nouvelleCapacite);
    }
}

void Auto::capturer (const juce::AudioBuffer<float>& bloc) noexcept
{
    if (! captureActive.load (std::memory_order_acquire))
        return;

    const int n = bloc.getNumSamples();
    const int canauxBloc = bloc.getNumChannels();
    const int position = compte.load (std::memory_order_relaxed);
    const int place = tamponCapture.getNumSamples() - position;

    if (n <= 0 || place <= 0 || canauxBloc <= 0 || bloc.hasBeenCleared())
        return;

    float pic = 0.0f;
    for (int c = 0; c < canauxBloc; ++c)
        pic = std::max (pic, bloc.getMagnitude (c, 0, n));

    // A quiet block is dropped whole, so the capture joins the louder ones end to end and compte
    // counts only their frames.
    if (pic < seuilSilence)
        return;

    // The last block is cut to fit: at 44100 Hz the capture holds 264600 frames, so 516 blocks of
    // 512 fill 264192 and the next gives 408.
    const int m = std::min (place, n);

    // A mono block fills both sides of a stereo capture; block channels beyond the capture's are
    // ignored.
    for (int c = 0; c < tamponCapture.getNumChannels(); ++c)
        juce::FloatVectorOperations::copy (tamponCapture.getWritePointer (c, position),
                                           bloc.getReadPointer (std::min (c, canauxBloc - 1)), m);

    // Published after the samples: whoever reads the count may read that many frames.
    compte.store (position + m, std::memory_order_release);

    if (position + m == tamponCapture.getNumSamples())
        captureActive.store (false, std::memory_order_release);
}

void Auto::demarrer()
{
    // The worker reads the copy a new run would overwrite.
    if (etat() == calcul)
        return;

    if (capacite() == 0 || calculer == nullptr)
    {
        echouer (u8 ("le plugin n'est pas encore prêt : relance la lecture"));
        return;
    }

    // Zeroed before captureActive goes up with release order, so a block that sees the flag rise
    // writes from frame 0.
    compte.exchange (0);
    {
        const std::lock_guard<std::mutex> garde (verrou);
        message = {};
        formeDuDepart = forme;
    }
    debut = horloge();
    ecouteFinie = false;
    etatCourant.store (ecoute);
    captureActive.store (true, std::memory_order_release);
    startTimer (100);
}

void Auto::annuler()
{
    captureActive.store (false);
    etatCourant.store (repos);
    stopTimer();
    const std::lock_guard<std::mutex> garde (verrou);
    message = u8 ("Auto arrêté.");
}

void Auto::restaurer()
{
    // The saved list is emptied after use, so a second call moves no parameter.
    poser (valeursSauvees);
    valeursSauvees.clear();
    etatCourant.store (repos);
    const std::lock_guard<std::mutex> garde (verrou);
    message = u8 ("Réglages d'avant l'Auto remis.");
}

juce::String Auto::messageAAfficher() const
{
    const std::lock_guard<std::mutex> garde (verrou);
    return message;
}

void Auto::avancer()
{
    const Etat e = etatCourant.load();

    if (e == ecoute)
        finirDEcouterSiLeMoment();
    else if (e == calcul)
        appliquerSiCalcule();
    else
        stopTimer();
}

void Auto::finirDEcouterSiLeMoment()
{
    // A run started at 10000 ms times out at 35000. The relaxed read is enough here, as
    // copierCapture loads the count again with acquire before reading samples.
    if (compte.load (std::memory_order_relaxed) < capacite() && (horloge() - debut) / 1000.0 < secondesMax
        && ! ecouteFinie)
        return;

    captureActive.exchange (false, std::memory_order_acq_rel);
    int n = 0;
    double taux = 0.0;

    if (! copierCapture (n, taux))
    {
        // Prepared anew at another rate meanwhile: what was heard is gone; listen again.
        debut = horloge();
        captureActive.store (true, std::memory_order_release);
        return;
    }

    // At least two seconds of non-silent audio are needed, 96000 frames at 48 kHz, however long
    // the listening took.
    if (n < (int) (2.0 * taux))
    {
        echouer (u8 ("je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto"));
        return;
    }

    // Set before the launch: if no thread can start, lancerCalcul ends in echec, which this store
    // would otherwise overwrite, leaving avancer to wait for a result that never comes.
    etatCourant.store (calcul);
    lancerCalcul (taux);
}

void Auto::appliquerSiCalcule()
{
    if (! fini.load (std::memory_order_acquire))
        return;

    // Setting fini is the worker's last act, so the join is brief, and it frees travailleur for
    // the next run.
    travailleur.join();
    fini.store (false);

    if (echecResultat.isNotEmpty())
    {
        echouer (echecResultat);
        return;
    }

    // What the parameters were, for restaurer, then the decision.
    valeursSauvees.clear();

    // Read before poser changes them, and converted to each parameter's own unit, the form poser
    // takes. Unknown ids are skipped.
    if (parametres != nullptr)
        for (const auto& [id, valeur] : valeursResultat)
            if (auto* p = parametres->getParameter (id))
                valeursSauvees.emplace_back (id, p->convertFrom0to1 (p->getValue()));

    poser (valeursResultat);
    {
        const std::lock_guard<std::mutex> garde (verrou);
        message = messageResultat;
    }
    etatCourant.store (applique);
    stopTimer();
}

bool Auto::copierCapture (int& n, double& taux)
{
    // prepareToPlay may reshape the capture on another thread: count, rate and samples are read
    // in one locked section, through raw pointers (the audio thread may still touch the
    // buffer's own bookkeeping).
    const std::lock_guard<std::mutex> garde (verrou);

    if (forme != formeDuDepart)
    {
        formeDuDepart = forme;
        compte.store (0);
        return false;
    }

    n = std::min (compte.load (std::memory_order_acquire), tamponCapture.getNumSamples());
    taux = frequence;
    const int canaux = tamponCapture.getNumChannels();

    if (copieTravail.getNumChannels() != canaux || copieTravail.getNumSamples() != n)
        copieTravail.setSize (canaux, n);

    for (int c = 0; c < canaux; ++c)
        copieTravail.copyFrom (c, 0, tamponCapture.getReadPointer (c), n);

    return true;
}

void Auto::lancerCalcul (double taux)
{
    // Assigning to a thread that is still joinable would call std::terminate.
    if (travailleur.joinable())
        travailleur.join();

    try
    {
        travailleur = std::thread ([this, taux]
        {
            Resultat r;

            try
            {
                // An exception leaving a thread's function would end the host process, so it
                // becomes a failure text instead.
                r = calculer (copieTravail, taux);
            }
            catch (...)
            {
                r = Resultat { {}, {}, u8 ("le calcul a échoué") };
            }

            valeursResultat = std::move (r.valeurs);
            messageResultat = std::move (r.message);
            echecResultat = std::move (r.echec);
            fini.exchange (true, std::memory_order_acq_rel);
        });
    }
    catch (...)
    {
        // No thread for the computation: the run fails instead of computing forever.
        echouer (u8 ("le calcul a échoué"));
    }
}

void Auto::echouer (const juce::String& raison)
{
    captureActive.exchange (false);
    {
        // The message is stored before the state, so whoever sees echec finds its reason already
        // there.
        const std::lock_guard<std::mutex> garde (verrou);
        message = "Auto : " + raison + ".";
    }
    etatCourant.store (echec);
    stopTimer();
}

void Auto::poser (const std::vector<std::pair<juce::String, float>>& valeurs)
{
    if (parametres == nullptr)
        return;

    for (const auto& [id, valeur] : valeurs)
        poserGeste (*parametres, id, valeur);
}

} // namespace belvane::autoreglage
