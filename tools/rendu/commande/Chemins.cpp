/*
 * Works out where a command's files go, checks those places before the work, and writes the curves
 * and pictures after it. destinationDuRendu and destinationTrace hold the naming rules;
 * verifierDestinations and ecrireTraces both go through the latter when there are several files,
 * so the path checked is the path written. A refused combination of options leaves as an
 * ErreurUsage. Relative names are resolved against the folder `ici` that the caller passes.
 */
#include "Chemins.h"

#include "AffichageBilan.h"
#include "Destinations.h"
#include "EcritureAudio.h"
#include "Graphique.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Octets.h"

#include <climits>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace commande
{

using belvane::texte::enOctets;
using belvane::texte::trf;

juce::File destinationTrace (const juce::String& donne, const juce::File& entree, const char* extension,
                             const juce::File& ici, bool plusieurs)
{
    // An absolute path in `donne` replaces `ici`. With several files it names a folder: "courbes"
    // and "a/titre.wav" give "courbes/titre.csv".
    const auto lieu = ici.getChildFile (donne);
    return plusieurs ? lieu.getChildFile (entree.getFileNameWithoutExtension() + extension) : lieu;
}

void verifierTraces (const Demande& d, const juce::File& ici, const juce::StringArray& noms)
{
    // Pointers to the options themselves, so that comparing addresses tells which one to name in
    // the message.
    for (const auto* trace : { &d.courbe, &d.graphique })
    {
        if (! trace->has_value())
            continue;

        const auto dossier = ici.getChildFile (**trace);
        // stat follows symbolic links, so a link to a folder is accepted.
        if (struct stat etat {}; ::stat (enOctets (dossier).c_str(), &etat) != 0 || ! S_ISDIR (etat.st_mode))
            throw ErreurUsage { trf ("%1 attend un dossier existant avec plusieurs fichiers : %2",
                                     { dansLaLangue (trace == &d.courbe ? "--courbe" : "--graphique"), dossier.getFullPathName() }) };

        // The traces keep only the name without folder or extension: "a/titre.wav" and
        // "b/titre.flac" would both write "titre.csv". Each pair is compared once, the earlier
        // file named first.
        for (int i = 0; i < noms.size(); ++i)
            for (int j = 0; j < i; ++j)
                if (ici.getChildFile (noms[i]).getFileNameWithoutExtension() == ici.getChildFile (noms[j]).getFileNameWithoutExtension())
                    throw ErreurUsage { trf ("%1 et %2 donneraient la même courbe dans %3", { noms[j], noms[i], dossier.getFullPathName() }) };
    }
}

juce::File dossierCourant()
{
    char chemin[PATH_MAX];
    // JUCE's own answer serves only when getcwd fails, for instance when the path is longer than
    // the buffer.
    return ::getcwd (chemin, sizeof (chemin)) != nullptr ? juce::File (belvane::texte::depuisOctets (chemin))
                                                           : juce::File::getCurrentWorkingDirectory();
}

// The second file named, or else a name made from the first, in the same folder: "voix.flac" gives
// "voix-ostral.wav". With no file at all, the demo's output in `ici`.
juce::File destinationDuRendu (const Demande& d, const juce::File& ici)
{
    if (d.fichiers.isEmpty())
        return ici.getChildFile ("ostral-demo-sortie.wav");

    const auto source = ici.getChildFile (d.fichiers[0]);
    return d.fichiers.size() > 1 ? ici.getChildFile (d.fichiers[1])
                                 : source.getSiblingFile (source.getFileNameWithoutExtension() + "-ostral.wav");
}

// Goes through what the command will read and write, in the same cases as the naming functions
// above; a new output must be declared here too. Inputs are declared before outputs.
void verifierDestinations (const Demande& d, const juce::File& ici)
{
    // Several files count as several inputs only when measuring; in a render the second one is the
    // output.
    const bool plusieurs = d.mesure && d.fichiers.size() > 1;
    rendu::Destinations destinations;

    if (plusieurs)
        verifierTraces (d, ici, d.fichiers);

    if (d.mesure)
    {
        for (const auto& f : d.fichiers)
            destinations.lire (ici.getChildFile (f));
    }
    else if (! d.fichiers.isEmpty())
    {
        destinations.lire (ici.getChildFile (d.fichiers[0]));
        // Auto asked with a single file has no render to declare; a second file name brings one.
        if (! d.autoDemande || d.fichiers.size() > 1)
            destinations.ecrire (destinationDuRendu (d, ici));
    }
    else
    {
        // The demo writes its input as well as its render, so both are declared.
        destinations.ecrire (ici.getChildFile ("ostral-demo-entree.wav"));
        destinations.ecrire (destinationDuRendu (d, ici));
    }

    // The codecs read the written file back, and try renders beside it.
    if (d.codecs.has_value() && ! d.mesure && ecriture::EcritureAudio::versPeripherique (destinationDuRendu (d, ici)))
        throw ErreurUsage { trf ("%1 lit le fichier écrit : pas avec une sortie vers un périphérique", { dansLaLangue ("--codec") }) };

    const std::pair<const std::optional<juce::String>*, const char*> traces[] = { { &d.courbe, ".csv" }, { &d.graphique, ".png" } };
    for (const auto& [trace, extension] : traces)
    {
        if (! trace->has_value())
            continue;

        // A render's curve is the written file's, read back: a device gives nothing back.
        if (! d.mesure && ecriture::EcritureAudio::versPeripherique (destinationDuRendu (d, ici)))
            throw ErreurUsage { trf ("%1 lit le fichier écrit : pas avec une sortie vers un périphérique",
                                     { dansLaLangue (trace == &d.courbe ? "--courbe" : "--graphique") }) };

        // One trace per input, under the names ecrireTraces will use. The extension is added
        // there, so the PNG check below is not needed.
        if (plusieurs)
        {
            for (const auto& f : d.fichiers)
                destinations.ecrire (destinationTrace (**trace, ici.getChildFile (f), extension, ici, true));
            continue;
        }

        const auto lieu = ici.getChildFile (**trace);
        destinations.ecrire (lieu);

        // The picture is a PNG: a file named otherwise would lie about what it holds.
        if (trace == &d.graphique && ! lieu.hasFileExtension ("png") && ! ecriture::EcritureAudio::versPeripherique (lieu))
            throw ErreurUsage { trf ("%1 écrit une image PNG : « %2 » n'a pas l'extension .png",
                                     { dansLaLangue ("--graphique"), cite (lieu.getFileName()) }) };
    }
}

// `plusieurs` must have the value verifierDestinations worked out, or the traces would go to paths
// that were not checked.
void ecrireTraces (const rendu::Bilan& b, const juce::File& entree, const Demande& d, const juce::File& ici, bool plusieurs,
                   const std::vector<rendu::Reduction>& reductions)
{
    if (d.courbe.has_value())
    {
        const auto csv = rendu::courbeEnCsv (b.courbe);
        ecriture::ecrireFichier (destinationTrace (*d.courbe, entree, ".csv", ici, plusieurs), csv.data(), csv.size());
    }

    if (d.graphique.has_value())
    {
        // An album's target is the whole record's: no track is judged on it alone.
        const auto cible = d.album.has_value() ? std::nullopt : visee (d) ? std::optional<rendu::Cible> (cibleDuRendu (d)) : d.cible;
        // Without an album, the target drawn is the render's own when visee says there is one,
        // otherwise d.cible as given.
        const auto png = rendu::enPng (rendu::dessinerCourbe (b, belvane::texte::lisible (entree.getFileName()), cible, reductions));
        ecriture::ecrireFichier (destinationTrace (*d.graphique, entree, ".png", ici, plusieurs), png.getData(), png.getSize());
    }
}

// On the error stream, so that the warnings do not mix with results sent to standard output.
void avertir (const rendu::Fichier& f, std::optional<ecriture::Conteneur> sortie)
{
    std::cerr << rendu::avertissements (f, sortie);
}

} // namespace commande
