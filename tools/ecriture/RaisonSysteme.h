#pragma once

#include "belvane/texte/Langue.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>

namespace ecriture
{

// What the system said when a file could not be opened, read or written, as the end of a
// sentence in the user's language: the reason a user can act on (a full disk, a permission),
// never a bare «impossible».
inline juce::String raisonSysteme (int code)
{
    using belvane::texte::tr;

    switch (code)
    {
        case ENOSPC:       return tr ("plus de place sur le disque");
        case EDQUOT:       return tr ("quota de disque dépassé");
        case EFBIG:        return tr ("fichier trop grand pour ce système de fichiers");
        case EACCES:
        case EPERM:        return tr ("permission refusée");
        case EROFS:        return tr ("système de fichiers en lecture seule");
        case ENAMETOOLONG: return tr ("nom trop long pour le système de fichiers");
        case ENOENT:       return tr ("fichier ou dossier introuvable");
        case ENOTDIR:      return tr ("un élément du chemin n'est pas un dossier");
        case EISDIR:       return tr ("c'est un dossier");
        case ELOOP:        return tr ("trop de liens symboliques, qui tournent en boucle");
        case EMFILE:
        case ENFILE:       return tr ("trop de fichiers ouverts");
        case EIO:          return tr ("erreur d'entrée-sortie du disque");
        default:           return juce::String (std::strerror (code));
    }
}

} // namespace ecriture
