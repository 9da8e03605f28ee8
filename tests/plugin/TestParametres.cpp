/*
 * Checks what the host sees of the processor: the parameters in index order with their ranges,
 * steps, defaults and texts, then the bus layouts and the plugin's identity. Values go in through
 * poserParametre, a parameter's text conversion or the raw stored value, and come out through
 * lireParametre or lireReglages. The four float parameters are compared with the table attendus,
 * while the bool delta, last at index 4, is checked apart.
 */
#include "Aides.h"

#include <gtest/gtest.h>

namespace
{
    // Limits, step and default are in the parameter's own unit, not normalised to 0..1. The
    // default text leaves out the unit, which the host gets separately as the label.
    struct ParametreAttendu
    {
        const char* id;
        const char* nom;
        float min, max, pas, defaut;
        const char* unite;
        const char* texteDefaut;
    };

    // The host's view, in index order.
    const ParametreAttendu attendus[] = {
        { "entree", "Input", 0.0f, 24.0f, 0.1f, 0.0f, "dB", "0.0" },
        { "plafond", "Ceiling", -6.0f, 0.0f, 0.1f, -1.0f, "dBTP", "-1.0" },
        { "caractere", "Clip / Limit", 0.0f, 100.0f, 1.0f, 50.0f, "%", "50" },
        { "douceur", "Soft", 0.0f, 100.0f, 1.0f, 30.0f, "%", "30" },
    };
}

TEST (Parametres, TableauVuParLHote)
{
    OstralProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 5);

    for (int i = 0; i < 4; ++i)
    {
        const auto& a = attendus[i];
        SCOPED_TRACE (a.id);
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (f->getParameterID(), a.id);
        EXPECT_EQ (f->getVersionHint(), 1);
        EXPECT_EQ (f->getName (100), a.nom);
        EXPECT_FLOAT_EQ (f->range.start, a.min);
        EXPECT_FLOAT_EQ (f->range.end, a.max);
        EXPECT_FLOAT_EQ (f->range.interval, a.pas);
        EXPECT_FLOAT_EQ (f->get(), a.defaut);
        // getDefaultValue is normalised, so it is converted back before the comparison. The cast
        // to the base class is needed because AudioParameterFloat overrides the method as private.
        EXPECT_FLOAT_EQ (f->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (f)->getDefaultValue()), a.defaut);
        EXPECT_EQ (f->getLabel(), a.unite);
        EXPECT_EQ (f->getCurrentValueAsText(), a.texteDefaut);
    }

    auto* delta = dynamic_cast<juce::AudioParameterBool*> (params[4]);
    ASSERT_NE (delta, nullptr);
    EXPECT_EQ (delta->getParameterID(), "delta");
    EXPECT_EQ (delta->getName (100), "Delta");
    EXPECT_EQ (delta->getVersionHint(), 1);
    EXPECT_FALSE (delta->get());
    EXPECT_EQ (delta->getLabel(), "");
}

TEST (Parametres, ReglagesParDefautEgauxAuxParametres)
{
    OstralProcessor p;
    const auto r = p.lireReglages();
    // Comparing with a default-built Reglages and then with literals catches a default changed in
    // one place as well as one changed in both.
    const ostral::Reglages defaut;
    EXPECT_EQ (r.entree, defaut.entree);
    EXPECT_EQ (r.plafond, defaut.plafond);
    EXPECT_EQ (r.caractere, defaut.caractere);
    EXPECT_EQ (r.douceur, defaut.douceur);
    EXPECT_EQ (r.delta, defaut.delta);
    EXPECT_EQ (r.entree, 0.0f);
    EXPECT_EQ (r.plafond, -1.0f);
    EXPECT_EQ (r.caractere, 50.0f);
    EXPECT_EQ (r.douceur, 30.0f);
    EXPECT_FALSE (r.delta);
}

TEST (Parametres, DeltaAllumeStrictementAuDessusDeLaMoitie)
{
    OstralProcessor p;
    auto* brut = p.parametres().getRawParameterValue ("delta");

    // Storing the raw value goes past the parameter's own rounding to 0 or 1, which lets 0.5 and
    // 0.5001 reach the threshold in lireReglages.
    brut->store (0.5f);
    EXPECT_FALSE (p.lireReglages().delta);
    brut->store (0.5001f);
    EXPECT_TRUE (p.lireReglages().delta);
    brut->store (1.0f);
    EXPECT_TRUE (p.lireReglages().delta);
}

TEST (Parametres, ValeursAccrocheesAuPas)
{
    struct Cas { const char* id; float demande, attendu; };
    // Steps count from the start of the range. For plafond, -2.34 is 3.66 above -6, or 36.6 steps
    // of 0.1, which rounds to 37 and gives -2.3. For entree, 6.04 is 60.4 steps and falls back to
    // 6.0.
    const Cas cas[] = {
        { "entree", 6.04f, 6.0f },
        { "entree", 6.06f, 6.1f },
        { "plafond", -0.96f, -1.0f },
        { "plafond", -2.34f, -2.3f },
        { "caractere", 42.4f, 42.0f },
        { "douceur", 12.6f, 13.0f },
    };

    OstralProcessor p;

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.id);
        poserParametre (p, c.id, c.demande);
        EXPECT_NEAR (lireParametre (p, c.id), c.attendu, 1.0e-5f);
    }
}

TEST (Parametres, TexteDeLHote)
{
    OstralProcessor p;
    struct Cas { const char* id; const char* texte; float attendu; };
    // Infinite text is clamped to the range and nan gives the default, yet abc reads as 0 and not
    // as the default 30 of douceur. A saved state follows another rule: there, infinite or
    // unreadable values give the default.
    const Cas cas[] = {
        { "entree", "6.3", 6.3f }, { "entree", "nan", 0.0f }, { "entree", "inf", 24.0f }, { "entree", "-inf", 0.0f },
        { "plafond", "nan", -1.0f }, { "plafond", "-2.5 dBTP", -2.5f }, { "caractere", "nan", 50.0f }, { "douceur", "abc", 0.0f },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (std::string (c.id) + " " + c.texte);
        auto* param = p.parametres().getParameter (c.id);
        const float v = param->getValueForText (c.texte);
        // This also fails on NaN, for which both comparisons are false.
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        EXPECT_NEAR (param->convertFrom0to1 (v), c.attendu, 1.0e-4f);
    }
}

TEST (Parametres, DispositionsDeBus)
{
    using CS = juce::AudioChannelSet;
    struct Cas { CS entree, sortie; bool accepte; };
    // Input and output must match and be mono or stereo. 5.1, quadraphonic and disabled buses are
    // refused even when the two sides agree.
    const Cas cas[] = {
        { CS::mono(), CS::mono(), true },
        { CS::stereo(), CS::stereo(), true },
        { CS::create5point1(), CS::create5point1(), false },
        { CS::mono(), CS::stereo(), false },
        { CS::stereo(), CS::mono(), false },
        { CS::disabled(), CS::disabled(), false },
        { CS::quadraphonic(), CS::quadraphonic(), false },
    };

    OstralProcessor p;

    for (const auto& c : cas)
    {
        SCOPED_TRACE ((c.entree.getDescription() + " -> " + c.sortie.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout disposition;
        disposition.inputBuses.add (c.entree);
        disposition.outputBuses.add (c.sortie);
        EXPECT_EQ (p.checkBusesLayoutSupported (disposition), c.accepte);
    }
}

TEST (Parametres, IdentiteDuPlugin)
{
    OstralProcessor p;
    EXPECT_EQ (p.getName(), "Ostral");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    // There is a single program, so index 3 is out of range; the call is ignored and the current
    // program stays 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Entree");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Sortie");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
}
