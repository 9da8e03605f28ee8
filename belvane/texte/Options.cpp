/*
 * Reads a command line against a table of options and writes the help text from the same table.
 * lireLigne sorts arguments into operands and options, keeping values as text; lireValeur turns
 * one such value into a number and checks it against its row's interval. Both report bad input by
 * throwing ErreurOption with a message in the current language. The options returned point into
 * the table, which must therefore outlive them and not be resized meanwhile. A row is found by its
 * French, English or short name, whatever the language.
 */
#include "Options.h"

#include "Langue.h"
#include "Nombres.h"

#include <algorithm>
#include <cmath>

namespace belvane::texte
{

namespace
{
    // Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
    // neighbouring letters each count one.
    int distance (const juce::String& a, const juce::String& b)
    {
        // d[i][j] is the cost of turning the first i letters of a into the first j of b, so row 0
        // and column 0 are plain insertions and deletions. «--gian» is 1 away from «--gain» by a
        // swap; without that case it would be 2.
        const int n = a.length(), m = b.length();
        std::vector<std::vector<int>> d ((size_t) n + 1, std::vector<int> ((size_t) m + 1));

        for (int i = 0; i <= n; ++i)
            d[(size_t) i][0] = i;
        for (int j = 0; j <= m; ++j)
            d[0][(size_t) j] = j;

        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= m; ++j)
            {
                const int cout = a[i - 1] == b[j - 1] ? 0 : 1;
                auto& v = d[(size_t) i][(size_t) j];
                v = std::min ({ d[(size_t) i - 1][(size_t) j] + 1, d[(size_t) i][(size_t) j - 1] + 1,
                                d[(size_t) i - 1][(size_t) j - 1] + cout });
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    v = std::min (v, d[(size_t) i - 2][(size_t) j - 2] + 1);
            }

        return d[(size_t) n][(size_t) m];
    }

    const Option* trouver (const juce::String& nom, const std::vector<Option>& table)
    {
        for (const auto& o : table)
            if (nom == o.francais || nom == o.anglais || (o.court != nullptr && nom == o.court))
                return &o;
        return nullptr;
    }

    // A name or value as the messages quote it: 40 characters at most.
    juce::String cite (const juce::String& texte)
    {
        return texte.length() > 40 ? texte.substring (0, 40) + u8 ("\xe2\x80\xa6") : texte;
    }
}

double lireValeur (const OptionDonnee& o)
{
    const auto& i = o.option->intervalle;
    const auto v = lireNombre (o.valeur);
    // A whole-number option judges the spelling as well as the value: «10» passes, while «10.0»
    // and «1e1» are refused though they equal 10.
    const bool entier = ! i.entier || (v.has_value() && *v == std::floor (*v) && ! o.valeur.containsAnyOf (".,eE"));

    if (! v.has_value() || ! entier || *v < i.minimum || *v > i.maximum)
        throw ErreurOption { trf ("valeur invalide pour %1 : « %2 » (%3 à %4%5)",
                                  { o.nom, cite (o.valeur), nombre (i.minimum, 0), nombre (i.maximum, 0),
                                    (*i.unite != 0 ? " " : "") + juce::String (i.unite) }) };
    return *v;
}

juce::String plusProche (const juce::String& inconnu, const std::vector<Option>& table)
{
    juce::String meilleur;
    // Tolerated edits grow with the name, two characters being set aside for the dashes: 6
    // characters allow 1 edit, 14 allow 3. The final + 1 serves the strict comparison below, which
    // also lets the earliest of equally close names win.
    int meilleure = std::max (1, (inconnu.length() - 2) / 4) + 1;

    for (const auto& o : table)
        for (const char* nom : { o.francais, o.anglais })
            if (const int d = distance (inconnu, nom); d < meilleure)
            {
                meilleure = d;
                meilleur = nom;
            }

    return meilleur;
}

LigneDeCommande lireLigne (const juce::StringArray& args, const std::vector<Option>& table)
{
    LigneDeCommande ligne;
    bool finDesOptions = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];

        if (a == "--" && ! finDesOptions)
        {
            finDesOptions = true;
            continue;
        }

        // A lone «-» and negative numbers such as «-3,5» are operands, so an option spelled like a
        // number would never be reached. After «--» everything is an operand, a second «--»
        // included.
        if (finDesOptions || ! a.startsWith ("-") || a.length() == 1 || lireNombre (a).has_value())
        {
            ligne.operandes.add (a);
            continue;
        }

        // «--name=value»: the name is what comes before the first «=».
        const bool egal = a.startsWith ("--") && a.containsChar ('=');
        const auto nom = egal ? a.upToFirstOccurrenceOf ("=", false, false) : a;
        const auto* option = trouver (nom, table);

        // Tested before the unknown-name case, so that «--=5» gets its own message.
        if (nom == "--")
            throw ErreurOption { trf ("« %1 » : une option sans nom (--nom=valeur)", { cite (a) }) };
        if (option == nullptr)
        {
            const auto proche = plusProche (nom, table);
            throw ErreurOption { proche.isNotEmpty() ? trf ("option inconnue : %1 (voulais-tu dire %2 ?)", { cite (nom), proche })
                                                     : trf ("option inconnue : %1", { cite (nom) }) };
        }

        juce::String valeur;

        if (egal && ! option->valeur)
            throw ErreurOption { trf ("%1 ne prend pas de valeur", { nom }) };
        // Cuts at the first «=»: «--nom=a=b» gives «a=b», and «--nom=» gives an empty value
        // without an error. valeurPossible is not asked about a value attached this way.
        if (egal)
            valeur = a.fromFirstOccurrenceOf ("=", false, false);
        else if (option->valeur && option->valeurPossible != nullptr)
        {
            // An optional value is taken when valeurPossible accepts the next argument; otherwise
            // valeur stays empty and that argument is read in its own turn.
            if (i + 1 < args.size() && option->valeurPossible (args[i + 1]))
                valeur = args[++i];
        }
        else if (option->valeur)
        {
            if (i + 1 >= args.size())
                throw ErreurOption { trf ("%1 attend une valeur", { nom }) };
            // Taken as it stands, even with a leading dash, which lets a negative number be a
            // value; the index moves on so that it is not read again.
            valeur = args[++i];
        }

        // A second value would silently win over the first: which one was meant is not known.
        for (const auto& avant : ligne.options)
            if (avant.option == option && ! option->repetable)
                throw ErreurOption { avant.nom == nom ? trf ("%1 est donné deux fois", { nom })
                                                      : trf ("%1 est donné deux fois (aussi comme %2)", { nom, avant.nom }) };

        ligne.options.push_back ({ option, nom, valeur });
    }

    return ligne;
}

namespace
{
    // A text's words, French punctuation kept with its word: a line never starts with «;».
    juce::StringArray motsInsecables (const juce::String& texte)
    {
        juce::StringArray mots;
        // The four tokens of «« a » ;» end as one entry: the opening mark takes the next word,
        // then the closing mark and the semicolon join it. The spaces inside are no longer places
        // to break.
        for (const auto& mot : juce::StringArray::fromTokens (texte, " ", {}))
        {
            if (! mots.isEmpty() && (mot == ";" || mot == ":" || mot == "?" || mot == "!" || mot == u8 ("\xc2\xbb")))
                mots.getReference (mots.size() - 1) << " " << mot;
            else if (! mots.isEmpty() && mots[mots.size() - 1] == u8 ("\xc2\xab"))
                mots.getReference (mots.size() - 1) << " " << mot;
            else
                mots.add (mot);
        }
        return mots;
    }
}

namespace
{
    // A figure of an interval as the usage writes it: a whole number when it is one.
    juce::String chiffre (double v)
    {
        return nombre (v, v == std::floor (v) ? 0 : 1);
    }

    // A row's help, with its bounds and its default when it has an interval.
    juce::String aideComplete (const Option& o)
    {
        const auto& i = o.intervalle;
        if (! i.present())
            return tr (o.aide);

        const juce::String unite = *i.unite != 0 ? " " + juce::String (i.unite) : juce::String();
        const juce::String bornes = trf ("de %1 à %2%3", { chiffre (i.minimum), chiffre (i.maximum), unite });
        // A default in words wins over the figure; NaN in defaut means that none is announced.
        if (i.defautEnMots != nullptr)
            return trf ("%1, %2 ; %3 par défaut", { tr (o.aide), bornes, tr (i.defautEnMots) });
        if (std::isnan (i.defaut))
            return trf ("%1, %2", { tr (o.aide), bornes });
        return trf ("%1, %2 ; %3 par défaut", { tr (o.aide), bornes, chiffre (i.defaut) });
    }
}

juce::String nomDansLaLangue (const juce::String& francais, const std::vector<Option>& table)
{
    for (const auto& o : table)
        if (francais == o.francais)
            return enFrancais() ? o.francais : o.anglais;
    return francais;
}

juce::String aideDesOptions (const std::vector<Option>& table)
{
    constexpr int colonne = 30, largeur = 94;
    juce::String texte;

    for (const auto& o : table)
    {
        // A row without help is still accepted by lireLigne but is not listed; aideComplete relies
        // on this skip, since it translates aide unchecked.
        if (o.aide == nullptr)
            continue;

        // The user's language's name first, the other's after it.
        const bool francais = enFrancais();
        juce::String nom = juce::String ("  ") + (francais ? o.francais : o.anglais);
        if (o.court != nullptr)
            nom << ", " << o.court;
        if (o.argument != nullptr)
            nom << (o.valeurPossible != nullptr ? " [" + tr (o.argument) + "]" : " " + tr (o.argument));
        if (juce::String (o.anglais) != o.francais)
            nom << " (" << (francais ? o.anglais : o.francais) << ")";

        // The help's words, wrapped under its column; a name too long for it gets a line of its own.
        texte << nom;
        int position = nom.length();
        // A name of 28 characters leaves two spaces before the help; from 29 on, the help starts
        // on the next line.
        if (position >= colonne - 1)
        {
            texte << "\n";
            position = 0;
        }
        texte << juce::String::repeatedString (" ", colonne - position);
        position = colonne;

        for (const auto& mot : motsInsecables (aideComplete (o)))
        {
            // A break needs a word already on the line, so one too long for the width is written
            // anyway rather than after an empty line. The 1 is the joining space: a line may reach
            // 94 characters exactly.
            if (position > colonne && position + 1 + mot.length() > largeur)
            {
                texte << "\n" << juce::String::repeatedString (" ", colonne);
                position = colonne;
            }
            else if (position > colonne)
            {
                texte << " ";
                ++position;
            }
            texte << mot;
            position += mot.length();
        }

        texte << "\n";
    }

    return texte;
}

juce::String usage (const char* debut, const std::vector<Option>& table, const char* fin)
{
    return tr (debut) + aideDesOptions (table) + tr (fin);
}

} // namespace belvane::texte
