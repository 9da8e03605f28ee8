/*
 * Reports a failed command twice over, as a line for the reader and, with --json, an object for
 * programs, then hands back the exit code.
 */
#include "Echec.h"

#include "belvane/texte/Nombres.h"
#include "belvane/texte/Octets.h"

#include <iostream>

namespace commande
{

int echouer (const juce::String& ligne, const juce::String& message, int statut, bool json, const juce::var& document)
{
    if (ligne.isNotEmpty())
        std::cerr << ligne << "\n";

    if (json)
    {
        // The caller's object is filled in place, keeping its fields.
        juce::DynamicObject::Ptr o = document.getDynamicObject() != nullptr ? document.getDynamicObject() : new juce::DynamicObject();
        o->setProperty ("erreur", belvane::texte::pourProgrammes (message));
        o->setProperty ("statut", statut);
        std::cout << belvane::texte::enJson (juce::var (o.get())) << "\n";
    }

    return statut;
}

} // namespace commande
