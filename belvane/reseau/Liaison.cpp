/*
 * Fills the member's three callbacks: one builds the parameter list as JSON-ready objects, the
 * other two pass a received value on to the host gestures.
 */
#include "Liaison.h"

#include "belvane/Gestes.h"

namespace belvane::reseau
{

void brancher (Membre& membre, juce::AudioProcessorValueTreeState& arbre)
{
    membre.lireParametres = [&arbre]
    {
        juce::Array<juce::var> liste;

        for (auto* p : arbre.processor.getParameters())
        {
            // Only ranged parameters are listed, as the own-unit value below needs their range.
            auto* r = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (r == nullptr)
                continue;

            const float valeur = r->getValue();
            auto texte = r->getCurrentValueAsText();
            const auto unite = r->getLabel();

            // The unit is added once: "-6.0" with label "dB" becomes "-6.0 dB", while "-6.0 dB"
            // stays as it is.
            if (unite.isNotEmpty() && ! texte.endsWith (unite))
                texte << " " << unite;

            liste.add (objet ({ { "id", r->getParameterID() }, { "nom", r->getName (40) }, { "valeur", (double) valeur },
                                { "brut", (double) r->convertFrom0to1 (valeur) }, { "texte", texte },
                                { "pas", r->getNumSteps() } }));
        }

        return juce::var (liste);
    };

    membre.reglerValeur = [&arbre] (const juce::String& id, float v) { poserGesteNormalise (arbre, id, v); };
    membre.reglerBrut = [&arbre] (const juce::String& id, float v) { poserGeste (arbre, id, v); };
}

} // namespace belvane::reseau
