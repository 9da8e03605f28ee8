/*
 * Opens an audio file as a Source that the render can pull blocks from, and afterwards words what
 * the reading found wrong with it. `ouvrir` rules out what cannot be handled, step by step, each
 * with its own message, then wires the source's `lire` to the decoder and converts the rate if
 * asked. That `lire` notes in `fin` where the samples really stopped, so `avertissements` is
 * complete only once the source has been read.
 */
#include "Fichier.h"

#include "AffichageBilan.h"
#include "Conversion.h"

#include "belvane/texte/Nombres.h"

#include "RaisonSysteme.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rendu
{

using belvane::texte::nombre;
using belvane::texte::u8;

bool memeFichier (const juce::File& a, const juce::File& b)
{
    // Comparing paths first also settles files that do not exist yet, for which stat fails.
    if (a == b || a.getLinkedTarget() == b.getLinkedTarget())
        return true;

    struct stat sa {}, sb {};
    // Device and inode together name a file, whatever the path: this catches hard links and links
    // among the parent folders.
    return stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::unique_ptr<Fichier> ouvrir (const juce::File& f, double frequence)
{
    struct stat etat {};
    const auto chemin = f.getFullPathName();

    if (::stat (chemin.toRawUTF8(), &etat) != 0)
    {
        // Kept at once: building the message makes calls that may change errno.
        const int code = errno;
        throw ErreurFichier { code == ENOENT ? u8 ("fichier introuvable : ") + chemin
                                             : u8 ("impossible d'ouvrir ") + chemin + " : " + ecriture::raisonSysteme (code) };
    }
    if (S_ISDIR (etat.st_mode))
        throw ErreurFichier { chemin + " est un dossier, pas un fichier audio" };
    // Refused before the open below, which on a pipe would wait for a writer.
    if (! S_ISREG (etat.st_mode))
        throw ErreurFichier { chemin + u8 (" n'est pas un fichier ordinaire (tube, périphérique…)") };

    // The framework's stream would only say that it failed: the system says why.
    const int essai = ::open (chemin.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    const int code = errno;

    if (essai < 0)
        throw ErreurFichier { u8 ("impossible d'ouvrir ") + chemin + " : " + ecriture::raisonSysteme (code) };
    ::close (essai);

    auto fichier = std::make_unique<Fichier>();
    fichier->chemin = f;

    try
    {
        fichier->lecture = LectureAudio::ouvrir (f.createInputStream());
    }
    catch (const Illisible& e)
    {
        throw ErreurFichier { "impossible de lire " + f.getFullPathName() + " : " + e.raison };
    }

    const auto& l = *fichier->lecture;

    if (l.canaux() < 1 || l.canaux() > 2)
        throw ErreurFichier { u8 ("Ostral traite du mono ou de la stéréo : ") + f.getFileName() + " a "
                              + juce::String (l.canaux()) + " canaux" };

    // Written as a negated range so that a NaN rate, for which both comparisons are false, is
    // refused too.
    if (! (l.frequence() >= frequenceMin && l.frequence() <= frequenceMax))
        throw ErreurFichier { f.getFileName() + " annonce " + nombre (l.frequence(), 0)
                              + u8 (" Hz : Ostral traite les fichiers de 8000 à 192000 Hz") };

    auto& s = fichier->source;
    s.frequence = l.frequence();
    s.canaux = l.canaux();
    s.echantillons = l.disponibles();
    // The lambda holds a bare pointer to the Fichier, whose address stays the same when the
    // unique_ptr is returned. The source must therefore not be read once its Fichier is gone.
    s.lire = [fi = fichier.get()] (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
    {
        const int lus = fi->lecture->lire (bloc, 0, debut, n);

        // Keeps the earliest end seen, in the file's own samples. 100 samples had out of 1024
        // asked at 44000 set it to 44100; a short read further on does not move it.
        if (lus < n && (fi->fin < 0 || debut + lus < fi->fin))
            fi->fin = debut + lus;
        return lus;
    };

    fichier->etiquettes = l.etiquettes();

    // Last, as the conversion starts from the complete source. Positions kept in the tags are
    // moved to the new rate along with it.
    if (frequence > 0.0 && frequence != s.frequence)
    {
        s = convertir (s, frequence);
        fichier->etiquettes.changerDeFrequence (l.frequence(), frequence);
    }
    return fichier;
}

juce::String avertissements (const Fichier& f)
{
    const auto& l = *f.lecture;
    // Negative means that no read came up short; the decoder's own count then stands.
    const int64_t fin = f.fin >= 0 ? std::min (f.fin, l.disponibles()) : l.disponibles();
    const auto nom = f.chemin.getFileName();
    const juce::String debut = "ostral-rendu : attention : ";
    juce::String lignes;

    // Times are at the file's rate, not the converted one: at 44100 Hz, 2646000 samples announced
    // and 1323000 found read as 60 s and 30 s.
    if (l.annonces() > fin)
        lignes << debut << nom << u8 (" s'arrête à ") << minutes ((double) fin / l.frequence())
               << u8 (" alors que son en-tête annonce ") << minutes ((double) l.annonces() / l.frequence())
               << u8 (" : seul ce qui est là a été traité\n");

    if (l.abimees() > 0)
    {
        lignes << debut << nom << " contient " << juce::String (l.abimees())
               << u8 (" endroit(s) abîmé(s) que le décodeur FLAC a dû sauter ou taire");

        // Where silence stands for what was skipped: the first few spans say enough.
        juce::StringArray spans;
        for (size_t i = 0; i < std::min<size_t> (3, l.silences().size()); ++i)
            spans.add (minutes ((double) l.silences()[i].debut / l.frequence()) + u8 (" – ")
                       + minutes ((double) (l.silences()[i].debut + l.silences()[i].longueur) / l.frequence()));
        // A fourth span or more is summed up by an ellipsis.
        if (l.silences().size() > 3)
            spans.add (u8 ("…"));

        if (! spans.isEmpty())
            lignes << u8 (" ; silence à la place de ") << spans.joinIntoString (", ");
        lignes << "\n";
    }

    if (l.nonFinis() > 0)
        lignes << debut << nom << " contient " << juce::String (l.nonFinis())
               << u8 (" échantillon(s) non fini(s) (NaN ou infini) ou démesuré(s) (au-delà de +120 dBFS), traités comme du silence\n");

    return lignes;
}

} // namespace rendu
