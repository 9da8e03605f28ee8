#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"

#include <gtest/gtest.h>

#include <limits>

using namespace belvane::texte;

// The three sign rules side by side, where they part: a figure that reads as zero, a negative
// zero, an integer printed without decimals, printf's rounding (an exact half goes to even), the
// infinities.
TEST (Texte, TroisReglesDeSigne)
{
    const auto m = u8 ("\xe2\x88\x92");
    const double inf = std::numeric_limits<double>::infinity();

    struct Cas { juce::String obtenu, attendu; };
    const Cas cas[] = {
        { virgule (-2.25, 1), "2,2" }, { virgule (2.35, 1), "2,4" }, { virgule (10.0, 0), "10" }, { virgule (0.5, 0), "0,5" },
        { signe (-3.24, 1), m + "3,2" }, { signe (0.4, 1), "+0,4" }, { signe (0.0, 1), "0,0" }, { signe (-0.04, 1), m + "0,0" },
        { signeSiNonNul (-0.04, 1), "0,0" }, { signeSiNonNul (0.04, 1), "0,0" }, { signeSiNonNul (-1.0, 0), m + "1" },
        { signeSiNonNul (-10.0, 0), m + "10" }, { signeSiNonNul (-11.54, 1), m + "11,5" }, { signeSiNonNul (0.06, 1), "+0,1" },
        { nombre (-1.254, 2), m + "1,25" }, { nombre (1.5, 1), "1,5" }, { nombre (-0.001, 2), "0,00" },
        { nombre (-inf, 1), u8 ("\xe2\x88\x92\xe2\x88\x9e") }, { nombre (inf, 1), "+inf" },
        { signeSiNonNul (-inf, 1), u8 ("\xe2\x88\x92\xe2\x88\x9e") }, { signe (-inf, 2), u8 ("\xe2\x88\x92\xe2\x88\x9e") },
        { virgule (std::nan (""), 1), u8 ("\xe2\x80\x94") },
    };

    for (size_t i = 0; i < std::size (cas); ++i)
        EXPECT_EQ (cas[i].obtenu, cas[i].attendu) << "case " << i;
}

// A number read from outside (a saved state, a command-line option) must be spelt whole: a
// prefix that happens to read as a number is not one.
TEST (Texte, UnNombreSEcritEnEntier)
{
    const auto m = u8 ("\xe2\x88\x92");
    struct Cas { juce::String texte; std::optional<double> attendu; };
    const Cas cas[] = {
        { "5", 5.0 }, { " -1.5 ", -1.5 }, { "+6", 6.0 }, { "2,5", 2.5 }, { m + "3,2", -3.2 }, { ".5", 0.5 }, { "5.", 5.0 },
        { "1e-05", 1e-5 }, { "-2.5E+1", -25.0 }, { "0", 0.0 },
        { "5-3", {} }, { "..5", {} }, { "6.5.5", {} }, { "--1", {} }, { "+-1", {} }, { "0x10", {} }, { "abc", {} },
        { "", {} }, { " ", {} }, { "-", {} }, { ".", {} }, { "1e", {} }, { "1e+", {} }, { "inf", {} }, { "nan", {} },
        { "1e999", {} }, { "12abc", {} }, { "1 2", {} }, { "1,5,", {} },
    };

    for (const auto& c : cas)
        EXPECT_EQ (lireNombre (c.texte), c.attendu) << c.texte;
}

// A message's parts put in place once: a value that holds a «%2» of its own (a file's name) is
// not filled in turn, and a «%» that is not a part stays.
TEST (Texte, LesPartiesDUnMessage)
{
    EXPECT_EQ (trf ("%1 et %2 donneraient la même sortie %3", { "a%2b.wav", "c%1.wav", "%3" }),
               juce::String (juce::CharPointer_UTF8 ("a%2b.wav et c%1.wav donneraient la même sortie %3")));
    EXPECT_EQ (trf ("Clip / Limit %1 % · %2", { "50", "x" }), "Clip / Limit 50 % · x");
    EXPECT_EQ (trn ("%1 fichier", "%1 fichiers", 2), "2 fichiers");
    EXPECT_EQ (trn ("%1 fichier", "%1 fichiers", 1), "1 fichier");
    EXPECT_EQ (trn ("%2 contient %1 endroit", "%2 contient %1 endroits", 0, { "x%1.flac" }), "x%1.flac contient 0 endroit");
}
