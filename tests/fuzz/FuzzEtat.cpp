// libFuzzer target: bytes as a saved state, through what the processor's setStateInformation
// reads a blob with before the framework replaces its tree.
#include "LectureEtat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* donnees, size_t taille)
{
    static const juce::Identifier type { "OSTRAL" };
    const auto etat = lireEtat (donnees, (int) std::min<size_t> (taille, 1 << 24), type);

    // Every value left must read as the parameters will read it.
    for (const auto& enfant : etat)
        if (enfant.hasProperty ("value") && ! std::isfinite ((double) enfant.getProperty ("value")))
            __builtin_trap();

    return 0;
}
