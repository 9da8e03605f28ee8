#pragma once

#include "belvane/autoreglage/Resultat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// What the Auto decision aims at: the button's -10 LUFS with a -1 dBTP ceiling, unless an
// offline caller asks for another delivery target.
struct ObjectifAuto
{
    double lufs = -10.0;
    double plafond = -1.0;   // dBTP, within the Ceiling parameter's range
};

// The Auto decision on a captured buffer: the settings that bring the output to the target
// without crushing more than 8 dB, and the line that explains them. `surEssai` sees the gain of
// each trial run.
//
// [Auto worker thread] Uses nothing but the capture and private engines (EssaisAuto).
belvane::autoreglage::Resultat calculerAuto (const juce::AudioBuffer<float>& capture, double frequence,
                                             const std::function<void (double)>& surEssai = {},
                                             const ObjectifAuto& objectif = {});
