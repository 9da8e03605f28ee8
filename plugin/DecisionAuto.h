#pragma once

#include "belvane/autoreglage/Resultat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// The Auto decision on a captured buffer: the settings that bring the output to -10 LUFS
// without crushing more than 8 dB, and the line that explains them. `surEssai` sees the gain of
// each trial run.
//
// [Auto worker thread] Uses nothing but the capture and private engines (EssaisAuto).
belvane::autoreglage::Resultat calculerAuto (const juce::AudioBuffer<float>& capture, double frequence,
                                             const std::function<void (double)>& surEssai = {});
