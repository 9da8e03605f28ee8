/*
 * Turns a path into a source to read from, and words for the user whatever goes wrong. ouvrir
 * checks the path, opens a descriptor, hands it to ouvrirLecture inside a FluxLecture, then sets
 * up a source whose reads go through the Fichier it returns. Those reads leave behind where the
 * data ran out and what was damaged, so avertissements knows everything only once the source has
 * been read.
 */
#include "Fichier.h"

#include "Reconnaissance.h"
#include "Conversion.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Nombres.h"
#include "belvane/texte/Octets.h"

#include "RaisonSysteme.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rendu
{

using belvane::texte::minutes;
using belvane::texte::nombre;
using belvane::texte::tr;
using belvane::texte::trf;
using belvane::texte::trn;
using belvane::texte::u8;

namespace
{
    using belvane::texte::enOctets;

    // Where a file is or would be: its folder as the system resolves it (links followed), and
    // its name. Two names of one place meet here even before the file exists.
    std::string lieu (const juce::File& f)
    {
        char resolu[PATH_MAX];
        const auto dossier = enOctets (f.getParentDirectory());
        // A folder that cannot be resolved keeps its path as given, so two files in it still
        // compare by name.
        return (::realpath (dossier.c_str(), resolu) != nullptr ? std::string (resolu) : dossier) + "/" + enOctets (f.getFileName());
    }

    // A file read through the system's own calls, on its name's bytes. Its length is the one
    // it had when opened.
    class FluxLecture final : public juce::InputStream
    {
    public:
        explicit FluxLecture (int d) : descripteur (d)
        {
            struct stat etat {};
            // A failed fstat leaves −1, with which isExhausted is true from the start.
            longueur = ::fstat (descripteur, &etat) == 0 ? (juce::int64) etat.st_size : -1;
        }

        ~FluxLecture() override { ::close (descripteur); }

        juce::int64 getTotalLength() override { return longueur; }
        bool isExhausted() override { return position >= longueur; }

        int read (void* destination, int n) override
        {
            int lus = 0;
            while (lus < n)
            {
                // The system may give fewer bytes than asked, so the loop goes on from where the
                // last call stopped; a signal that interrupts the call only makes it start again.
                const auto k = ::read (descripteur, static_cast<char*> (destination) + lus, (size_t) (n - lus));
                if (k < 0 && errno == EINTR)
                    continue;
                // The end of the file and a real error end the loop alike: the caller sees a short
                // count, and position moves by the bytes received.
                if (k <= 0)
                    break;
                lus += (int) k;
            }
            position += lus;
            return lus;
        }

        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 ou) override
        {
            // position changes only once the descriptor has moved, so the two stay in step after a
            // failed seek.
            if (::lseek (descripteur, (off_t) ou, SEEK_SET) < 0)
                return false;
            position = ou;
            return true;
        }

    private:
        const int descripteur;
        juce::int64 longueur = -1, position = 0;
    };
}

bool memeFichier (const juce::File& a, const juce::File& b)
{
    if (a == b || lieu (a) == lieu (b))
        return true;

    // Two hard links differ in name and perhaps in folder, yet share device and inode. stat also
    // follows a link in the last part of the name, which lieu leaves as it is. If either file does
    // not exist, the answer is false.
    struct stat sa {}, sb {};
    return ::stat (enOctets (a).c_str(), &sa) == 0 && ::stat (enOctets (b).c_str(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::unique_ptr<Fichier> ouvrir (const juce::File& f, double frequence)
{
    struct stat etat {};
    const auto chemin = f.getFullPathName();

    if (::stat (enOctets (f).c_str(), &etat) != 0)
    {
        // Kept before the message is built, since making its strings may change errno.
        const int code = errno;
        throw ErreurFichier { code == ENOENT ? trf ("fichier introuvable : %1", { chemin })
                                             : trf ("impossible d'ouvrir %1 : %2", { chemin, ecriture::raisonSysteme (code) }) };
    }
    if (S_ISDIR (etat.st_mode))
        throw ErreurFichier { trf ("%1 est un dossier, pas un fichier audio", { chemin }) };
    // Checked before the open: opening a pipe for reading would block until something writes to
    // it.
    if (! S_ISREG (etat.st_mode))
        throw ErreurFichier { trf ("%1 n'est pas un fichier ordinaire (tube, périphérique…)", { chemin }) };

    // The framework's stream would only say that it failed: the system says why.
    const int descripteur = ::open (enOctets (f).c_str(), O_RDONLY | O_CLOEXEC);
    const int code = errno;

    if (descripteur < 0)
        throw ErreurFichier { trf ("impossible d'ouvrir %1 : %2", { chemin, ecriture::raisonSysteme (code) }) };

    auto fichier = std::make_unique<Fichier>();
    fichier->chemin = f;

    try
    {
        fichier->lecture = ouvrirLecture (std::make_unique<FluxLecture> (descripteur));
    }
    catch (const Illisible& e)
    {
        throw ErreurFichier { trf ("impossible de lire %1 : %2", { f.getFullPathName(), e.raison }) };
    }

    const auto& l = *fichier->lecture;

    if (l.canaux() < 1 || l.canaux() > 2)
        throw ErreurFichier { trf ("Ostral traite du mono ou de la stéréo : %1 a %2 canaux", { f.getFileName(), juce::String (l.canaux()) }) };

    // Written as a negation so that a NaN rate, which fails both comparisons, is refused too.
    if (! (l.frequence() >= frequenceMin && l.frequence() <= frequenceMax))
        throw ErreurFichier { trf ("%1 annonce %2 Hz : Ostral traite les fichiers de 8000 à 192000 Hz", { f.getFileName(), nombre (l.frequence(), 0) }) };

    auto& s = fichier->source;
    s.frequence = l.frequence();
    s.canaux = l.canaux();
    s.echantillons = l.disponibles();
    // The lambda holds a bare pointer: the Fichier stays at its heap address when its unique_ptr
    // moves, but no copy of this source may be read after the Fichier is gone.
    s.lire = [fi = fichier.get()] (juce::AudioBuffer<float>& bloc, int64_t debut, int n)
    {
        const int lus = fi->lecture->lire (bloc, 0, debut, n);

        // Keeps the earliest end seen, in frames at the file's own rate even when the source is
        // converted below. A read of 4096 at 96000 that gives 1000 sets fin to 97000; a later one
        // at 100000 that gives 0 leaves it there.
        if (lus < n && (fi->fin < 0 || debut + lus < fi->fin))
            fi->fin = debut + lus;
        return lus;
    };

    fichier->etiquettes = l.etiquettes();

    if (frequence > 0.0 && frequence != s.frequence)
    {
        // From here s runs at the new rate, while l still gives the file's: the tags' time
        // reference needs both.
        s = convertir (s, frequence);
        fichier->etiquettes.changerDeFrequence (l.frequence(), frequence);
    }
    return fichier;
}

juce::String avertissements (const Fichier& f, std::optional<ecriture::Conteneur> sortie)
{
    const auto& l = *f.lecture;
    // fin stays −1 when no read came short. It can also lie past the available frames, if a read
    // was asked beyond them, hence the minimum.
    const int64_t fin = f.fin >= 0 ? std::min (f.fin, l.disponibles()) : l.disponibles();
    const auto nom = f.chemin.getFileName();
    const juce::String debut = tr ("ostral-rendu : attention : ");
    juce::String lignes;

    // A header that claims nothing counts as 0 and never warns. With 480000 frames claimed at
    // 48000 Hz and an end at 240000, the line compares 5 s with 10 s.
    if (l.annonces() > fin)
        lignes << debut << trf ("%1 s'arrête à %2 alors que son en-tête annonce %3 : seul ce qui est là a été traité",
                                { nom, minutes ((double) fin / l.frequence()), minutes ((double) l.annonces() / l.frequence()) }) << "\n";

    if (l.abimees() > 0)
    {
        lignes << debut << trn ("%2 contient %1 endroit abîmé que le décodeur FLAC a dû sauter ou taire",
                                "%2 contient %1 endroits abîmés que le décodeur FLAC a dû sauter ou taire", l.abimees(), { nom });

        // Where silence stands for what was skipped: the first few spans say enough.
        juce::StringArray spans;
        for (size_t i = 0; i < std::min<size_t> (3, l.silences().size()); ++i)
            spans.add (minutes ((double) l.silences()[i].debut / l.frequence()) + u8 (" – ")
                       + minutes ((double) (l.silences()[i].debut + l.silences()[i].longueur) / l.frequence()));
        if (l.silences().size() > 3)
            spans.add (u8 ("…"));

        // Damage does not always leave a span of silence; the sentence then ends without this
        // part.
        if (! spans.isEmpty())
            lignes << trf (" ; silence à la place de %1", { spans.joinIntoString (", ") });
        lignes << "\n";
    }

    if (l.metadonneesAbimees() > 0)
        lignes << debut << trf ("%1 : des métadonnées FLAC sont abîmées, des étiquettes ont pu être perdues ; l'audio est entier", { nom }) << "\n";

    if (l.nonFinis() > 0)
        lignes << debut << trn ("%2 contient %1 échantillon non fini (NaN ou infini) ou démesuré (au-delà de +120 dBFS), traité comme du silence",
                                "%2 contient %1 échantillons non finis (NaN ou infinis) ou démesurés (au-delà de +120 dBFS), traités comme du silence",
                                l.nonFinis(), { nom }) << "\n";

    const auto& e = f.etiquettes;
    if (! e.coupees.isEmpty())
        lignes << debut << trf ("%1 : étiquettes trop longues, coupées à 64 Kio (à la fin d'un caractère) : %2",
                                { nom, e.coupees.joinIntoString (", ") }) << "\n";
    // With no output container given, the optional compares unequal to aiff and the line is left
    // out.
    if (sortie == ecriture::Conteneur::aiff && ! e.coupeesEnAiff().isEmpty())
        lignes << debut << trf ("%1 : étiquettes coupées à 8000 octets pour l'AIFF, que ses lecteurs ne lisent pas au-delà : %2",
                                { nom, e.coupeesEnAiff().joinIntoString (", ") }) << "\n";

    return lignes;
}

} // namespace rendu
