/*
 * Measures each file given, writes the curves asked, then prints one report for all and judges it
 * against the target. A file that fails keeps its place with its error, so the others are still
 * measured; the exit code is worked out at the end from what was gathered.
 */
#include "ModeMesure.h"

#include "AffichageBilan.h"
#include "Chemins.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Octets.h"

#include <future>
#include <iostream>

namespace commande
{

using belvane::texte::enJson;
using belvane::texte::tr;
using belvane::texte::trf;

int mesurer (const Demande& d, const juce::File& ici)
{
    const auto& noms = d.fichiers;
    const bool json = d.json;
    const auto& cible = d.cible;
    const bool plusieurs = noms.size() > 1;

    std::vector<rendu::FichierMesure> fichiers;
    bool illisible = false;

    // A file counted twice would weigh twice in the album.
    for (int i = 0; i < noms.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (rendu::memeFichier (ici.getChildFile (noms[i]), ici.getChildFile (noms[j])))
                throw ErreurUsage { trf ("%1 est donné deux fois", { ici.getChildFile (noms[i]).getFullPathName() }) };

    for (const auto& nom : noms)
    {
        rendu::FichierMesure f;
        f.fichier = ici.getChildFile (nom);

        try
        {
            // The codecs read the file themselves, beside the report's reading.
            const auto fichier = rendu::ouvrir (f.fichier);
            f.bits = fichier->lecture->bits();
            f.flottant = fichier->lecture->flottant();
            // The task refers to `f`, which outlives the try. If the reading below throws, the
            // future's destructor waits for the task, so these references stay valid.
            auto codecs = std::async (std::launch::async, [&]
            {
                return d.codecs.has_value() ? rendu::mesurerCodecs (f.fichier, *d.codecs, d.travaux) : std::vector<rendu::MesureCodec>();
            });
            f.bilan = rendu::dresserBilan (fichier->source, d.courbe.has_value() || d.graphique.has_value());
            avertir (*fichier);
            // An error from the codecs comes out here, in this thread. The file's report is
            // already set and stays, but its curves are not written.
            f.codecs = codecs.get();
            ecrireTraces (*f.bilan, f.fichier, d, ici, plusieurs);
        }
        catch (const rendu::ErreurFichier& e)
        {
            std::cerr << tr ("ostral-rendu : ") << e.message << "\n";
            f.erreur = e.message;
            illisible = true;
        }
        catch (const rendu::ErreurCodec& e)
        {
            std::cerr << tr ("ostral-rendu : ") << e.message << "\n";
            f.erreur = e.message;
            illisible = true;
        }

        fichiers.push_back (std::move (f));
    }

    std::optional<rendu::BilanAlbum> album;
    // These point into `fichiers`, so they are taken once it has stopped growing.
    std::vector<const rendu::Bilan*> pistes;
    for (const auto& f : fichiers)
        if (f.bilan.has_value())
            pistes.push_back (&*f.bilan);

    // Depends on the files given, not on those read: two given and one unreadable still make an
    // album.
    if (fichiers.size() > 1)
        album = rendu::dresserBilanAlbum (pistes);

    if (json)
        std::cout << enJson (rendu::bilanEnJson (fichiers, album, cible)) << "\n";
    else
        std::cout << rendu::bilanEnTexte (fichiers, album, cible);

    bool conformes = true;

    if (cible.has_value())
    {
        for (const auto& f : fichiers)
            if (f.bilan.has_value())
                conformes = conformes && rendu::juger (*cible, f.bilan->integree, f.bilan->crete, f.codecs).conforme();
        if (album.has_value())
            conformes = conformes && rendu::juger (*cible, album->integree, album->crete).conforme();
    }

    // An unreadable file outranks a missed target.
    return illisible ? 1 : conformes ? 0 : 3;
}

} // namespace commande
