/*
 * Puts a plug-in instance through what hosts do to it, one function per kind of behaviour, and
 * answers with an error text, empty when the check passes. Some functions stop at the first
 * problem, others collect what they find in a report. The audio checks share a path: fill a buffer
 * with repeatable noise, run it in place through traiter, and have sainement judge the output.
 * Parameters are looked up by name, and appliquer must come between changing values and reading
 * them back, since an LV2 plug-in applies changes only when it processes. The checks for
 * concurrent use keep a FilAudio running meanwhile and take their verdict from arreter.
 */
#include "Verifications.h"

#include "AidesVerification.h"
#include "CompteurAllocations.h"

#include "ostral/Parametres.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

namespace verifications
{

using namespace aides;
using ostral::parametres::continus;

juce::String ouvertureAChaud (juce::AudioPluginInstance&, const Contexte& contexte)
{
    // A second and third instance while the first lives, each opened, prepared and dropped.
    for (int i = 0; i < 2; ++i)
    {
        juce::String erreur;
        auto autre = contexte.fabrique (erreur);

        if (autre == nullptr)
            return "a second instance did not open: " + erreur;

        preparer (*autre, 44100.0, 256);
        // The buffer is exactly one block long, so each extra instance processes a single block.
        juce::AudioBuffer<float> b (canaux (*autre), 256);
        remplirBruit (b, 2, 0.5f, 3);
        traiter (*autre, b, 256);

        if (const auto e = sainement (b); e.isNotEmpty())
            return e;
    }

    return {};
}

juce::String programmes (juce::AudioPluginInstance& p, const Contexte&)
{
    // A format may hide a single program (JUCE's VST3 wrapper lists none below two).
    const int n = p.getNumPrograms();
    std::cout << "  " << n << " program(s), current " << p.getCurrentProgram() << ", first named \""
              << p.getProgramName (0) << "\"\n";

    // Zero passes too: the loop below then has nothing to select.
    if (n > 1)
        return juce::String (n) + " programs instead of one";

    for (int i = 0; i < n; ++i)
    {
        p.setCurrentProgram (i);
        if (p.getCurrentProgram() != i && n > 1)
            return "program " + juce::String (i) + " not selected";
        // The name itself is not judged, the call only has to return.
        p.getProgramName (i);
    }

    return {};
}

// Compares what the host sees with the table in Parametres.h. Problems are gathered rather than
// returned at once, so one run shows every mismatch.
juce::String parametresDeclares (juce::AudioPluginInstance& p, const Contexte&)
{
    juce::String rapport;

    for (const auto& a : continus)
    {
        auto* param = parametreNomme (p, a.nom);

        if (param == nullptr)
        {
            rapport << "missing " << a.nom << "; ";
            continue;
        }

        // Normalised 0 and 1 are the two ends of the range, so they must read as the table's
        // minimum and maximum.
        const float min = valeurTexte (*param, 0.0f), max = valeurTexte (*param, 1.0f);
        const float defaut = valeurTexte (*param, param->getDefaultValue());

        // The margin absorbs float rounding and is still a hundredth of a 0.1 step, so a value one
        // step off is caught.
        if (std::abs (min - a.minimum) > 1.0e-3f || std::abs (max - a.maximum) > 1.0e-3f || std::abs (defaut - a.defaut) > 1.0e-3f)
            rapport << a.nom << " reads " << min << ".." << max << " default " << defaut << "; ";

        // A step of 0.1 dB or 1 %: the value one step above the minimum reads as such.
        const float unPas = valeurTexte (*param, a.pas / (a.maximum - a.minimum));
        // With a range of 0 to 24 and a step of 0.1, the normalised value is 0.1 / 24, about
        // 0.0042, and must read 0.1.
        if (std::abs (unPas - (a.minimum + a.pas)) > 1.0e-3f)
            rapport << a.nom << " one step up reads " << unPas << "; ";

        std::cout << "  " << a.nom << ": " << param->getText (0.0f, 64) << " .. " << param->getText (1.0f, 64)
                  << ", default " << param->getText (param->getDefaultValue(), 64) << " " << param->getLabel()
                  << ", " << param->getNumSteps() << " steps, "
                  << (param->isAutomatable() ? "automatable" : "not automatable") << "\n";

        if (! param->isAutomatable())
            rapport << a.nom << " is not automatable; ";
    }

    // Delta is a switch, without a range or step to compare, so only its presence and its default
    // are checked.
    auto* delta = parametreNomme (p, ostral::parametres::delta.nom);

    if (delta == nullptr)
        rapport << "missing Delta; ";
    else if (delta->getDefaultValue() != 0.0f)
        rapport << "Delta is on by default; ";

    // Wrappers may add their own (a VST3 bypass): anything else is unexpected.
    for (auto* param : p.getParameters())
    {
        const auto nom = param->getName (100);

        if (! juce::StringArray (nomsOstral).contains (nom) && nom != "Bypass")
            rapport << "unexpected parameter " << nom << "; ";
    }

    return rapport;
}

juce::String textesDesParametres (juce::AudioPluginInstance& p, const Contexte& contexte)
{
    juce::String rapport;
    const bool lv2 = contexte.lv2;

    for (auto* param : p.getParameters())
    {
        const auto nom = param->getName (100);

        // An LV2 host makes its own Bypass from the bundle's "enabled" port, and reads its texts.
        if (lv2 && ! juce::StringArray (nomsOstral).contains (nom))
            continue;

        // Both ends are included, which makes 201 values per parameter.
        for (int i = 0; i <= 200; ++i)
        {
            // Value to text to value gives back the same text: the text says the value.
            const float v = (float) i / 200.0f;
            const auto texte = param->getText (v, 64);
            const float relu = param->getValueForText (texte);

            // Written as a negation so that NaN fails as well: its comparisons are false. The
            // texts are compared, not the numbers, because a text is rounded and several nearby
            // values may share it.
            if (! (relu >= 0.0f && relu <= 1.0f) || param->getText (relu, 64) != texte)
            {
                rapport << nom << ": \"" << texte << "\" reads back as " << relu << ", shown \""
                        << param->getText (relu, 64) << "\"; ";
                // One example per parameter is enough, otherwise a single bad conversion could
                // fill the report 201 times.
                break;
            }
        }

        param->setValueNotifyingHost (param->getDefaultValue());
        appliquer (p);

        // Compared with the text of the value the parameter now holds, not of the default that was
        // sent, since the two may differ slightly once applied.
        if (param->getCurrentValueAsText() != param->getText (param->getValue(), 1024))
            rapport << nom << ": the current value's text \"" << param->getCurrentValueAsText() << "\" is not its value's; ";
    }

    return rapport;
}

// Saves the state, scrambles the parameters, restores and compares. The starting values and the
// saved state must both be taken before the first change.
juce::String etatRestaure (juce::AudioPluginInstance& p, const Contexte&)
{
    juce::MemoryBlock etat;
    const auto avant = valeursNormalisees (p);
    p.getStateInformation (etat);

    // A fixed seed gives the same values in each run, so a failure can be reproduced.
    juce::Random hasard (7);
    for (auto* nom : nomsOstral)
        if (auto* param = parametreNomme (p, nom))
            param->setValueNotifyingHost (hasard.nextFloat());

    appliquer (p);
    juce::MemoryBlock autre;
    p.getStateInformation (autre);

    // If the saved state ignores the parameters, restoring it would prove nothing.
    if (autre == etat)
        return "the state did not change with the parameters";

    p.setStateInformation (etat.getData(), (int) etat.getSize());
    appliquer (p);
    const auto apres = valeursNormalisees (p);

    // Within half a step: a host keeps the unsnapped value it sent when the plug-in's own
    // value did not move. Delta is compared as the switch it is.
    const auto demiPas = [] (size_t i) { return 0.5f * continus[i].pas / (continus[i].maximum - continus[i].minimum); };

    // The continuous parameters come first, in table order, and Delta after them. For a step of
    // 0.1 over a range of 24, the tolerance is 0.5 * 0.1 / 24, about 0.002 normalised.
    for (size_t i = 0; i < avant.size(); ++i)
        if (i < continus.size() ? std::abs (avant[i] - apres[i]) > demiPas (i) : (avant[i] > 0.5f) != (apres[i] > 0.5f))
            return juce::String (nomsOstral[i]) + " came back as " + juce::String (apres[i]) + " instead of " + juce::String (avant[i]);

    return {};
}

// Nothing changes between the two calls, so content that varies by itself, such as a time, makes
// the check fail.
juce::String etatIdentique (juce::AudioPluginInstance& p, const Contexte&)
{
    juce::MemoryBlock a, b;
    p.getStateInformation (a);
    p.getStateInformation (b);
    return a == b ? juce::String() : "two states in a row differ";
}

juce::String latenceParFrequence (juce::AudioPluginInstance& p, const Contexte&)
{
    juce::String rapport;

    // The 44.1 and 48 kHz families, each with its double and quadruple.
    for (double f : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        // preparer also delivers pending notifications. Without that, a VST3 plug-in could still
        // show the latency of the previous rate.
        preparer (p, f, 512);
        const int lue = p.getLatencySamples();
        std::cout << "  " << f << " Hz: latency " << lue << "\n";

        if (lue != latenceAttendue (f))
            rapport << f << " Hz: latency " << lue << " instead of " << latenceAttendue (f) << "; ";
    }

    return rapport;
}

// Drives the plug-in hard at each pairing of rate and block size and measures how far the true
// peak passes the ceiling. Below level 2 that makes 6 runs (2 ways of preparing, 1 rate, 3 sizes),
// from level 2 on 64 (2, 4 and 8).
juce::String audioSurToutesLesFrequences (juce::AudioPluginInstance& p, const Contexte& contexte)
{
    auto* plafond = parametreNomme (p, ostral::parametres::plafond.nom);
    auto* entree = parametreNomme (p, ostral::parametres::entree.nom);

    if (plafond == nullptr || entree == nullptr)
        return juce::String ("no ") + ostral::parametres::plafond.nom + " or " + ostral::parametres::entree.nom + " parameter";

    juce::String rapport;
    // Lower than a real result here, so the first measured peak replaces it.
    double pire = -100.0;

    const std::vector<double> frequences = contexte.niveau < 2 ? std::vector<double> { 48000.0 }
                                                      : std::vector<double> { 44100.0, 48000.0, 96000.0, 192000.0 };
    const std::vector<int> tailles = contexte.niveau < 2 ? std::vector<int> { 16, 512, 1000 }
                                                : std::vector<int> { 1, 16, 64, 128, 256, 512, 1000, 1024 };

    // The first pass releases the plug-in before each preparation. The second prepares it again on
    // top of the previous one, so buffers and state must be renewed without a release in between.
    for (bool liberer : { true, false })
        for (double f : frequences)
            for (int taille : tailles)
            {
                if (liberer)
                    preparer (p, f, taille);
                else
                {
                    p.setRateAndBufferSizeDetails (f, taille);
                    p.prepareToPlay (f, taille);
                    appliquer (p);
                }

                // Loud noise driven 12 dB into a -1 dBTP ceiling.
                plafond->setValueNotifyingHost (plafond->getValueForText ("-1"));
                entree->setValueNotifyingHost (entree->getValueForText ("12"));
                // The ceiling and the input gain must be in force before the first block of noise,
                // or the start would be judged against old settings.
                appliquer (p);

                // A fifth of a second, 9600 samples at 48 kHz, keeps the runs with blocks of one
                // sample affordable.
                juce::AudioBuffer<float> b (canaux (p), (int) (0.2 * f));
                remplirBruit (b, 2, 0.5f, 11);
                traiter (p, b, taille);

                if (const auto e = sainement (b); e.isNotEmpty())
                {
                    rapport << f << " Hz, blocks of " << taille << ": " << e << "; ";
                    // A peak measured on unsound output would mean nothing and would spoil the
                    // worst value.
                    continue;
                }

                // Adding 1 turns dBTP into the distance from the -1 dBTP ceiling: -0.98 gives 0.02
                // and passes, -0.9 gives 0.1 and fails. The measurement skips the latency and 64
                // samples more, where the output is only starting.
                const double crete = cretePointe (b, p.getLatencySamples() + 64) + 1.0;
                pire = std::max (pire, crete);

                if (crete > 0.05)
                    rapport << f << " Hz, blocks of " << taille << ": true peak " << crete << " dB above the ceiling; ";
            }

    std::cout << "  worst true peak: " << pire << " dB from the ceiling\n";
    return rapport;
}

juce::String dispositions (juce::AudioPluginInstance& p, const Contexte& contexte)
{
    using CS = juce::AudioChannelSet;
    const auto originale = p.getBusesLayout();

    // An LV2 bundle fixes its ports: its one layout is the one it was built with.
    const bool lv2 = contexte.lv2;

    // Layouts are negotiated while the plug-in is not running, as hosts do.
    p.releaseResources();
    struct Cas { CS entree, sortie; bool accepte; };
    // Input and output must match, so mono to stereo is refused although each is accepted on its
    // own side.
    const Cas cas[] = { { CS::mono(), CS::mono(), ! lv2 }, { CS::stereo(), CS::stereo(), true },
                        { CS::mono(), CS::stereo(), false }, { CS::create5point1(), CS::create5point1(), false },
                        { CS::quadraphonic(), CS::quadraphonic(), false } };
    juce::String rapport;

    for (const auto& c : cas)
    {
        juce::AudioProcessor::BusesLayout d;
        d.inputBuses.add (c.entree);
        d.outputBuses.add (c.sortie);

        // This only asks and switches nothing, so the cases do not affect one another.
        if (p.checkBusesLayoutSupported (d) != c.accepte)
            rapport << c.entree.getDescription() << " -> " << c.sortie.getDescription()
                    << (c.accepte ? " refused" : " accepted") << "; ";
    }

    // Actually switching to mono and back works, and so does the audio in between.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (CS::mono());
    mono.outputBuses.add (CS::mono());

    if (lv2)
        std::cout << "  LV2: the bundle's stereo ports only\n";
    else if (! p.setBusesLayout (mono))
        rapport << "cannot switch to mono; ";
    else
    {
        preparer (p, frequenceDeBase, 512);
        juce::AudioBuffer<float> b (canaux (p), 4800);
        remplirBruit (b, 1, 0.5f, 5);
        traiter (p, b, 512);
        if (const auto e = sainement (b); e.isNotEmpty())
            rapport << "mono: " << e << "; ";
        // Running must stop again before the original layout is put back.
        p.releaseResources();
    }

    // Done even when the switch to mono was skipped or refused. The layout is read back as well,
    // since a call that reports success is not enough.
    if (! p.setBusesLayout (originale) || p.getBusesLayout() != originale)
        rapport << "the original layout was not restored; ";

    return rapport;
}

juce::String blocsPlusGrands (juce::AudioPluginInstance& p, const Contexte& contexte)
{
    // Prepared for 512, then handed 4096 at a time, as LV2 hosts may do. A VST3 host must not.
    if (! contexte.lv2)
    {
        std::cout << "  not an LV2 plug-in: hosts never exceed the prepared size\n";
        return {};
    }

    preparer (p, frequenceDeBase, 512);
    // Six blocks of 4096, eight times the prepared size.
    juce::AudioBuffer<float> entree (canaux (p), 4096 * 6);
    remplirBruit (entree, 2, 0.1f, 9);
    // traiter overwrites its buffer, so the input is kept apart for the comparison.
    juce::AudioBuffer<float> sortie;
    sortie.makeCopyOf (entree);
    traiter (p, sortie, 4096);

    if (const auto e = sainement (sortie); e.isNotEmpty())
        return e;

    // Quiet noise passes, delayed by the latency, as with small blocks.
    const int lat = p.getLatencySamples();
    float ecart = 0.0f;
    // Output sample k answers input sample k - lat. With a latency of 100 the comparison starts at
    // k = 2148, against input sample 2048, which leaves the start of the sound out.
    for (int k = lat + 2048; k < sortie.getNumSamples(); ++k)
        ecart = std::max (ecart, std::abs (sortie.getSample (0, k) - entree.getSample (0, k - lat)));

    return ecart < 0.05f ? juce::String() : "output differs from the delayed input by " + juce::String (ecart);
}

// Counts heap use inside processBlock over 50 blocks at each size. Allocating can block the audio
// thread for an unpredictable time, so the expected count is zero.
juce::String allocations (juce::AudioPluginInstance& p, const Contexte&)
{
    juce::String rapport;

    for (int taille : { 1, 64, 512, 1000, 4096 })
    {
        // Preparing may allocate, so it stays outside the watched part.
        preparer (p, frequenceDeBase, taille);
        juce::AudioBuffer<float> b (canaux (p), taille);
        juce::MidiBuffer midi;
        size_t vues = 0;

        for (int i = 0; i < 50; ++i)
        {
            // A new seed for each block, and a level above full scale, so the plug-in has peaks to
            // hold back while it is watched.
            remplirBruit (b, 2, 1.5f, (uint32_t) i);
            // Made after the noise and dropped at the end of each turn, so that only processBlock
            // lies between its start and the reading of its counts.
            const SurveillanceAllocations surveillance;
            p.processBlock (b, midi);
            vues += surveillance.allocations() + surveillance.liberations();
        }

        if (vues != 0)
            rapport << vues << " allocations or frees in 50 blocks of " << taille << "; ";
    }

    return rapport;
}

juce::String automation (juce::AudioPluginInstance& p, const Contexte&)
{
    // Every parameter moves every 32 samples while loud noise plays; the ceiling moves too, so
    // the bound is the highest it can take: 0 dBTP, full scale.
    juce::Random hasard (21);
    juce::AudioBuffer<float> b (canaux (p), 48000);
    remplirBruit (b, 2, 1.0f, 13);
    // 48000 samples in blocks of 32 make 1500 rounds of changes, each made just before its block
    // is processed.
    traiter (p, b, 32, [&] (int)
    {
        for (auto* nom : nomsOstral)
            if (auto* param = parametreNomme (p, nom))
                param->setValueNotifyingHost (hasard.nextFloat());
    });

    if (const auto e = sainement (b); e.isNotEmpty())
        return e;

    const auto* parametreDelta = parametreNomme (p, ostral::parametres::delta.nom);
    const bool delta = parametreDelta != nullptr && parametreDelta->getValue() > 0.5f;
    // The largest absolute sample over all channels. Full scale is 1.0, which is 0 dB.
    const float pic = b.getMagnitude (0, b.getNumSamples());
    return pic <= 1.0f || delta ? juce::String() : "sample peak " + juce::String (pic) + " above full scale";
}

// Throws random values, text lengths and odd texts at the parameters, then checks that the plug-in
// still gives sound output with whatever values were left.
juce::String fuzzParametres (juce::AudioPluginInstance& p, const Contexte& contexte)
{
    // An LV2 host reads texts itself, with its own parser: only a VST3 plug-in reads them.
    const bool textesDuPlugin = ! contexte.lv2;
    juce::Random hasard (5);
    const char* const textes[] = { "", "abc", "-1e40", "1e40", "nan", "inf", "-inf", "  12,5 ", "0x10", "\xc3\xa9" };

    for (int i = 0; i < 2000; ++i)
        for (auto* param : p.getParameters())
        {
            const float v = hasard.nextFloat();
            param->setValue (v);
            // A length limit from 1 to 64 characters, so very short texts are asked for too. The
            // result is dropped: the call only has to return.
            param->getText (v, 1 + hasard.nextInt (64));
            if (! textesDuPlugin)
                continue;

            // The 10 is the number of texts above and must change with the list. The last text is
            // not ASCII, hence the explicit UTF-8.
            const float lu = param->getValueForText (juce::String (juce::CharPointer_UTF8 (textes[hasard.nextInt (10)])));

            // Whatever the text, the result must be a normalised value. NaN fails here as well.
            if (! (lu >= 0.0f && lu <= 1.0f))
                return param->getName (100) + ": a text reads as " + juce::String (lu);
        }

    juce::AudioBuffer<float> b (canaux (p), 4096);
    remplirBruit (b, 2, 1.0f, 17);
    traiter (p, b, 512);
    return sainement (b);
}

// Changes random parameters from the message thread while another thread processes audio. The
// picks come from the full list, so one added by a wrapper, such as Bypass, is moved too.
juce::String parametresConcurrents (juce::AudioPluginInstance& p, const Contexte&)
{
    FilAudio audio (p, 256);
    juce::Random hasard (3);

    for (int i = 0; i < 500; ++i)
    {
        auto* param = p.getParameters()[hasard.nextInt (p.getParameters().size())];
        // The gesture brackets the change, as when a user takes hold of a control and lets it go.
        param->beginChangeGesture();
        param->setValueNotifyingHost (hasard.nextFloat());
        param->endChangeGesture();
        // Spreads the 500 changes over about half a second or more, so they fall across many audio
        // blocks, and lets notifications through.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return audio.arreter();
}

juce::String etatConcurrent (juce::AudioPluginInstance& p, const Contexte&)
{
    juce::MemoryBlock etat;
    // Taken before either thread starts; from then on the blob is only read.
    p.getStateInformation (etat);
    FilAudio audio (p, 512);

    // The host restores a state from a background thread of its own while audio runs. The
    // hosting layer may need the message thread meanwhile: keep it turning.
    std::atomic<bool> fini { false };
    std::thread fond ([&]
    {
        for (int i = 0; i < 200; ++i)
            p.setStateInformation (etat.getData(), (int) etat.getSize());
        // Set last, so the loop below keeps the message thread turning until all 200 restores have
        // returned.
        fini = true;
    });

    while (! fini)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // The flag is raised just before the thread ends, so it must still be joined: destroying a
    // joinable std::thread ends the program.
    fond.join();
    return audio.arreter();
}

juce::String editeur (juce::AudioPluginInstance& p, const Contexte& contexte)
{
    if (! p.hasEditor())
    {
        std::cout << "  no editor: nothing to open\n";
        return {};
    }

    // Without a display the check fails rather than passing quietly, since the editor was never
    // tried.
    if (! juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return "the plug-in has an editor, but there is no display to open it on";

    // Opens the editor, lets it live for 300 ms of messages so that it can paint and run its
    // timers, and closes it on return, while its instance still exists.
    const auto ouvrir = [] (juce::AudioPluginInstance& instance) -> juce::String
    {
        std::unique_ptr<juce::AudioProcessorEditor> e (instance.createEditorIfNeeded());
        if (e == nullptr)
            return "hasEditor() but no editor";
        e->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        return {};
    };

    // A host may open the window before it ever prepares the plug-in: no sample rate yet.
    juce::String erreur;
    if (auto neuve = contexte.fabrique (erreur))
    {
        if (auto r = ouvrir (*neuve); r.isNotEmpty())
            return "before any preparation: " + r;
    }
    else
        return "a fresh instance: " + erreur;

    // While audio runs: the window's timer reads the meters, and the audio thread still never
    // allocates.
    FilAudio audio (p, 512);
    // An early return here is fine for the audio thread: the destructor of FilAudio stops it.
    if (auto r = ouvrir (p); r.isNotEmpty())
        return "while audio runs: " + r;

    // Read once the editor is closed again, so the count covers its opening, its life and its
    // closing.
    const auto allocations = audio.allocationsVues();
    if (auto r = audio.arreter(); r.isNotEmpty())
        return r;
    if (allocations != 0)
        return juce::String (allocations) + " allocations or frees on the audio thread while the editor was open";

    return {};
}

} // namespace verifications
