#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>

namespace ecriture
{

// What the system said when a file could not be opened, read or written, as the end of a
// French sentence: the reason a user can act on (a full disk, a permission), never a bare
// «impossible».
inline juce::String raisonSysteme (int code)
{
    const auto u8 = [] (const char* t) { return juce::String (juce::CharPointer_UTF8 (t)); };

    switch (code)
    {
        case ENOSPC:       return u8 ("plus de place sur le disque");
        case EDQUOT:       return u8 ("quota de disque d\xc3\xa9pass\xc3\xa9");
        case EFBIG:        return u8 ("fichier trop grand pour ce syst\xc3\xa8me de fichiers");
        case EACCES:
        case EPERM:        return u8 ("permission refus\xc3\xa9" "e");
        case EROFS:        return u8 ("syst\xc3\xa8me de fichiers en lecture seule");
        case ENAMETOOLONG: return u8 ("nom trop long pour le syst\xc3\xa8me de fichiers");
        case ENOENT:       return u8 ("fichier ou dossier introuvable");
        case ENOTDIR:      return u8 ("un \xc3\xa9l\xc3\xa9ment du chemin n'est pas un dossier");
        case EISDIR:       return u8 ("c'est un dossier");
        case ELOOP:        return u8 ("trop de liens symboliques, qui tournent en boucle");
        case EMFILE:
        case ENFILE:       return u8 ("trop de fichiers ouverts");
        case EIO:          return u8 ("erreur d'entr\xc3\xa9" "e-sortie du disque");
        default:           return juce::String (std::strerror (code));
    }
}

} // namespace ecriture
