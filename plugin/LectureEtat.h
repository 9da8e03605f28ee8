#pragma once

#include <juce_data_structures/juce_data_structures.h>

// A saved state's blob read back: the framework's layout ("VC2!", a length, the XML text, a
// zero), the text checked before the parser sees it (valid UTF-8, no deeper than a state could
// be) and each PARAM's value after (a value that is not a finite number spelt whole is dropped,
// as if missing). Any thread; touches nothing but its arguments.
//
// The tree the blob holds, of type `type` whatever the case of its root's name; an invalid tree
// for anything else.
juce::ValueTree lireEtat (const void* data, int taille, const juce::Identifier& type);
