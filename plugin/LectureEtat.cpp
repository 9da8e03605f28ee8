#include "LectureEtat.h"

#include "belvane/texte/Nombres.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace
{
    // Steps over an XML text from position i to just past `fin`; to the end if it never comes.
    size_t passer (std::string_view texte, size_t i, std::string_view fin)
    {
        const auto p = texte.find (fin, i);
        return p == std::string_view::npos ? texte.size() : p + fin.size();
    }

    // Steps over a start tag from its '<' to just past its '>', quoted values included.
    size_t passerBalise (std::string_view texte, size_t i)
    {
        char guillemet = 0;

        for (++i; i < texte.size(); ++i)
        {
            const char c = texte[i];

            if (guillemet != 0)
                guillemet = c == guillemet ? 0 : guillemet;
            else if (c == '"' || c == '\'')
                guillemet = c;
            else if (c == '>')
                return i + 1;
        }

        return texte.size();
    }

    bool debutDeNom (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (unsigned char) c >= 0x80;
    }

    // Whether an XML text has the shape of a state, read as the framework's parser reads it:
    // elements nested at most `limite` deep (that parser recurses once per level: a deep enough
    // document overflows the stack of whichever thread loads it, and long before that it takes
    // seconds), and no markup but elements, comments, character data and the declaration at the
    // top. A DOCTYPE could define entities whose text the parser reads as more elements, and a
    // processing instruction inside an element sends the parser into an endless loop: both are
    // refused, as is any other '<' a state never holds.
    bool formeDEtat (std::string_view texte, int limite)
    {
        int profondeur = 0;
        bool dansLeDocument = false;

        for (size_t i = texte.find ('<'); i < texte.size(); i = texte.find ('<', i))
        {
            const auto suite = texte.substr (i);
            const char apres = suite.size() > 1 ? suite[1] : 0;

            if (suite.rfind ("<!--", 0) == 0)
                i = passer (texte, i + 4, "-->");
            else if (suite.rfind ("<![CDATA[", 0) == 0 && dansLeDocument)
                i = passer (texte, i + 9, "]]>");
            else if (suite.rfind ("<?", 0) == 0 && ! dansLeDocument)
                i = passer (texte, i + 2, "?>");
            else if (apres == '/' && suite.size() > 2 && debutDeNom (suite[2]))
            {
                --profondeur;
                i = passer (texte, i + 2, ">");   // the parser's own way: to the first '>'
            }
            else if (debutDeNom (apres))
            {
                const size_t fin = passerBalise (texte, i);
                const bool vide = fin >= 2 && texte[fin - 1] == '>' && texte[fin - 2] == '/';
                dansLeDocument = true;

                if (! vide && ++profondeur > limite)
                    return false;

                i = fin;
            }
            else
            {
                return false;
            }
        }

        return true;
    }

    // The framework's reading of a state blob, except that text which is not valid UTF-8 is
    // refused (the XML parser would read a malformed sequence past the end of the text), and so
    // is one that has not the shape of a state.
    std::unique_ptr<juce::XmlElement> xmlDuBlob (const void* data, int taille)
    {
        constexpr uint32_t magie = 0x21324356;   // "VC2!"
        constexpr int profondeurMax = 16;         // a state is two levels deep

        if (data == nullptr || taille <= 8 || juce::ByteOrder::littleEndianInt (data) != magie)
            return {};

        const auto longueur = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (longueur <= 0)
            return {};

        const char* texte = static_cast<const char*> (data) + 8;
        const int n = (int) ::strnlen (texte, (size_t) std::min (taille - 8, longueur));

        if (! juce::CharPointer_UTF8::isValidString (texte, n) || ! formeDEtat ({ texte, (size_t) n }, profondeurMax))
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
