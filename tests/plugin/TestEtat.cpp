/*
 * Saves and loads the plugin's state through getStateInformation and setStateInformation, and
 * checks both the bytes written and the settings that result. Handmade states come from blob,
 * which frames a text with a magic number, an announced length and a closing zero; poserTout and
 * valeurs set and read the five parameters in the order of ids. Tests of refusal start from
 * reglagesPerso, so a load that took effect would show as a difference. The last test mutates a
 * real saved state and checks that a change of settings implies a valid frame and values within
 * bounds.
 */
#include "Aides.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
    using Valeurs = std::array<float, 5>;
    // The order here fixes the meaning of each index in Valeurs: 0 is entree, 4 is delta. The
    // reglages constants, the expected arrays and the use of bornes in the last test rely on the
    // same order.
    const char* const ids[] = { "entree", "plafond", "caractere", "douceur", "delta" };

    Valeurs valeurs (const OstralProcessor& p)
    {
        Valeurs v;
        for (int i = 0; i < 5; ++i)
            v[(size_t) i] = lireParametre (p, ids[i]);
        return v;
    }

    void poserTout (OstralProcessor& p, const Valeurs& v)
    {
        for (int i = 0; i < 5; ++i)
            poserParametre (p, ids[i], v[(size_t) i]);
    }

    // Lays out four bytes of magic, four of length, the text and one zero byte, with both integers
    // little-endian. The length is passed apart from the text so that a test can announce a
    // different one. It is cut to 32 bits: 0x80000000 is written as 00 00 00 80 and reads back as
    // a negative int.
    juce::MemoryBlock blob (uint32_t magie, int64_t longueurAnnoncee, const std::string& texte)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream sortie (b, false);
        sortie.writeInt ((int) magie);
        sortie.writeInt ((int) longueurAnnoncee);
        sortie.write (texte.data(), texte.size());
        sortie.writeByte (0);
        return b;
    }

    constexpr uint32_t magie = 0x21324356;   // "VC2!"
    // Each value differs from the default at the same index, so a setting that was reset and one
    // that was left alone can be told apart.
    const Valeurs reglagesPerso { 7.5f, -3.2f, 80.0f, 12.0f, 1.0f };
    const Valeurs reglagesDefaut { 0.0f, -1.0f, 50.0f, 30.0f, 0.0f };
}

TEST (Etat, AllerRetourEntreDeuxInstances)
{
    OstralProcessor a, b, c;
    poserTout (a, reglagesPerso);
    juce::MemoryBlock etat;
    a.getStateInformation (etat);
    b.setStateInformation (etat.getData(), (int) etat.getSize());
    // The comparison is exact: a value such as -3.2f must come back from the text as the same
    // float, not merely a close one.
    EXPECT_EQ (valeurs (b), reglagesPerso);

    // A fresh instance's state restores the defaults.
    OstralProcessor neuf;
    neuf.getStateInformation (etat);
    // c is moved off the defaults first. A parameter absent from a state keeps its value, as
    // EnfantsPartiels shows, so the defaults have to be written out in the state for this to pass.
    poserTout (c, reglagesPerso);
    c.setStateInformation (etat.getData(), (int) etat.getSize());
    EXPECT_EQ (valeurs (c), reglagesDefaut);
}

TEST (Etat, OctetsDuBlob)
{
    OstralProcessor p;
    poserParametre (p, "entree", 3.5f);
    juce::MemoryBlock etat;
    p.getStateInformation (etat);

    const auto* octets = static_cast<const uint8_t*> (etat.getData());
    // Stops on a short block, since the code below indexes up to byte 7 and subtracts 9, the size
    // of the frame: 4 for the magic, 4 for the length and 1 for the closing zero.
    ASSERT_GT (etat.getSize(), 9u);
    EXPECT_EQ (octets[0], 0x56);
    EXPECT_EQ (octets[1], 0x43);
    EXPECT_EQ (octets[2], 0x32);
    EXPECT_EQ (octets[3], 0x21);

    // Assembled byte by byte, so the check does not depend on the byte order of the machine.
    const uint32_t longueur = (uint32_t) octets[4] | (uint32_t) octets[5] << 8
                              | (uint32_t) octets[6] << 16 | (uint32_t) octets[7] << 24;
    EXPECT_EQ (longueur, etat.getSize() - 9);
    EXPECT_EQ (octets[etat.getSize() - 1], 0);

    const std::string texte (reinterpret_cast<const char*> (octets + 8), longueur);
    EXPECT_EQ (std::strlen (texte.c_str()), longueur);   // no zero inside the text
    EXPECT_EQ (texte.find ('\n'), std::string::npos);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ (texte.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OSTRAL>", 0), 0u);

    const auto xml = juce::parseXML (juce::String (texte));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "OSTRAL");
    EXPECT_EQ (xml->getNumAttributes(), 0);

    // The children are expected in alphabetical order of id, not in parameter order, and attendues
    // is arranged to match: 3.5 is the entree set above, the rest are defaults.
    const char* const alphabetique[] = { "caractere", "delta", "douceur", "entree", "plafond" };
    const double attendues[] = { 50.0, 0.0, 30.0, 3.5, -1.0 };
    ASSERT_EQ (xml->getNumChildElements(), 5);

    for (int i = 0; i < 5; ++i)
    {
        const auto* enfant = xml->getChildElement (i);
        EXPECT_EQ (enfant->getTagName(), "PARAM");
        EXPECT_EQ (enfant->getNumAttributes(), 2);
        EXPECT_EQ (enfant->getStringAttribute ("id"), alphabetique[i]);
        EXPECT_NEAR (enfant->getDoubleAttribute ("value"), attendues[i], 1.0e-6);
    }
}

TEST (Etat, RacineEnMinusculesAcceptee)
{
    OstralProcessor p;
    const std::string texte = "<ostral><PARAM id=\"entree\" value=\"4.2\"/></ostral>";
    const auto donnees = blob (magie, (int64_t) texte.size(), texte);
    p.setStateInformation (donnees.getData(), (int) donnees.getSize());
    EXPECT_FLOAT_EQ (lireParametre (p, "entree"), 4.2f);

    // The next save is written with the tree's own type.
    juce::MemoryBlock etat;
    p.getStateInformation (etat);
    // Skips the 8 header bytes and leaves out the closing zero, hence the size minus 9.
    const auto sauve = juce::String::fromUTF8 (static_cast<const char*> (etat.getData()) + 8, (int) etat.getSize() - 9);
    EXPECT_TRUE (sauve.contains ("<OSTRAL>")) << sauve;
}

TEST (Etat, EnfantsPartiels)
{
    OstralProcessor p;
    poserTout (p, reglagesPerso);
    const std::string texte = "<OSTRAL><PARAM id=\"plafond\" value=\"-2.5\"/><PARAM id=\"entree\" value=\"1.0\"/>"
                              "<PARAM id=\"inconnu\" value=\"9\"/><AUTRE/></OSTRAL>";
    const auto donnees = blob (magie, (int64_t) texte.size(), texte);
    p.setStateInformation (donnees.getData(), (int) donnees.getSize());
    // Only the two known ids move, although they come in the reverse of the parameter order. The
    // unknown id and the AUTRE element are passed over without refusing the rest, and the three
    // parameters with no child keep their values from reglagesPerso.
    EXPECT_EQ (valeurs (p), (Valeurs { 1.0f, -2.5f, 80.0f, 12.0f, 1.0f }));

    // A child without a value gives its parameter the default.
    const std::string sansValeur = "<OSTRAL><PARAM id=\"caractere\"/></OSTRAL>";
    const auto d2 = blob (magie, (int64_t) sansValeur.size(), sansValeur);
    p.setStateInformation (d2.getData(), (int) d2.getSize());
    EXPECT_FLOAT_EQ (lireParametre (p, "caractere"), 50.0f);
    // entree keeps the 1.0 of the previous load: a second state changes only what it names.
    EXPECT_FLOAT_EQ (lireParametre (p, "entree"), 1.0f);
}

TEST (Etat, LongueurPlusGrandeQueLesDonnees)
{
    OstralProcessor p;
    const std::string texte = "<OSTRAL><PARAM id=\"douceur\" value=\"77\"/></OSTRAL>";
    // An announced length past the end of the data is no reason to refuse: the text then runs to
    // the end of the block, and the closing zero may be absent.
    auto donnees = blob (magie, (int64_t) texte.size() + 5000, texte);
    donnees.setSize (donnees.getSize() - 1);   // and without the trailing zero
    p.setStateInformation (donnees.getData(), (int) donnees.getSize());
    EXPECT_FLOAT_EQ (lireParametre (p, "douceur"), 77.0f);
}

// Each case gets its own processor set to reglagesPerso and must leave all five values as they
// were. Where a text carries entree at 9 against the 7.5 already set, applying even the part
// before the damage would show.
TEST (Etat, DonneesRefuseesLaissentLesReglages)
{
    const std::string bon = "<OSTRAL><PARAM id=\"entree\" value=\"9\"/></OSTRAL>";
    struct Cas { const char* nom; juce::MemoryBlock donnees; };
    std::vector<Cas> cas;

    // Magic and length are both right, but not one byte of text follows them.
    auto huit = blob (magie, (int64_t) bon.size(), bon);
    huit.setSize (8);
    cas.push_back ({ "8 octets", huit });
    cas.push_back ({ "mauvaise magie", blob (0x21324357, (int64_t) bon.size(), bon) });
    cas.push_back ({ "longueur nulle", blob (magie, 0, bon) });
    cas.push_back ({ "longueur negative", blob (magie, -5, bon) });
    // As a signed 32-bit int this is -2147483648, so it belongs with the negative lengths rather
    // than with the large ones.
    cas.push_back ({ "longueur 0x80000000", blob (magie, (int64_t) 0x80000000u, bon) });
    cas.push_back ({ "pas du XML", blob (magie, 11, "hello world") });
    const std::string etranger = "<AUTRE><PARAM id=\"entree\" value=\"9\"/></AUTRE>";
    cas.push_back ({ "racine etrangere", blob (magie, (int64_t) etranger.size(), etranger) });
    cas.push_back ({ "vide", juce::MemoryBlock() });
    // 0xf0 opens a four-byte UTF-8 sequence and 0x28 cannot continue one, while the markup around
    // them is well formed.
    const std::string malForme = "<OSTRAL><PARAM id=\"entree\" value=\"9\"/>\xf0\x28</OSTRAL>";
    cas.push_back ({ "UTF-8 mal forme", blob (magie, (int64_t) malForme.size(), malForme) });

    // Nesting the parser would recurse into until the stack overflows (or for seconds), plain
    // or hidden from a naive scan behind a closing tag's quote; an entity that would expand into
    // more elements.
    std::string profond = "<OSTRAL><PARAM id=\"entree\" value=\"9\"/>", fin = "</OSTRAL>";
    for (int i = 0; i < 100000; ++i)
    {
        profond += "<a>";
        fin.insert (0, "</a>");
    }
    cas.push_back ({ "100000 niveaux", blob (magie, (int64_t) (profond + fin).size(), profond + fin) });
    // A scan that pairs quotes would open a string at the quote inside the closing b tag and end
    // it at the one before the closing root, seeing none of the 20 levels in between.
    std::string cache = "<OSTRAL><PARAM id=\"entree\" value=\"9\"/><b></b \">";
    for (int i = 0; i < 20; ++i)
        cache += "<a>";
    cache += "\"</OSTRAL>";
    cas.push_back ({ "niveaux derriere un guillemet", blob (magie, (int64_t) cache.size(), cache) });
    // The nested elements stand only in the entity's text; the reference inside the root is what
    // would bring them in.
    const std::string entite = "<!DOCTYPE OSTRAL [<!ENTITY e \"<a><a><a></a></a></a>\">]>"
                               "<OSTRAL><PARAM id=\"entree\" value=\"9\"/>&e;</OSTRAL>";
    cas.push_back ({ "entite", blob (magie, (int64_t) entite.size(), entite) });
    const std::string instruction = "<?xml version=\"1.0\"?> <OSTRAL><PARAM id=\"entree\" value=\"9\"/><?>on\"FT8\"?> LA";
    cas.push_back ({ "instruction dans un element (le parseur tournait sans fin)", blob (magie, (int64_t) instruction.size(), instruction) });
    const std::string attributMalForme = "<?xml version=\"1.0\"?> <OSTRAL><PARAM iond\" val-8<?xml version=\"1\"0.0\"/></OSTRAL>";
    cas.push_back ({ "attribut mal forme", blob (magie, (int64_t) attributMalForme.size(), attributMalForme) });
    // Taking either value would move entree: x is not a number and would give the default 0, the
    // second would give 9.
    const std::string double_ = "<OSTRAL><PARAM id=\"entree\" value=\"x\" value=\"9\"/></OSTRAL>";
    cas.push_back ({ "attribut en double", blob (magie, (int64_t) double_.size(), double_) });

    for (auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        OstralProcessor p;
        poserTout (p, reglagesPerso);
        p.setStateInformation (c.donnees.getData(), (int) c.donnees.getSize());
        EXPECT_EQ (valeurs (p), reglagesPerso);
    }
}

TEST (Etat, ValeurNonNumeriqueDonneLeDefaut)
{
    OstralProcessor p;
    poserTout (p, reglagesPerso);
    const std::string texte = "<OSTRAL><PARAM id=\"entree\" value=\"nan\"/><PARAM id=\"plafond\" value=\"-inf\"/></OSTRAL>";
    const auto donnees = blob (magie, (int64_t) texte.size(), texte);
    p.setStateInformation (donnees.getData(), (int) donnees.getSize());
    EXPECT_FLOAT_EQ (lireParametre (p, "entree"), 0.0f);
    // -inf gives the default -1.0 and not the minimum -6.0: an infinite value counts as missing
    // and is not clamped.
    EXPECT_FLOAT_EQ (lireParametre (p, "plafond"), -1.0f);
    EXPECT_FLOAT_EQ (lireParametre (p, "caractere"), 80.0f);
}

// A value is a number spelt whole, or it is missing: the parameter takes its default.
TEST (Etat, ValeursQuiNeSontPasDesNombres)
{
    struct Cas { const char* valeur; float attendue; };
    // plafond starts at -3.2, so an expected -1.0 shows that the default was applied. The row -2-1
    // rules out reading just the leading -2, and 1e400 is beyond the range of a double. A decimal
    // comma, spaces around the number, an exponent and the Unicode minus sign U+2212 are accepted;
    // that last literal is split because its hex escape would otherwise take in the digit 3.
    const Cas cas[] = { { "abc", -1.0f }, { "", -1.0f }, { "0x10", -1.0f }, { "-2-1", -1.0f }, { "--3", -1.0f },
                        { "1e400", -1.0f }, { "-2.5", -2.5f }, { "-2,5", -2.5f }, { "\xe2\x88\x92" "3", -3.0f },
                        { " -4 ", -4.0f }, { "-5e0", -5.0f } };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.valeur);
        OstralProcessor p;
        poserTout (p, reglagesPerso);
        const std::string texte = std::string ("<OSTRAL><PARAM id=\"plafond\" value=\"") + c.valeur + "\"/></OSTRAL>";
        const auto donnees = blob (magie, (int64_t) texte.size(), texte);
        p.setStateInformation (donnees.getData(), (int) donnees.getSize());
        EXPECT_FLOAT_EQ (lireParametre (p, "plafond"), c.attendue);
        EXPECT_FLOAT_EQ (lireParametre (p, "entree"), reglagesPerso[0]);
    }
}

TEST (Etat, BlobsAleatoiresEtMutes)
{
    OstralProcessor p;
    juce::MemoryBlock modele;
    {
        OstralProcessor source;
        poserTout (source, reglagesPerso);
        source.getStateInformation (modele);
    }

    // The fixed seed gives the same sequence of blobs on each run, so a failing essai number can
    // be found again.
    juce::Random hasard (1234);
    const auto& bornes = ostral::parametres::tous;
    int valides = 0;

    for (int essai = 0; essai < 4000; ++essai)
    {
        juce::MemoryBlock donnees;

        // One trial in four is 0 to 63 bytes of noise. The others start from the real state and
        // take one to six mutations, which leaves many of them close enough to valid to be parsed.
        if (essai % 4 == 0)
        {
            donnees.setSize ((size_t) hasard.nextInt (64));
            hasard.fillBitsRandomly (donnees.getData(), donnees.getSize());
        }
        else
        {
            donnees = modele;
            const int mutations = 1 + hasard.nextInt (6);

            for (int m = 0; m < mutations; ++m)
            {
                auto* o = static_cast<uint8_t*> (donnees.getData());   // a cut may have moved it
                const int i = hasard.nextInt ((int) donnees.getSize());
                switch (hasard.nextInt (3))
                {
                    case 0: o[i] = (uint8_t) hasard.nextInt (256); break;
                    case 1: o[i] ^= (uint8_t) (1 << hasard.nextInt (8)); break;
                    default: donnees.setSize ((size_t) i); break;
                }
                // A cut at i = 0 empties the block, and a further mutation would have no byte to
                // pick.
                if (donnees.getSize() == 0)
                    break;
            }
        }

        // modele holds reglagesPerso, so starting from the defaults makes a successful load
        // visible as a difference.
        poserTout (p, reglagesDefaut);
        p.setStateInformation (donnees.getData(), (int) donnees.getSize());
        const auto v = valeurs (p);

        // Without the framing, nothing may change; whatever changes stays a legal setting.
        const auto* o = static_cast<const uint8_t*> (donnees.getData());
        // The top byte is cast before its shift because 0x80 << 24 does not fit in an int. The sum
        // is then read as signed, so a length with its top bit set is negative and does not count
        // as a frame.
        const bool cadre = donnees.getSize() > 8 && o[0] == 0x56 && o[1] == 0x43 && o[2] == 0x32 && o[3] == 0x21
                           && (int32_t) (o[4] | o[5] << 8 | o[6] << 16 | (uint32_t) o[7] << 24) > 0;

        if (v != reglagesDefaut)
        {
            ++valides;
            ASSERT_TRUE (cadre) << "essai " << essai;
            for (size_t i = 0; i < 5; ++i)
            {
                EXPECT_TRUE (std::isfinite (v[i]));
                EXPECT_GE (v[i], bornes[i].minimum);
                EXPECT_LE (v[i], bornes[i].maximum);
            }
        }
    }

    // Both kinds were really exercised: blobs that changed the settings, and blobs that did not.
    EXPECT_GT (valides, 100);
    EXPECT_LT (valides, 3900);
}
