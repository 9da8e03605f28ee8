/*
 * Collects a run's inputs and outputs and refuses an output that clashes with one already
 * declared. An output is compared with what came before it, so the inputs have to be given to
 * `lire` before the first `ecrire`.
 */
#include "Destinations.h"

#include "Fichier.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Octets.h"
#include "belvane/texte/Options.h"

#include <sys/stat.h>

namespace rendu
{

namespace
{
    using belvane::texte::trf;
}

void Destinations::lire (const juce::File& entree)
{
    entrees.push_back (entree);
}

void Destinations::ecrire (const juce::File& sortie)
{
    struct stat etat {};
    const auto chemin = sortie.getFullPathName();
    // stat follows symbolic links, so a link is judged by what it points to. A path that does not
    // exist yet passes.
    const bool existe = ::stat (belvane::texte::enOctets (sortie).c_str(), &etat) == 0;
    const bool peripherique = existe && S_ISCHR (etat.st_mode);

    if (existe && ! S_ISREG (etat.st_mode) && ! peripherique)
        throw belvane::texte::ErreurOption { trf ("%1 existe et n'est pas un fichier ordinaire (dossier, tube…) : rien n'y est écrit", { chemin }) };

    for (const auto& e : entrees)
        if (memeFichier (e, sortie))
            throw belvane::texte::ErreurOption { trf ("la sortie écraserait l'entrée : %1", { chemin }) };

    // A device takes every stream it is given (/dev/null twice is no loss).
    if (! peripherique)
        for (const auto& s : sorties)
            if (memeFichier (s, sortie))
                throw belvane::texte::ErreurOption { trf ("deux sorties iraient au même endroit : %1", { chemin }) };

    // Recorded once accepted, for the next outputs to be compared with.
    sorties.push_back (sortie);
}

} // namespace rendu
