/*
 * Turns the command line into a Demande and refuses what does not fit together before any work
 * starts. One static table, lignes, drives it: the shared reader parses the arguments against a
 * copy of its options, and each option read is traced back to its row by position, so that the
 * row's function can store the value. Once everything is stored, the mode is worked out from the
 * result, each option is checked against it, then the combinations are checked. The functions at
 * the end derive from a checked Demande what a render needs: its target, its starting settings and
 * its output format. Some of them read the target without testing it, so the checks have to come
 * first.
 */
#include "Demande.h"

#include "Chemins.h"
#include "Fichier.h"
#include "RechercheCible.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"
#include "ostral/Parametres.h"

#include <algorithm>
#include <cmath>

namespace commande
{

namespace
{
    using belvane::texte::aTraduire;
    using belvane::texte::nombre;
    using belvane::texte::OptionDonnee;
    using belvane::texte::tr;
    using belvane::texte::trf;
    using belvane::texte::u8;

    // The text before the option rows; usage() hands it over with the table and finUsage, so an
    // option described in the table needs no line here, except where a synopsis or example shows
    // it.
    const char* const debutUsage = aTraduire (
        "usage : ostral-rendu [OPTIONS] ENTREE [SORTIE]\n"
        "        ostral-rendu --mesure FICHIER… [--cible LUFS[,DBTP]] [--tolerance LU] [--json]\n"
        "                     [--courbe CSV] [--graphique PNG]\n"
        "        ostral-rendu --auto [--cible LUFS[,DBTP]] [--depuis SECONDES] ENTREE [SORTIE]\n"
        "        ostral-rendu [OPTIONS] --album DOSSIER FICHIER…\n"
        "        ostral-rendu [OPTIONS] --demo SECONDES\n"
        "        ostral-rendu --version\n"
        "exemples :\n"
        "  ostral-rendu --cible -14,-1 mix.wav master.wav      un master à −14 LUFS pour le streaming\n"
        "  ostral-rendu --album ep --cible -14,-1 1.wav 2.wav  un EP à −14 LUFS, écarts entre morceaux gardés\n"
        "  ostral-rendu --mesure --cible -14,-1 master.wav     le vérifier\n"
        "  ostral-rendu --frequence 44100 --bits 16 mix.wav cd.flac\n"
        "                                                     pour un CD : 16 bits, 44,1 kHz, sous le plafond\n"
        "  ENTREE : fichier WAV, AIFF ou FLAC, mono ou stéréo\n"
        "  SORTIE : le conteneur suit l'extension : .wav (par défaut ENTREE-ostral.wav), .flac, .aif\n"
        "           ou .aiff ; une autre est refusée avant toute lecture\n"
        "options :\n");
    const char* const finUsage = aTraduire (
        "chaque option s'écrit aussi --nom=valeur ; les noms anglais et français marchent toujours ;\n"
        "-- termine les options : ce qui suit est un fichier, même s'il commence par un tiret\n");

    // The modes a row goes with, and what it cannot be given with.
    enum : unsigned
    {
        // Modes are single bits, so a row can combine them: enRenduQuelconque is 1 + 8 + 16 = 25,
        // and partout is 31. A new mode needs its own bit here and a place in partout.
        enRendu = 1, enMesure = 2, enDecision = 4, enAlbum = 8, enDemo = 16,
        partout = enRendu | enMesure | enDecision | enAlbum | enDemo,
        enRenduQuelconque = enRendu | enAlbum | enDemo,
        // These count from 1 again because they go in Ligne::exclus, not in Ligne::modes: avecAuto
        // and enRendu are both 1, so swapping the two fields would compile and test the wrong
        // thing.
        avecAuto = 1, avecCible = 2   // exclusions: --auto, a render to --cible
    };

    unsigned bitDuMode (Mode m)
    {
        // Indexed by the enum's value, so the order must stay that of Mode's declaration: rendu,
        // mesure, decision, album, demo. A mode added or moved there must be added or moved here
        // and in horsDuMode.
        const unsigned bits[] = { enRendu, enMesure, enDecision, enAlbum, enDemo };
        return bits[(int) m];
    }

    // Why an option does not go with a mode it is not made for (%1: the option).
    const char* horsDuMode (Mode m)
    {
        // Same order as Mode, like bitDuMode. The sentences keep their %1, which verifierModes
        // fills with the option's name through trf.
        const char* const raisons[] = {
            aTraduire ("%1 ne va pas avec le rendu d'un fichier"),
            aTraduire ("%1 ne va pas avec --mesure, qui mesure sans rendre"),
            aTraduire ("%1 va avec un rendu : --auto sans SORTIE ne rend rien"),
            aTraduire ("%1 ne va pas avec --album"),
            aTraduire ("%1 ne va pas avec --demo"),
        };
        return raisons[(int) m];
    }

    // Does not return, which lets lireBorne read its optional right after calling it. `unite` may
    // be empty but not null, since its first character is read.
    [[noreturn]] void refuserValeur (const juce::String& option, const juce::String& texte, double min, double max, const char* unite)
    {
        // The unit brings its own leading space in %5, so an empty unit leaves no stray space
        // before the closing parenthesis.
        throw ErreurUsage { trf ("valeur invalide pour %1 : « %2 » (%3 à %4%5)",
                                 { option, cite (texte), nombre (min, 0), nombre (max, 0), (*unite != 0 ? " " : "") + juce::String (unite) }) };
    }

    // A number within bounds, for the parts of a compound value.
    double lireBorne (const juce::String& option, const juce::String& texte, double min, double max, const char* unite)
    {
        const auto v = belvane::texte::lireNombre (texte);
        // Both bounds are accepted: with −70 to 0, «-70» and «0» pass and «-70.5» is refused. The
        // has_value test comes first, so text that is no number is never dereferenced.
        if (! v.has_value() || *v < min || *v > max)
            refuserValeur (option, texte, min, max, unite);
        return *v;
    }

    // A word an option takes, as French and English spell it (often the same).
    template <typename T>
    struct Mot
    {
        // `francais` and `anglais` are both compared with what was typed; only one of them is
        // quoted in an error, according to the user's language.
        const char* francais;
        const char* anglais;
        T valeur;
    };

    // One of a few words, in either language, or a usage error that quotes those of the user's.
    template <typename T, size_t N>
    T lireParmi (const OptionDonnee& o, const Mot<T> (&mots)[N])
    {
        // Filled while searching, and used only if the loop ends without a match.
        juce::StringArray permis;
        for (const auto& m : mots)
        {
            // Both spellings are accepted whatever the user's language, so a script written in one
            // works in the other. The comparison is exact: «TPDF» does not match «tpdf».
            if (o.valeur == m.francais || o.valeur == m.anglais)
                return m.valeur;
            permis.add (belvane::texte::enFrancais() ? m.francais : m.anglais);
        }

        // The first N - 1 words are joined by commas and the last one follows «ou»: for --bits,
        // «16, 24 ou 32». The sentence needs at least two words in the table.
        throw ErreurUsage { trf ("valeur invalide pour %1 : « %2 » (%3 ou %4)",
                                 { o.nom, cite (o.valeur), permis.joinIntoString (", ", 0, (int) N - 1), permis[(int) N - 1] }) };
    }

    // A delivery target: «−14» or «−14,−1» (LUFS, then a true-peak limit in dBTP). A comma
    // followed by a sign starts the limit; any other is a decimal comma, as in «−14,5».
    rendu::Cible lireCible (const OptionDonnee& o)
    {
        const auto& texte = o.valeur;
        // The typographic minus sign, U+2212, as its three UTF-8 bytes: a limit pasted from
        // formatted text may start with it instead of a hyphen.
        const auto moins = u8 ("\xe2\x88\x92");
        // −1 means that no limit was found, and also keeps the loop below running until the first
        // match.
        int separation = -1;

        // Stops one character early because each comma is judged by what follows it. In «-14,5,-1»
        // the comma at 3 is followed by 5 and stays decimal, the one at 5 is followed by a sign:
        // the loudness is «-14,5» and the limit «-1». «-14,1» has no such comma, so it is read
        // whole as −14.1.
        for (int i = 0; i + 1 < texte.length() && separation < 0; ++i)
            if (texte[i] == ',' && (texte[i + 1] == '-' || texte[i + 1] == '+' || texte.substring (i + 1).startsWith (moins)))
                separation = i;

        // «−14,» and «−14,,−1» are typing slips, not targets.
        if (texte.endsWith (",") || texte.contains (",,"))
            refuserValeur (o.nom, texte, -70.0, 0.0, "LUFS");

        rendu::Cible cible;
        // Without a separator the whole text is the loudness; otherwise only what precedes the
        // comma. Each part is checked against its own bounds, so the error quotes the part at
        // fault.
        cible.lufs = lireBorne (o.nom, separation < 0 ? texte : texte.substring (0, separation), -70.0, 0.0, "LUFS");

        // Left unset when no limit is given, so that objectif and reglagesVises can each put their
        // own default. The −20 to 0 range is the one for any use; verifierEnsemble holds a
        // render's limit to the ceiling parameter's minimum as well.
        if (separation >= 0)
            cible.dbtp = lireBorne (o.nom, texte.substring (separation + 1), -20.0, 0.0, "dBTP");

        return cible;
    }

    // A parameter's bounds and default, as its option takes it.
    belvane::texte::Intervalle intervalle (const ostral::Parametre& p)
    {
        // The range comes from the parameter itself, so the option's bounds and the default it
        // announces follow any change made there.
        return { p.minimum, p.maximum, p.unite, p.defaut };
    }

    // The setting of a parameter's option: its value within the parameter's range.
    template <const ostral::Parametre& p>
    void poserReglage (Demande& d, const OptionDonnee& o)
    {
        // The parameter is a template argument, so each instance is a plain function that fits in
        // Ligne::poser. The field is found by address, not by name: champs must refer to the same
        // object, as a copy would match nothing and the setting would be silently dropped. A field
        // without `continu` is a switch, set to 1 without reading a value; --delta is given that
        // way.
        for (const auto& c : ostral::champs)
            if (&c.parametre == &p)
                c.poser (d.reglages, c.continu != nullptr ? (float) belvane::texte::lireValeur (o) : 1.0f);
    }

    using Poser = void (*) (Demande&, const OptionDonnee&);

    // «aac:256» or «aac:256,opus:160»: a list of codecs, not a file's name.
    bool estUneListeDeCodecs (const juce::String& mot)
    {
        // Each piece between commas must pass; one bad piece makes the whole word something other
        // than a list.
        for (const auto& morceau : juce::StringArray::fromTokens (mot, ",", ""))
        {
            // «aac:256» gives «aac» and «256». «mix.wav» has no colon and is refused, as is
            // «C:\mix.wav», whose capital is not among the letters allowed. Only the form is
            // judged here: an unknown codec name in the right form still counts as a list.
            const auto nom = morceau.upToFirstOccurrenceOf (":", false, false), debit = morceau.fromFirstOccurrenceOf (":", false, false);
            if (! morceau.containsChar (':') || nom.isEmpty() || ! nom.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789")
                || debit.isEmpty() || ! debit.containsOnly ("0123456789"))
                return false;
        }
        // An empty word yields no pieces, so the loop refuses nothing and this test has to.
        return mot.isNotEmpty();
    }

    // A row: the option as the reader and the usage take it, where its value goes, the modes
    // it goes with and what it cannot be given with; `horsMode`, why it goes nowhere else, when
    // the mode's own reason says too little (%1: its name).
    struct Ligne
    {
        // The defaults are the permissive ones: a row that stops after its function, like --cible
        // or --tolerance, goes with all modes and excludes nothing, and its limits are then left
        // to verifierEnsemble.
        belvane::texte::Option option;
        Poser poser;
        unsigned modes = partout;
        unsigned exclus = 0;
        const char* horsMode = nullptr;
    };

    using namespace ostral::parametres;
    using rendu::Tramage;

    // A row's position is its identity: table() copies the options in this order and ligneDe comes
    // back by index. The functions capture nothing, so they convert to Poser, and they run before
    // the mode is known: they may parse and store, but not judge one option by another.
    const Ligne lignes[] = {
        { { "--entree", "--input", true, nullptr, "DB", aTraduire ("le gain d'entrée (Input)"), false, intervalle (entree) },
          poserReglage<entree>, enRenduQuelconque, avecAuto | avecCible },
        { { "--plafond", "--ceiling", true, nullptr, "DBTP", aTraduire ("le plafond (Ceiling)"), false, intervalle (plafond) },
          poserReglage<plafond>, enRenduQuelconque, avecAuto | avecCible },
        { { "--caractere", "--character", true, nullptr, "%", aTraduire ("Clip / Limit : 0 tout au clipper, 100 tout au limiteur"), false, intervalle (caractere) },
          poserReglage<caractere>, enRenduQuelconque, avecAuto },
        { { "--douceur", "--softness", true, nullptr, "%", aTraduire ("le genou du clipper (Soft), 0 : dur"), false, intervalle (douceur) },
          poserReglage<douceur>, enRenduQuelconque, avecAuto },
        { { "--delta", "--delta", false, nullptr, nullptr, aTraduire ("n'écrire que ce qu'Ostral retire (Delta)") },
          poserReglage<delta>, enRenduQuelconque, avecAuto },
        { { "--frequence", "--rate", true, nullptr, "HZ", aTraduire ("la fréquence d'échantillonnage de la sortie, convertie (libsoxr, très haute qualité) avant Ostral, qui tient son plafond à la fréquence écrite"),
            false, { rendu::frequenceMin, rendu::frequenceMax, "Hz", std::nan (""), true, aTraduire ("celle de l'entrée") } },
          [] (Demande& d, const OptionDonnee& o) { d.frequence = (int) belvane::texte::lireValeur (o); }, enRenduQuelconque },
        { { "--bits", "--bits", true, nullptr, "N", aTraduire ("16, 24 ou 32 (flottants, WAV seulement) ; par défaut, ceux de l'entrée : 16 reste 16, 24 reste 24, des flottants restent flottants en WAV et deviennent 24 bits en FLAC et AIFF") },
          [] (Demande& d, const OptionDonnee& o)
          {
              // A short list of words rather than a range, so that 20 is refused although it lies
              // between 16 and 32.
              const Mot<int> mots[] = { { "16", "16", 16 }, { "24", "24", 24 }, { "32", "32", 32 } };
              d.bits = lireParmi (o, mots);
          }, enRenduQuelconque },
        { { "--24bits", "--24bits", false, nullptr, nullptr, aTraduire ("--bits 24") },
          [] (Demande& d, const OptionDonnee&) { d.bits = 24; }, enRenduQuelconque },
        { { "--dither", "--dither", true, nullptr, "D", aTraduire ("pour 16 ou 24 bits, appliqué une fois, en dernier : tpdf (par défaut), aucun ou forme (TPDF mis en forme, à 44 100 et 48 000 Hz) ; la crête vraie écrite reste sous le plafond ; le silence numérique reste nul ; une entrée en flottants donne alors 24 bits") },
          [] (Demande& d, const OptionDonnee& o)
          {
              // Only «aucun» / «none» and «forme» / «shaped» differ between the languages; a genre
              // added here must also be named in the help text above.
              const Mot<Tramage::Genre> mots[] = { { "tpdf", "tpdf", Tramage::Genre::tpdf }, { "aucun", "none", Tramage::Genre::aucun },
                                                    { "forme", "shaped", Tramage::Genre::forme } };
              d.dither = lireParmi (o, mots);
          }, enRenduQuelconque },
        { { "--dither-silences", "--dither-silence", false, nullptr, nullptr, aTraduire ("le dither aussi sur le silence numérique, qui sinon reste nul") },
          [] (Demande& d, const OptionDonnee&) { d.tramerSilences = true; }, enRenduQuelconque },
        { { "--cible", "--target", true, nullptr, "LUFS[,DBTP]", aTraduire ("avec un rendu, la sonie intégrée du fichier écrit (BS.1770, tout le morceau ; avec --album, tout l'album) à 0,1 LU près, sous le plafond DBTP (−1 par défaut) : seul l'Input est cherché, sans jamais écraser plus de 8 dB ; un mix déjà plus fort est baissé avant Ostral ; statut 3 si la cible est hors d'atteinte (le fichier le plus proche est écrit) ; --entree et --plafond n'y vont pas") },
          [] (Demande& d, const OptionDonnee& o) { d.cible = lireCible (o); } },
        { { "--tolerance", "--tolerance", true, nullptr, "LU", aTraduire ("l'écart permis par le verdict de --cible : 1 LU avec --mesure, 0,1 LU pour un rendu"),
            false, { 0.0, 10.0, "LU" } },
          [] (Demande& d, const OptionDonnee& o) { d.tolerance = belvane::texte::lireValeur (o); } },
        { { "--mesure", "--measure", false, nullptr, nullptr, aTraduire ("bilan de sonie de chaque fichier (BS.1770, EBU R128) : sonie intégrée, plage de sonie, momentanée et court terme max., crête vraie et crête échantillon ; avec plusieurs fichiers, celui de l'album qu'ils forment ; avec --cible, le verdict ; statut 3 si l'un n'est pas conforme") },
          [] (Demande& d, const OptionDonnee&) { d.mesure = true; }, enMesure },
        { { "--courbe", "--curve", true, nullptr, "CSV", aTraduire ("la sonie au fil du temps en CSV, une ligne toutes les 0,1 s (temps_s, momentanee_lufs, court_terme_lufs, crete_vraie_dbtp ; des points décimaux) ; avec plusieurs fichiers ou --album, un dossier où écrire NOM.csv ; avec un rendu, celle du fichier écrit") },
          [] (Demande& d, const OptionDonnee& o) { d.courbe = o.valeur; }, enRendu | enMesure | enDemo | enAlbum, 0,
          aTraduire ("%1 va avec --mesure, un rendu ou --album") },
        { { "--graphique", "--graph", true, nullptr, "PNG", aTraduire ("la même en image PNG (1600 × 500) : courbes momentanée et court terme sur une échelle de −36 à 0 LUFS (élargie si elles en sortent), intégrée et cible, court terme max. et crête vraie marqués, le verdict de la cible ; d'un rendu, la réduction du limiteur et du clipper au fil du temps en dessous (1600 × 640) ; avec plusieurs fichiers ou --album, un dossier où écrire NOM.png") },
          [] (Demande& d, const OptionDonnee& o) { d.graphique = o.valeur; }, enRendu | enMesure | enDemo | enAlbum, 0,
          aTraduire ("%1 va avec --mesure, un rendu ou --album") },
        { { "--codec", "--codec", true, nullptr, aTraduire ("LISTE"), aTraduire ("les codecs des services d'écoute, comme aac:256,mp3:320,opus:160,vorbis:320, encodés et décodés ici par libavcodec (son AAC n'est pas celui des services) : avec --mesure, la crête vraie et la sonie de chaque décodé ; avec un rendu, un fichier dont chaque décodé reste sous le plafond ; seul : AAC 256 et 128, Vorbis 320, Opus 160 et MP3 320"),
            false, {}, estUneListeDeCodecs },
          [] (Demande& d, const OptionDonnee& o) { d.codecs = o.valeur.isEmpty() ? rendu::codecsParDefaut() : rendu::lireCodecs (o.nom, o.valeur); },
          enRendu | enMesure | enAlbum | enDemo },
        { { "--auto", "--auto", false, nullptr, nullptr, aTraduire ("ce que ferait le bouton Auto, à l'écoute des six secondes les plus fortes du fichier, visant −10 LUFS sur ces six secondes (ou la sonie de --cible) ; avec SORTIE, rend le fichier avec ces réglages ; avec --cible et SORTIE : les autres réglages d'Auto, puis la cible sur tout le morceau") },
          [] (Demande& d, const OptionDonnee&) { d.autoDemande = true; }, enRendu | enDecision | enAlbum },
        { { "--depuis", "--from", true, nullptr, aTraduire ("SECONDES"), aTraduire ("avec --auto, écouter à partir de ce point"), false, { 0.0, 86400.0, "s" } },
          [] (Demande& d, const OptionDonnee& o) { d.depuis = belvane::texte::lireValeur (o); }, enRendu | enDecision, 0,
          aTraduire ("%1 va avec --auto, pour un seul fichier") },
        { { "--album", "--album", true, nullptr, aTraduire ("DOSSIER"), aTraduire ("rend chaque FICHIER dans DOSSIER (NOM-ostral.wav, ou .flac, .aif) avec les mêmes réglages ; avec --auto, une seule décision, prise sur la partie la plus forte du morceau le plus fort") },
          [] (Demande& d, const OptionDonnee& o) { d.album = o.valeur; }, enAlbum },
        { { "--conteneur", "--container", true, nullptr, "C", aTraduire ("avec --album : wav (par défaut), flac ou aiff") },
          [] (Demande& d, const OptionDonnee& o)
          {
              using C = ecriture::Conteneur;
              const Mot<C> mots[] = { { "wav", "wav", C::wav }, { "flac", "flac", C::flac }, { "aiff", "aiff", C::aiff } };
              d.conteneur = lireParmi (o, mots);
          }, enAlbum, 0,
          aTraduire ("%1 va avec --album ; un rendu prend le conteneur du nom de sa sortie (.wav, .flac, .aif)") },
        { { "--travaux", "--jobs", true, nullptr, "N", aTraduire ("avec --album, N morceaux à la fois ; avec --codec, N codecs à la fois"),
            false, { 1.0, 64.0, "", std::nan (""), true, aTraduire ("le nombre de cœurs") } },
          [] (Demande& d, const OptionDonnee& o) { d.travaux = (int) belvane::texte::lireValeur (o); }, enAlbum | enMesure | enRendu | enDemo, 0,
          aTraduire ("%1 va avec --album ou --codec, qui font plusieurs choses à la fois") },
        { { "--json", "--json", false, nullptr, nullptr, aTraduire ("le rapport en JSON sur la sortie standard, un seul objet, un échec aussi ({\"erreur\": …, \"statut\": 2}) ; les mêmes clés et des points décimaux dans toutes les langues") },
          [] (Demande& d, const OptionDonnee&) { d.json = true; }, partout & ~enDecision, 0,
          aTraduire ("%1 va avec --mesure ou un rendu ; --auto sans SORTIE ne rend rien") },
        { { "--demo", "--demo", true, nullptr, aTraduire ("SECONDES"), aTraduire ("sans ENTREE, rend un son de démonstration de cette durée (écrit ici ostral-demo-entree.wav et ostral-demo-sortie.wav)"),
            false, { 1.0, 600.0, "s" } },
          [] (Demande& d, const OptionDonnee& o) { d.secondesDemo = belvane::texte::lireValeur (o); }, enDemo },
        { { "--aide", "--help", false, "-h", nullptr, aTraduire ("cette aide") }, [] (Demande& d, const OptionDonnee&) { d.aide = true; } },
        { { "--version", "--version", false, nullptr, nullptr, aTraduire ("la version") }, [] (Demande& d, const OptionDonnee&) { d.version = true; } },
    };

    // The rows as the shared reader and the usage take them.
    const std::vector<belvane::texte::Option>& table()
    {
        // Built once, at the first call, then left alone: the options read point into this vector,
        // and a rebuild or a later push_back could move it under them.
        static const std::vector<belvane::texte::Option> options = []
        {
            std::vector<belvane::texte::Option> t;
            for (const auto& l : lignes)
                t.push_back (l.option);
            return t;
        }();
        // Returned by reference on purpose: a copy would have other addresses, and ligneDe's
        // subtraction would mean nothing.
        return options;
    }

    const Ligne& ligneDe (const belvane::texte::Option* option)
    {
        // `option` must point into table()'s vector, which holds for what lireLigne returns when
        // given that table. The difference is the row's index: 0 for --entree, 5 for --frequence.
        return lignes[option - table().data()];
    }

    // Each option given goes with the command's mode, and with the rest of it.
    void verifierModes (const Demande& d, const belvane::texte::LigneDeCommande& ligne)
    {
        // Worked out once everything is stored, so the order of the options on the command line
        // does not change the outcome.
        const auto mode = d.mode();

        for (const auto& o : ligne.options)
        {
            const auto& l = ligneDe (o.option);

            // A measure renders nothing: that says it all; elsewhere the option's own reason.
            if ((l.modes & bitDuMode (mode)) == 0)
                throw ErreurUsage { trf (l.horsMode != nullptr && mode != Mode::mesure ? l.horsMode : horsDuMode (mode), { o.nom }) };
            // Tests the flag rather than the mode, because --auto with an output is a plain render
            // by its mode, and --album --auto an album: --douceur is refused in both.
            if ((l.exclus & avecAuto) != 0 && d.autoDemande)
                throw ErreurUsage { trf ("%1 ne va pas avec --auto, qui choisit lui-même les réglages", { o.nom }) };
            // --entree and --plafond carry this exclusion, --caractere and --douceur do not: a
            // render to a target can still be given its character by hand.
            if ((l.exclus & avecCible) != 0 && visee (d))
                throw ErreurUsage { trf ("%1 ne va pas avec --cible, qui cherche lui-même l'%2 et prend son plafond de la cible (−14,−1)",
                                         { o.nom, ostral::parametres::entree.nom }) };
        }
    }

    // What goes only with something else, checked before any work.
    void verifierEnsemble (const Demande& d)
    {
        // «--cible -14 -1»: the space made the limit a file.
        for (const auto& f : d.fichiers)
            if (belvane::texte::lireNombre (f).has_value() && ! dossierCourant().getChildFile (f).exists())
                throw ErreurUsage { trf ("« %1 » est un nombre, pas un fichier : une valeur en deux parties s'écrit d'un seul mot, comme --cible -14,-1",
                                         { cite (f) }) };

        // A render takes an input and an output at most; a measure or an album takes as many files
        // as given.
        if (d.fichiers.size() > 2 && ! d.mesure && ! d.album.has_value())
            throw ErreurUsage { tr ("trop de fichiers") };
        if (d.secondesDemo.has_value() && ! d.fichiers.isEmpty())
            throw ErreurUsage { tr ("--demo rend le son de démonstration : pas de fichier avec lui") };
        // --auto is left out here because it has its own message below, which says more than that
        // there is nothing to render.
        if (! d.secondesDemo.has_value() && d.fichiers.isEmpty() && ! d.mesure && ! d.album.has_value() && ! d.autoDemande)
            throw ErreurUsage { tr ("rien à rendre : donne un fichier ENTREE, ou --demo SECONDES pour le son de démonstration") };
        if (d.mesure && d.fichiers.isEmpty())
            throw ErreurUsage { tr ("--mesure attend au moins un fichier") };
        // An option given with an empty value differs from one not given: the optional is set, so
        // mode() already says album, and only this test stops an empty folder name.
        if (d.album.has_value() && d.album->isEmpty())
            throw ErreurUsage { tr ("--album attend un dossier de sortie, pas un nom vide") };

        // Goes through pointers so that one test serves both options, and the address then tells
        // which name to quote.
        for (const auto* trace : { &d.courbe, &d.graphique })
            if (trace->has_value() && (*trace)->isEmpty())
                throw ErreurUsage { trf ("%1 attend un fichier (ou un dossier, avec plusieurs fichiers)",
                                         { dansLaLangue (trace == &d.courbe ? "--courbe" : "--graphique") }) };

        if (d.album.has_value() && d.fichiers.isEmpty())
            throw ErreurUsage { tr ("--album attend un dossier de sortie puis les fichiers du disque") };
        if (d.autoDemande && d.fichiers.isEmpty())
            throw ErreurUsage { tr ("--auto attend un fichier") };
        // `depuis` starts at −1 and its option accepts nothing below 0, so 0 or more means it was
        // given, «--depuis 0» included.
        if (d.depuis >= 0.0 && ! d.autoDemande)
            throw ErreurUsage { tr ("--depuis va avec --auto, pour un seul fichier") };
        if (d.tolerance.has_value() && ! d.cible.has_value())
            throw ErreurUsage { tr ("--tolerance va avec --cible") };
        // `travaux` has a value even when nobody asked, so only the list of options given can
        // tell. It holds French names, so --jobs is found too. «--mesure --travaux 4 a.wav» passes
        // the mode check and is refused here, having no codecs to share out.
        if (d.options.contains ("--travaux") && ! d.album.has_value() && ! d.codecs.has_value())
            throw ErreurUsage { trf ("%1 va avec --album ou --codec, qui font plusieurs choses à la fois", { dansLaLangue ("--travaux") }) };
        // A target is known to be there by now, but --auto with a single file only states a
        // decision and gives no verdict: «--auto --cible -14 --tolerance 0.5 mix.wav» is refused,
        // and adding an output makes it valid.
        if (d.tolerance.has_value() && d.autoDemande && ! visee (d))
            throw ErreurUsage { tr ("--tolerance va avec --mesure --cible ou un rendu avec --cible") };

        // lireCible accepts a limit down to −20, which suits a measure; for a render or Auto the
        // limit becomes the plafond setting, which has its own minimum. Only the lower side needs
        // the test here, as lireCible has already refused anything above 0.
        if (const auto& p = ostral::parametres::plafond;
            (d.autoDemande || visee (d)) && d.cible.has_value() && d.cible->dbtp.has_value() && *d.cible->dbtp < p.minimum)
            throw ErreurUsage { trf ("pour un rendu, le plafond de --cible va de %1 à %2 %3, comme %4",
                                     { nombre (p.minimum, 0), nombre (p.maximum, 0), p.unite, p.nom }) };
    }
}

// The order of the tests settles conflicts: «--mesure --album ep a.wav» is a measure, and
// verifierModes then refuses --album as the intruder. Needs `fichiers` to be filled.
Mode Demande::mode() const noexcept
{
    if (mesure)
        return Mode::mesure;
    if (album.has_value())
        return Mode::album;
    if (secondesDemo.has_value())
        return Mode::demo;
    // With --auto, a second file is the output and turns the decision into a render. No file at
    // all also lands here, and verifierEnsemble refuses it.
    if (autoDemande && fichiers.size() < 2)
        return Mode::decision;
    return Mode::rendu;
}

Demande lireDemande (const juce::StringArray& args)
{
    Demande d;
    const auto ligne = belvane::texte::lireLigne (args, table());
    // Stored before the checks, since mode() and visee() both count the files.
    d.fichiers = ligne.operandes;

    // Values are stored in the order of `ligne.options`, so a later one replaces an earlier one on
    // the same field: «--bits 16 --24bits» leaves 24.
    for (const auto& o : ligne.options)
    {
        // The French name whichever spelling was typed, so that a lookup such as the one for
        // --travaux needs a single name.
        d.options.add (o.option->francais);
        ligneDe (o.option).poser (d, o);
    }

    // Help and version skip the checks between options, so they answer even beside a combination
    // that would be refused. A value its own function rejects has already thrown in the loop.
    if (d.aide || d.version)
        return d;

    // Modes come first: an option that has no place in the command is named as such, before the
    // combinations are looked at.
    verifierModes (d, ligne);
    verifierEnsemble (d);
    return d;
}

juce::String usage()
{
    return belvane::texte::usage (debutUsage, table(), finUsage);
}

// `francais` is the name as the table spells it, dashes included. It serves the messages written
// away from the loop over the options, where the name as typed is not at hand.
juce::String dansLaLangue (const juce::String& francais)
{
    return belvane::texte::nomDansLaLangue (francais, table());
}

juce::String cite (const juce::String& texte)
{
    // 40 characters are quoted whole; 41 become the first 40 and an ellipsis.
    return texte.length() <= 40 ? texte : texte.substring (0, 40) + u8 ("…");
}

bool visee (const Demande& d)
{
    // True for «--cible -14 mix.wav», and for --auto once there is an output or an album, even an
    // album of one track. False for --auto with one file, where the target only steers the
    // decision, and for --mesure, where it only gives the verdict.
    return d.cible.has_value() && ! d.mesure && (! d.autoDemande || d.fichiers.size() > 1 || d.album.has_value());
}

ObjectifAuto objectif (const Demande& d)
{
    // Starts from the type's own defaults, which stand for the button's aim and are returned as
    // they are when there is no target.
    ObjectifAuto o;

    if (d.cible.has_value())
    {
        o.lufs = d.cible->lufs;
        // A target without a limit, like «-14», changes the loudness and keeps the default
        // ceiling.
        o.plafond = d.cible->dbtp.value_or (o.plafond);
    }

    return o;
}

rendu::Cible cibleDuRendu (const Demande& d)
{
    // Requires a target: the optional is read without a test, so call it only once visee() is true
    // or the target is known to be set.
    auto c = *d.cible;
    // Taken from RechercheCible rather than written again, so the verdict stays as strict as the
    // search that aims at it.
    c.tolerance = d.tolerance.value_or (rendu::RechercheCible {}.tolerance);
    return c;
}

ostral::Reglages reglagesVises (const Demande& d)
{
    // A copy, so the demand keeps the settings as given. Only the ceiling is replaced; the input
    // gain and the rest pass through.
    auto r = d.reglages;
    // Also reads the target without a test. With no limit given, the ceiling is the parameter's
    // default, not what `reglages` held.
    r.plafond = (float) d.cible->dbtp.value_or (ostral::parametres::plafond.defaut);
    return r;
}

rendu::FormatSortie formatPour (const Demande& d, const juce::File& destination)
{
    using ecriture::Conteneur;
    // The destination's extension alone decides; --conteneur plays no part here, so an album's
    // output name must already carry the right extension.
    const auto conteneur = ecriture::EcritureAudio::conteneurPour (destination);

    if (! conteneur.has_value())
        throw ErreurUsage { trf ("extension de sortie inconnue : « %1 » (.wav, .flac, .aif ou .aiff)", { cite (destination.getFileExtension()) }) };

    rendu::FormatSortie f;
    f.conteneur = *conteneur;
    // 0 stands for a depth not asked for, as it does for the rate below; whoever reads the format
    // has to settle it from elsewhere.
    f.bits = d.bits.value_or (0);

    // Only a 32 the user asked for is refused here; with no depth given, 0 passes.
    if (f.bits == 32 && *conteneur != Conteneur::wav)
        throw ErreurUsage { trf ("%1 : 16 ou 24 bits, pas de flottants", { ecriture::EcritureAudio::nom (*conteneur) }) };
    // Dither belongs to integer output. When both dither options are given with 32 bits, the
    // message names --dither.
    if ((d.dither.has_value() || d.tramerSilences) && f.bits == 32)
        throw ErreurUsage { trf ("%1 va avec une sortie en entiers : --bits 16 ou 24",
                                 { dansLaLangue (d.dither.has_value() ? "--dither" : "--dither-silences") }) };

    f.dither = d.dither.value_or (rendu::Tramage::Genre::tpdf);
    // Kept beside the genre because a default tpdf and one the user typed are otherwise the same
    // value.
    f.ditherDemande = d.dither.has_value();
    f.tramerSilences = d.tramerSilences;
    f.frequence = d.frequence.value_or (0);
    return f;
}

void verifierFrequence (const rendu::FormatSortie& f, double frequence)
{
    // Judges the `frequence` passed in, not f.frequence, which is 0 when no conversion was asked
    // for. With forme and integer output, 96 000 Hz is refused and 48 000 accepted; tpdf passes at
    // any rate. Exact comparison works because both rates are whole numbers a double holds
    // exactly.
    if (f.entier() && f.dither == rendu::Tramage::Genre::forme && frequence != 44100.0 && frequence != 48000.0)
        throw ErreurUsage { trf ("--dither forme est fait pour 44 100 et 48 000 Hz, pas pour %1 : tpdf ou aucun", { rendu::hertz (frequence) }) };
}

} // namespace commande
