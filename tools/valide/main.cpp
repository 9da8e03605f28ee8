#include "Validation.h"

#include <iostream>

// ostral-valide PATH [--niveau N]: loads a plug-in through the framework's hosting and checks it
// as a host would drive it. Exit status 0 only when every check passed.
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    int niveau = 10;
    const int i = args.indexOf ("--niveau");

    if (i >= 0)
    {
        niveau = args[i + 1].getIntValue();
        args.removeRange (i, 2);
    }

    if (args.size() != 1)
    {
        std::cerr << "usage: ostral-valide PATH [--niveau N]\n"
                     "  PATH: a .vst3 bundle, an .lv2 bundle, or an installed LV2 plug-in's URI\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    Validation validation (args[0], niveau);
    const int echecs = validation.executer();

    if (echecs != 0)
        std::cout << (echecs < 0 ? 1 : echecs) << " check(s) failed\n";

    return echecs == 0 ? 0 : 1;
}
