#include "RenduCible.h"

#include "Extraits.h"
#include "LectureAnticipee.h"

#include "belvane/Analyseur.h"
#include "belvane/autoreglage/Ecrasement.h"
#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"
#include "ostral/Parametres.h"

#include <cmath>
#include <map>
#include <optional>

namespace rendu
{

namespace
{
    constexpr double moinsInfini = -std::numeric_limits<double>::infinity();

    RechercheCible recherche (double cible)
    {
        RechercheCible r;
        r.cible = cible;
        r.gainMax = ostral::parametres::entree.maximum;
        r.pas = ostral::parametres::entree.pas;
        return r;
    }

    // What a trial removed, as Auto counts it.
    double ecrasement (const Rapport& r, const ostral::Reglages& reglages)
    {
        return belvane::autoreglage::ecrasement (r.picEntree, (double) reglages.plafond, r.ecrasement);
    }

    double sonie (const belvane::autoreglage::Mesure& m)
    {
        return m.valide && std::isfinite (m.integree) ? m.integree : moinsInfini;
    }

    // The first guess: the gain that would bring the input itself to the target.
    double premierGain (const belvane::autoreglage::Mesure& entree, double cible)
    {
        return std::round ((cible - entree.integree) * 100.0) / 100.0;
    }

    // Where the whole renders start: the gain the excerpts read at the target, and their slope
    // there, LU per dB.
    struct Depart
    {
        double gain;
        double pente = 1.0;
        double crete = moinsInfini;   // the excerpts' true peak out, dBTP, by the report's meter
    };

    // Excerpts of one input, at its rate.
    struct ExtraitsEntree
    {
        const juce::AudioBuffer<float>* audio;
        double frequence;
    };

    // The 400 ms blocks of some audio (all excerpts' together, as an album's are gated), each
    // made by `faire` from one excerpt into `ajouter`.
    std::vector<double> blocs (const std::vector<ExtraitsEntree>& extraits,
                               const std::function<void (const ExtraitsEntree&, const Ecriture&)>& faire)
    {
        std::vector<double> tous;

        for (const auto& x : extraits)
        {
            belvane::Analyseur analyseur;
            analyseur.preparer (x.frequence, x.audio->getNumChannels());
            faire (x, [&analyseur] (const juce::AudioBuffer<float>& bloc, int premier, int n)
            {
                analyseur.ajouter (bloc.getReadPointer (0) + premier, bloc.getNumChannels() > 1 ? bloc.getReadPointer (1) + premier : nullptr, n);
            });
            tous.insert (tous.end(), analyseur.blocs().begin(), analyseur.blocs().end());
        }

        return tous;
    }

    double sonieDesBlocs (const std::vector<double>& b)
    {
        return b.empty() ? moinsInfini : belvane::Analyseur::gating (b, -10.0);
    }

    double db (double puissance) { return 10.0 * std::log10 (puissance); }

    // The whole input's 400 ms blocks (mean squares) as the processor would leave them: each
    // moved by what it did to the excerpts' blocks of about the same level (1 dB apart), the
    // loudest and the quietest standing for what lies beyond them. The processor does to a block
    // what its level calls for, so the excerpts need not hold verses and choruses in the song's
    // proportions.
    std::vector<double> predire (const std::vector<double>& entiers, const std::vector<double>& avant,
                                 const std::vector<double>& apres)
    {
        std::map<int, std::pair<double, int>> parNiveau;   // level in (dB) → sum of the changes, count
        for (size_t i = 0; i < std::min (avant.size(), apres.size()); ++i)
            if (avant[i] > 1.0e-10 && apres[i] > 0.0)
            {
                auto& n = parNiveau[(int) std::floor (db (avant[i]))];
                n.first += db (apres[i]) - db (avant[i]);
                ++n.second;
            }

        if (parNiveau.empty())
            return {};

        std::vector<std::pair<double, double>> courbe;   // level in, change, dB
        for (const auto& [niveau, n] : parNiveau)
            courbe.push_back ({ niveau + 0.5, n.first / n.second });

        std::vector<double> predits;
        predits.reserve (entiers.size());

        for (const double p : entiers)
        {
            if (p <= 1.0e-10)
            {
                predits.push_back (0.0);
                continue;
            }

            const double x = db (p);
            const auto suivant = std::lower_bound (courbe.begin(), courbe.end(), std::pair { x, -HUGE_VAL });
            double y;

            if (suivant == courbe.begin())
                y = courbe.front().second;
            else if (suivant == courbe.end())
                y = courbe.back().second;
            else
            {
                const auto& [x0, y0] = *(suivant - 1);
                const auto& [x1, y1] = *suivant;
                y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
            }

            predits.push_back (p * std::pow (10.0, y / 10.0));
        }

        return predits;
    }

    // The search on the excerpts: each trial predicts the whole output's loudness from what the
    // processor did to the excerpts (`predire`); the slope there. Without excerpts, the gain that
    // would bring the input itself to the target, at a slope of 1.
    Depart chercherSurExtraits (const std::vector<ExtraitsEntree>& extraits, const ostral::Reglages& reglages,
                                const std::vector<double>& blocsEntree, const belvane::autoreglage::Mesure& entree, double cible)
    {
        Depart d { premierGain (entree, cible) };
        const auto tels = [] (const ExtraitsEntree& x, const Ecriture& ecrire) { ecrire (*x.audio, 0, x.audio->getNumSamples()); };
        const auto avant = blocs (extraits, tels);

        if (extraits.empty() || avant.empty())
            return d;

        auto r = recherche (cible);
        r.tolerance = 0.05;
        std::vector<Essai> essais;
        std::map<double, double> cretes;
        r.essayer = [&] (double gain)
        {
            double ecrase = 0.0, crete = moinsInfini;
            const auto rendus = blocs (extraits, [&] (const ExtraitsEntree& x, const Ecriture& ecrire)
            {
                const auto rapport = rendre (depuisTampon (*x.audio, x.frequence), reglagesPourGain (reglages, gain), ecrire, {},
                                             1024, abaissementPourGain (gain));
                ecrase = std::max (ecrase, ecrasement (rapport, reglages));
                crete = std::max (crete, rapport.creteSortie);
            });
            essais.push_back ({ gain, sonieDesBlocs (predire (blocsEntree, avant, rendus)), ecrase });
            cretes[gain] = crete;
            return essais.back();
        };
        d.gain = r.chercher (d.gain).retenu.gain;
        d.crete = cretes[d.gain];

        // The slope between the two trials nearest the gain found.
        std::sort (essais.begin(), essais.end(), [&d] (const Essai& a, const Essai& b)
                   { return std::abs (a.gain - d.gain) < std::abs (b.gain - d.gain); });
        if (essais.size() >= 2 && std::isfinite (essais[0].sonie) && std::isfinite (essais[1].sonie)
            && std::abs (essais[0].gain - essais[1].gain) > 0.01)
            d.pente = std::clamp ((essais[0].sonie - essais[1].sonie) / (essais[0].gain - essais[1].gain), 0.1, 1.0);
        return d;
    }

    // The report's meter, which the verdict and `--mesure` read, interpolates between samples
    // otherwise than the engine's estimate, and may find a few hundredths of a dB more on bright
    // material: when the output read over the ceiling, the settings whose ceiling is lower by
    // enough whole steps of the parameter (its values go by tenths of a dB).
    std::optional<ostral::Reglages> sousLaLimite (ostral::Reglages reglages, double crete)
    {
        const auto& p = ostral::parametres::plafond;
        const double exces = crete - (double) reglages.plafond;

        if (! (exces > 0.0) || reglages.plafond <= p.minimum)
            return std::nullopt;

        reglages.plafond = std::max (p.minimum, reglages.plafond - p.pas * std::ceil ((float) exces / p.pas));
        return reglages;
    }

    // One input weighed (its blocks and integrated loudness) and its excerpts taken, in one
    // reading.
    struct EntreePesee
    {
        belvane::autoreglage::Mesure sonie;
        std::vector<double> blocs;
        Extraits extraits;
    };

    EntreePesee peser (const Source& entree)
    {
        const int canaux = entree.canaux;
        EntreePesee p;
        p.extraits.preparer (entree.frequence, canaux, entree.echantillons);
        belvane::Analyseur analyseur;
        analyseur.preparer (entree.frequence, canaux);
        int64_t lus = 0;

        parcourir (entree, [&] (const juce::AudioBuffer<float>& piece, int n)
        {
            analyseur.ajouter (piece.getReadPointer (0), canaux > 1 ? piece.getReadPointer (1) : nullptr, n);
            p.extraits.ajouter (piece, lus, n);
            lus += n;
        });

        p.sonie = belvane::autoreglage::mesurer (analyseur);
        p.blocs = analyseur.blocs();
        return p;
    }

    // The excerpt search, and the settings the whole renders start from: under the ceiling when
    // the excerpts already read over it.
    std::pair<Depart, ostral::Reglages> partir (const std::vector<ExtraitsEntree>& extraits, const ostral::Reglages& reglages,
                                                const std::vector<double>& blocsEntree,
                                                const belvane::autoreglage::Mesure& entree, double cible)
    {
        const auto depart = chercherSurExtraits (extraits, reglages, blocsEntree, entree, cible);
        return { depart, sousLaLimite (reglages, depart.crete).value_or (reglages) };
    }

    // One whole render at a gain, written to `destination` (weighed only without one) and put in
    // place, or held hidden in `*fichier` when it is given.
    RenduVise passerUneFois (const Source& entree, const juce::File* destination, const FormatSortie& format,
                             const std::function<void (double)>& progression, const ostral::Reglages& reglages,
                             double gain, std::unique_ptr<ecriture::EcritureAudio>* fichier)
    {
        auto sortie = destination != nullptr ? std::make_unique<SortieMesuree> (*destination, format, reglages.plafond)
                                             : std::make_unique<SortieMesuree> (format, reglages.plafond);
        RenduVise r;
        r.rapport = rendre (entree, reglagesPourGain (reglages, gain), *sortie, progression, 1024,
                            abaissementPourGain (gain));
        r.sonie = sortie->sonie();
        r.rapport = ecrit (r.rapport, r.sonie);

        if (fichier != nullptr)
            *fichier = sortie->achever();
        else
            sortie->terminer();
        return r;
    }

    // The tracks' held outputs put in place; a track whose output cannot be has no output.
    void placer (std::vector<Piste>& pistes)
    {
        for (auto& p : pistes)
        {
            if (p.enAttente == nullptr)
                continue;

            try
            {
                p.enAttente->placer();
            }
            catch (const ecriture::ErreurEcriture& e)
            {
                p.rapport.reset();
                p.erreur = e.message;
            }

            p.enAttente.reset();
        }
    }

    // The highest true peak the tracks wrote.
    double creteDesPistes (const std::vector<Piste>& pistes)
    {
        double crete = -HUGE_VAL;
        for (const auto& p : pistes)
            if (p.rapport.has_value())
                crete = std::max (crete, p.rapport->creteSortie);
        return crete;
    }

    // `secondes`: the input's length, when it is one file.
    [[noreturn]] void rienAMesurer (std::optional<double> secondes)
    {
        using belvane::texte::tr;
        using belvane::texte::trf;
        throw CibleSansSonie { ! secondes.has_value()
                                   ? tr ("aucun morceau n'a de sonie mesurable (silence, ou moins de 0,4 s) : aucune cible n'est possible, rien n'est écrit")
                               : *secondes < 0.4
                                   ? trf ("le fichier dure %1 s : trop court pour mesurer sa sonie (0,4 s au moins) ; aucune cible n'est possible, rien n'est écrit",
                                          { belvane::texte::nombre (*secondes, 2) })
                                   : tr ("le fichier est silencieux (sous −70 LUFS) : pas de sonie à amener à la cible, rien n'est écrit") };
    }

    // What a search for a target does with whole passes, the same for one file and for an
    // album: each pass at a gain renders everything once, its outputs held hidden when asked;
    // the closest pass within the rule is kept, and put in place at the end.
    class Passes
    {
    public:
        virtual ~Passes() = default;

        // What a pass does with its outputs: only weighs them (a trial for an output that takes
        // one stream), holds them hidden (a trial), or writes them in place.
        enum class Sortie { pesee, enAttente, ecrite };

        // One whole pass at a gain with these settings; what it gave.
        virtual Essai passer (const ostral::Reglages& reglages, double gain, Sortie sortie) = 0;

        // The pass just made, held, becomes the one kept (the one kept before is dropped); or it
        // is dropped.
        virtual void garder() = 0;
        virtual void jeter() = 0;

        // The kept pass's outputs put in place: they are what was written.
        virtual void placerGarde() = 0;

        // The highest true peak of what was written.
        virtual double crete() const = 0;
    };

    // The search over whole passes from where the excerpts left it, held passes when `retenir`
    // (an output that can be renamed over; else weighed only), then what it found: the closest pass put in place,
    // or the gain found passed once more, written; and once more at a lower ceiling when the
    // report's meter reads what was written over the ceiling.
    RechercheCible::Issue viserEnPasses (Passes& passes, const Depart& depart, const ostral::Reglages& reglages, double cible,
                                         bool retenir, ostral::Reglages& retenus)
    {
        auto r = recherche (cible);
        r.penteInitiale = depart.pente;
        std::optional<Essai> garde;

        r.essayer = [&] (double gain)
        {
            const auto e = passes.passer (reglages, gain, retenir ? Passes::Sortie::enAttente : Passes::Sortie::pesee);

            if (retenir && r.prefere (e, garde ? &*garde : nullptr))
            {
                passes.garder();
                garde = e;
            }
            else
            {
                passes.jeter();
            }

            return e;
        };

        auto issue = r.chercher (depart.gain);
        const double gain = issue.retenu.gain;
        retenus = reglagesPourGain (reglages, gain);

        if (garde && garde->gain == gain)
            passes.placerGarde();
        else
            passes.passer (reglages, gain, Passes::Sortie::ecrite);

        if (const auto plusBas = sousLaLimite (reglages, passes.crete()))
        {
            passes.passer (*plusBas, gain, Passes::Sortie::ecrite);
            retenus = reglagesPourGain (*plusBas, gain);
            ++issue.essais;
        }

        return issue;
    }

    // One file's passes: its output held hidden or written; a device output takes one stream,
    // so its trials are only weighed.
    class PassesFichier final : public Passes
    {
    public:
        PassesFichier (const Source& e, const juce::File& d, const FormatSortie& f, const std::function<void (double)>& p)
            : entree (e), destination (d), format (f), progression (p) {}

        Essai passer (const ostral::Reglages& reglages, double gain, Sortie sortie) override
        {
            dernier = passerUneFois (entree, sortie != Sortie::pesee ? &destination : nullptr, format, progression, reglages, gain,
                                     sortie == Sortie::enAttente ? &fichierDernier : nullptr);
            if (sortie == Sortie::ecrite)
                ecrit = dernier;
            return { gain, sonie (dernier.sonie.integree), ecrasement (dernier.rapport, reglages) };
        }

        void garder() override
        {
            garde = dernier;
            fichierGarde = std::move (fichierDernier);
        }

        void jeter() override { fichierDernier.reset(); }

        void placerGarde() override
        {
            fichierGarde->placer();
            ecrit = garde;
        }

        double crete() const override { return ecrit.rapport.creteSortie; }

        bool versPeripherique() const { return ecriture::EcritureAudio::versPeripherique (destination); }

        RenduVise ecrit;   // what was written

    private:
        const Source& entree;
        const juce::File& destination;
        const FormatSortie& format;
        const std::function<void (double)>& progression;
        RenduVise dernier, garde;
        std::unique_ptr<ecriture::EcritureAudio> fichierDernier, fichierGarde;
    };

    // An album's passes: every track each time, `travaux` at a time, one gain for the record.
    class PassesAlbum final : public Passes
    {
    public:
        PassesAlbum (std::vector<Piste>& p, const FormatSortie& f, int t, const std::function<void (double)>& pr)
            : pistes (p), format (f), travaux (t), progression (pr) {}

        Essai passer (const ostral::Reglages& reglages, double gain, Sortie sortie) override
        {
            rendreAlbum (pistes, Passe { reglagesPourGain (reglages, gain), abaissementPourGain (gain), sortie != Sortie::ecrite },
                         format, travaux, progression);
            Essai e { gain, sonie (sonieDeLAlbum (pistes)), 0.0 };

            for (const auto& p : pistes)
                if (p.rapport.has_value())
                    e.ecrasement = std::max (e.ecrasement, ecrasement (*p.rapport, reglages));
            return e;
        }

        // The kept tracks hold their outputs; the tracks themselves hold none until the next pass.
        void garder() override
        {
            garde = pistes;
            jeter();
        }

        void jeter() override
        {
            for (auto& p : pistes)
                p.enAttente.reset();
        }

        void placerGarde() override
        {
            pistes = std::move (*garde);
            placer (pistes);
        }

        double crete() const override { return creteDesPistes (pistes); }

    private:
        std::vector<Piste>& pistes;
        const FormatSortie& format;
        int travaux;
        const std::function<void (double)>& progression;
        std::optional<std::vector<Piste>> garde;
    };
}

ostral::Reglages reglagesPourGain (ostral::Reglages reglages, double gain)
{
    reglages.entree = (float) std::max (gain, 0.0);
    return reglages;
}

RenduVise rendreVise (const Source& entree, const ostral::Reglages& reglagesDonnes, double cible,
                      const juce::File& destination, const FormatSortie& format,
                      const std::function<void (double)>& progression)
{
    const auto pesee = peser (entree);
    if (! std::isfinite (sonie (pesee.sonie)))
        rienAMesurer ((double) entree.echantillons / entree.frequence);

    const auto partie = partir (pesee.extraits.vides() ? std::vector<ExtraitsEntree> {}
                                                       : std::vector<ExtraitsEntree> { { &pesee.extraits.audio(), entree.frequence } },
                                reglagesDonnes, pesee.blocs, pesee.sonie, cible);

    PassesFichier passes (entree, destination, format, progression);
    RenduVise resultat;
    resultat.visee.sonieEntree = pesee.sonie;
    resultat.visee.issue = viserEnPasses (passes, partie.first, partie.second, cible, ! passes.versPeripherique(),
                                          resultat.visee.reglages);
    resultat.rapport = passes.ecrit.rapport;
    resultat.sonie = passes.ecrit.sonie;
    return resultat;
}

Visee rendreAlbumVise (std::vector<Piste>& pistes, const ostral::Reglages& reglagesDonnes, double cible, const FormatSortie& format,
                       int travaux, const std::function<void (double)>& progression)
{
    Visee visee;
    visee.sonieEntree = sonieDesEntrees (pistes);
    if (! std::isfinite (sonie (visee.sonieEntree)))
        rienAMesurer (std::nullopt);

    // Each track's excerpts, at its own rate, and the blocks of all inputs.
    std::vector<ExtraitsEntree> extraits;
    std::vector<double> blocsEntree;
    for (const auto& p : pistes)
    {
        if (! p.extraits.vides())
            extraits.push_back ({ &p.extraits.audio(), p.frequence });
        blocsEntree.insert (blocsEntree.end(), p.blocsEntree.begin(), p.blocsEntree.end());
    }

    const auto partie = partir (extraits, reglagesDonnes, blocsEntree, visee.sonieEntree, cible);
    for (auto& p : pistes)
        p.extraits = {};

    PassesAlbum passes (pistes, format, travaux, progression);
    visee.issue = viserEnPasses (passes, partie.first, partie.second, cible, true, visee.reglages);
    return visee;
}

} // namespace rendu
