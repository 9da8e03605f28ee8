#include "LectureEtat.h"

#include "belvane/texte/Nombres.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
    // A strict reader of the XML a state may hold, which only says whether a text is such a
    // document: a declaration, comments and white space around one root element; elements nested
    // at most `limite` deep, each closed by its own name; attributes named once and quoted; every
    // '&' the start of a reference. The framework's parser recurses once per level (a deep enough
    // document overflows the stack of whichever thread loads it), loops forever on some malformed
    // documents, and would read a DOCTYPE's entities as more elements: it only sees what passes
    // here.
    class FormeDEtat
    {
    public:
        FormeDEtat (std::string_view t, size_t limite) : texte (t), profondeurMax (limite) {}

        bool valide()
        {
            if (suit ("<?xml") && ! passer ("?>"))
                return false;

            return divers() && suit ("<") && element() && divers() && i == texte.size();
        }

    private:
        static constexpr size_t attributsMax = 32;   // a state's elements have two
        const std::string_view texte;
        const size_t profondeurMax;
        size_t i = 0;
        std::vector<std::string_view> ouverts;   // the names of the elements open around i

        bool suit (std::string_view s) const { return texte.compare (i, s.size(), s) == 0; }
        char ici() const { return i < texte.size() ? texte[i] : 0; }

        bool passer (std::string_view fin)
        {
            const auto p = texte.find (fin, i);
            i = p == std::string_view::npos ? texte.size() : p + fin.size();
            return p != std::string_view::npos;
        }

        void blancs()
        {
            while (ici() == ' ' || ici() == '\t' || ici() == '\r' || ici() == '\n')
                ++i;
        }

        bool divers()
        {
            for (blancs(); suit ("<!--"); blancs())
                if (! passer ("-->"))
                    return false;
            return true;
        }

        static bool debutDeNom (char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (unsigned char) c >= 0x80;
        }

        std::string_view nom()
        {
            const size_t debut = i;

            if (debutDeNom (ici()))
                while (debutDeNom (ici()) || (ici() >= '0' && ici() <= '9') || ici() == '-' || ici() == '.')
                    ++i;

            return texte.substr (debut, i - debut);
        }

        // "&name;", "&#digits;" or "&#xhex;", from the '&'.
        bool reference()
        {
            ++i;
            const bool numerique = ici() == '#';
            const bool hexa = numerique && i + 1 < texte.size() && texte[i + 1] == 'x';
            i += numerique ? (hexa ? 2u : 1u) : 0u;
            const size_t debut = i;

            if (numerique)
                while (std::isdigit ((unsigned char) ici()) || (hexa && std::isxdigit ((unsigned char) ici())))
                    ++i;
            else
                nom();

            if (i == debut || ici() != ';')
                return false;

            ++i;
            return true;
        }

        bool valeur()
        {
            const char guillemet = ici();

            if (guillemet != '"' && guillemet != '\'')
                return false;

            for (++i; ici() != guillemet;)
            {
                if (ici() == 0 || ici() == '<')
                    return false;

                if (ici() != '&')
                    ++i;
                else if (! reference())
                    return false;
            }

            ++i;
            return true;
        }

        // A start tag, from its '<': its name kept open unless it closes itself.
        bool baliseOuvrante()
        {
            ++i;
            const auto n = nom();

            if (n.empty())
                return false;

            std::vector<std::string_view> attributs;

            for (blancs(); ici() != '>' && ! suit ("/>"); blancs())
            {
                // Each name once (the tree would keep both, and readers see the first), and no
                // more of them than a state could use.
                const auto a = nom();

                if (a.empty() || attributs.size() == attributsMax || std::find (attributs.begin(), attributs.end(), a) != attributs.end())
                    return false;

                attributs.push_back (a);
                blancs();
                if (ici() != '=')
                    return false;
                ++i;
                blancs();
                if (! valeur())
                    return false;
            }

            if (suit ("/>"))
            {
                i += 2;
                return true;
            }

            ++i;
            ouverts.push_back (n);
            return ouverts.size() <= profondeurMax;
        }

        bool element()
        {
            if (! baliseOuvrante())
                return false;

            while (! ouverts.empty())
            {
                if (suit ("</"))
                {
                    i += 2;
                    if (nom() != ouverts.back())
                        return false;
                    blancs();
                    if (ici() != '>')
                        return false;
                    ++i;
                    ouverts.pop_back();
                }
                else if (suit ("<!--"))
                {
                    if (! passer ("-->"))
                        return false;
                }
                else if (suit ("<![CDATA["))
                {
                    if (! passer ("]]>"))
                        return false;
                }
                else if (ici() == '<')
                {
                    if (! baliseOuvrante())
                        return false;
                }
                else if (ici() == '&')
                {
                    if (! reference())
                        return false;
                }
                else if (ici() == 0)
                {
                    return false;
                }
                else
                {
                    ++i;
                }
            }

            return true;
        }
    };

    // The framework's reading of a state blob, except that text which is not valid UTF-8 is
    // refused (the XML parser would read a malformed sequence past the end of the text), and so
    // is one that has not the shape of a state.
    std::unique_ptr<juce::XmlElement> xmlDuBlob (const void* data, int taille)
    {
        constexpr uint32_t magie = 0x21324356;   // "VC2!"
        constexpr size_t profondeurMax = 16;      // a state is two levels deep

        if (data == nullptr || taille <= 8 || juce::ByteOrder::littleEndianInt (data) != magie)
            return {};

        const auto longueur = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (longueur <= 0)
            return {};

        const char* texte = static_cast<const char*> (data) + 8;
        const int n = (int) ::strnlen (texte, (size_t) std::min (taille - 8, longueur));

        if (! juce::CharPointer_UTF8::isValidString (texte, n) || ! FormeDEtat ({ texte, (size_t) n }, profondeurMax).valide())
            return {};

        return juce::parseXML (juce::String::fromUTF8 (texte, n));
    }

    // A stored value as a number, if it is a finite one spelt whole.
    std::optional<double> valeurLue (const juce::var& valeur)
    {
        if (valeur.isString())
            return belvane::texte::lireNombre (valeur.toString());

        if ((valeur.isDouble() || valeur.isInt() || valeur.isInt64() || valeur.isBool()) && std::isfinite ((double) valeur))
            return (double) valeur;

        return std::nullopt;
    }
}

juce::ValueTree lireEtat (const void* data, int taille, const juce::Identifier& type)
{
    const auto xml = xmlDuBlob (data, taille);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type.toString()))
        return {};

    // The tree keeps its own type whatever case the blob used, so the next save writes it as is.
    juce::ValueTree etat (type);
    etat.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);

    // A value that does not read as a finite number would reach the engine as 0 or NaN: treat
    // it as missing. The others are stored as numbers, which the framework reads as they are.
    for (auto enfant : etat)
    {
        if (! enfant.hasProperty ("value"))
            continue;

        if (const auto v = valeurLue (enfant.getProperty ("value")))
            enfant.setProperty ("value", *v, nullptr);
        else
            enfant.removeProperty ("value", nullptr);
    }

    return etat;
}
