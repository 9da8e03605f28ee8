#include "EcritureAudio.h"

#include "EcrivainFlac.h"
#include "RaisonSysteme.h"

#include "belvane/texte/Langue.h"
#include "belvane/texte/Octets.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ecriture
{

namespace
{
    using belvane::texte::depuisOctets;
    using belvane::texte::enOctets;
    using belvane::texte::tr;
    using belvane::texte::trf;

    // The hidden files being written, for the signal handler: fixed buffers, since a handler may
    // only call what is async-signal-safe (unlink, raise) and read lock-free atomics. One place
    // per writer at work, on any thread.
    constexpr int places = 64;
    char enCours[places][4096] = {};
    std::atomic<bool> pret[places] = {};
    std::mutex verrouPlaces;   // taking and leaving a place; never in the handler

    extern "C" void surSignal (int signal)
    {
        for (int i = 0; i < places; ++i)
            if (pret[i].load())
                ::unlink (enCours[i]);

        std::signal (signal, SIG_DFL);
        std::raise (signal);
    }

    // The place of the handler's list that now holds `temporaire`, or −1 when all are taken
    // (the file is then removed on failure and by the next write, but not on a signal).
    int suivre (const juce::File& temporaire)
    {
        static const bool installe = []
        {
            for (int s : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL })
                std::signal (s, surSignal);
            return true;
        }();
        juce::ignoreUnused (installe);

        const auto chemin = enOctets (temporaire);
        const std::lock_guard<std::mutex> garde (verrouPlaces);

        for (int i = 0; i < places; ++i)
            if (! pret[i].load() && chemin.size() < sizeof (enCours[i]))
            {
                std::memcpy (enCours[i], chemin.c_str(), chemin.size() + 1);
                pret[i].store (true);
                return i;
            }

        return -1;
    }

    void oublier (int& place)
    {
        if (place >= 0)
        {
            const std::lock_guard<std::mutex> garde (verrouPlaces);
            pret[place].store (false);
        }

        place = -1;
    }

    // The hidden name's fixed part after the destination's name, and the most its suffix
    // «PID-HASARD» takes: a process id of up to 10 digits, a dash, 8 hex digits.
    constexpr const char* marque = ".partiel-";
    constexpr int suffixeMax = 10 + 1 + 8, nomMax = 255;

    // «.NAME.partiel-»; a NAME too long for the whole to fit in a name keeps its first bytes
    // (whole characters) and gains a hash of the whole, so that two long names stay apart.
    std::string prefixe (const juce::File& destination)
    {
        const std::string nom = enOctets (destination.getFileName());
        const auto place = (size_t) nomMax - suffixeMax - std::strlen (marque) - 1;

        if (nom.size() <= place)
            return "." + nom + marque;

        uint64_t empreinte = 14695981039346656037ull;   // FNV-1a
        for (unsigned char c : nom)
            empreinte = (empreinte ^ c) * 1099511628211ull;

        size_t garde = place - 17;
        while (garde > 0 && (static_cast<unsigned char> (nom[garde]) & 0xc0) == 0x80)
            --garde;   // never cut a UTF-8 character in two

        char hache[17];
        std::snprintf (hache, sizeof (hache), "%016llx", (unsigned long long) empreinte);
        return "." + nom.substr (0, garde) + "~" + hache + marque;
    }

    bool chiffres (const std::string& s, const char* permis)
    {
        return ! s.empty() && s.find_first_not_of (permis) == std::string::npos;
    }

    // Whether the suffix after the prefix is one this writer makes, and the writer is gone:
    // «PID-HASARD» with a process that no longer exists, or «HASARD» alone (written by an
    // earlier version, whose writer is long gone). Anything else is not ours.
    bool suffixeMort (const std::string& suite)
    {
        const auto tiret = suite.find ('-');
        const char* hexa = "0123456789abcdef";

        if (tiret == std::string::npos)
            return suite.size() <= 8 && chiffres (suite, hexa);

        const auto pid = suite.substr (0, tiret), hasard = suite.substr (tiret + 1);

        if (pid.size() > 10 || ! chiffres (pid, "0123456789") || hasard.size() > 8 || ! chiffres (hasard, hexa))
            return false;

        const long long numero = std::stoll (pid);
        return numero > 0 && numero <= std::numeric_limits<pid_t>::max() && ::kill ((pid_t) numero, 0) != 0 && errno == ESRCH;
    }

    // Every output is put in place here, whole and on the disk: renamed over its destination in
    // one step (never a moment without either file), the rename itself on the disk too (the
    // folder that holds it, synchronised). 0, or the errno of the rename.
    int placer (const juce::File& temporaire, const juce::File& destination)
    {
        if (std::rename (enOctets (temporaire).c_str(), enOctets (destination).c_str()) != 0)
            return errno;

        if (const int d = ::open (enOctets (destination.getParentDirectory()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0)
        {
            ::fsync (d);
            ::close (d);
        }
        return 0;
    }

    // The rest of a write that the system took only in part, until all of it is taken or it
    // fails; false then, with errno set.
    bool toutEcrire (int descripteur, const char* octets, size_t n)
    {
        while (n > 0)
        {
            const auto faits = ::write (descripteur, octets, n);

            if (faits < 0 && errno == EINTR)
                continue;
            if (faits <= 0)
            {
                if (faits == 0)
                    errno = ENOSPC;
                return false;
            }

            octets += faits;
            n -= (size_t) faits;
        }

        return true;
    }

    // The framework's writer on a descriptor it does not own: every write checked, the first
    // failure's errno kept where the owner reads it.
    class Flux final : public juce::OutputStream
    {
    public:
        Flux (int d, int& e) : descripteur (d), erreur (e) {}

        bool write (const void* octets, size_t n) override
        {
            if (erreur != 0)
                return false;

            if (! toutEcrire (descripteur, static_cast<const char*> (octets), n))
            {
                erreur = errno;
                return false;
            }

            position += (juce::int64) n;
            return true;
        }

        // A device cannot seek back: the header stays as first written, and that is no failure.
        bool setPosition (juce::int64 ou) override
        {
            if (::lseek (descripteur, (off_t) ou, SEEK_SET) < 0)
                return false;

            position = ou;
            return true;
        }

        juce::int64 getPosition() override { return position; }
        void flush() override {}

    private:
        const int descripteur;
        int& erreur;
        juce::int64 position = 0;
    };
}

juce::String EcritureAudio::nomCache (const juce::File& destination)
{
    // An album's tracks name theirs at once, from threads of their own: a counter no two share,
    // started at random so that a run does not meet an earlier one's leftovers.
    static std::atomic<uint32_t> suivant { std::random_device{}() };
    return depuisOctets (prefixe (destination).c_str()) + juce::String ((int) ::getpid()) + "-"
           + juce::String::toHexString ((int) (suivant++ & 0x7fffffff));
}

int EcritureAudio::balayer (const juce::File& destination)
{
    const auto dossier = enOctets (destination.getParentDirectory());
    const auto debut = prefixe (destination);
    std::unique_ptr<DIR, int (*) (DIR*)> liste (::opendir (dossier.c_str()), ::closedir);
    int retires = 0;

    if (liste == nullptr)
        return 0;

    while (const auto* entree = ::readdir (liste.get()))
    {
        const std::string nom = entree->d_name;
        struct stat etat {};
        const auto chemin = dossier + "/" + nom;

        if (nom.size() > debut.size() && nom.compare (0, debut.size(), debut) == 0 && suffixeMort (nom.substr (debut.size()))
            && ::lstat (chemin.c_str(), &etat) == 0 && S_ISREG (etat.st_mode) && ::unlink (chemin.c_str()) == 0)
            ++retires;
    }

    return retires;
}

EcritureAudio::EcritureAudio (const juce::File& destination_, double frequence, int canaux, int bits, Conteneur conteneur_,
                              const Etiquettes& etiquettes)
    : destination (destination_), conteneur (conteneur_)
{
    struct stat etat {};
    const auto chemin = destination.getFullPathName();
    const bool existe = ::stat (enOctets (chemin).c_str(), &etat) == 0;

    if (existe && ! S_ISREG (etat.st_mode) && ! S_ISCHR (etat.st_mode))
        throw ErreurEcriture { trf ("%1 existe et n'est pas un fichier ordinaire (dossier, tube…) : rien n'y est écrit", { chemin }) };
    if (! existe && errno != ENOENT)
        throw ErreurEcriture { trf ("impossible d'écrire %1 : %2", { chemin, raisonSysteme (errno) }) };

    // Said before the work, not at the rename once the whole file is written.
    const auto dossier = destination.getParentDirectory().getFullPathName();
    const long nomMaxIci = ::pathconf (enOctets (dossier).c_str(), _PC_NAME_MAX);
    if (! existe && (long) destination.getFileName().getNumBytesAsUTF8() > (nomMaxIci > 0 ? nomMaxIci : (long) nomMax))
        throw ErreurEcriture { trf ("impossible de créer %1 : %2", { chemin, raisonSysteme (ENAMETOOLONG) }) };

    if (existe && S_ISCHR (etat.st_mode))
    {
        descripteur = ::open (enOctets (chemin).c_str(), O_WRONLY | O_CLOEXEC);
    }
    else
    {
        balayer (destination);
        temporaire = destination.getSiblingFile (nomCache (destination));
        place = suivre (temporaire);
        // Read too: the tags after the audio need the header to know how to count them.
        descripteur = ::open (enOctets (temporaire).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }

    if (descripteur < 0)
    {
        const int code = errno;
        abandonner();
        throw ErreurEcriture { trf ("impossible d'écrire dans %1 : %2", { dossier, raisonSysteme (code) }) };
    }

    auto flux = std::make_unique<Flux> (descripteur, erreurSysteme);
    constexpr int niveauFlac = 5;   // libFLAC's default compression

    if (conteneur == Conteneur::flac)
    {
        if (auto flac = std::make_unique<EcrivainFlac> (flux.get(), frequence, canaux, bits, niveauFlac, etiquettes); flac->valide())
            ecrivain = std::move (flac);
    }
    else
    {
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        juce::AudioFormat& format = conteneur == Conteneur::wav ? static_cast<juce::AudioFormat&> (wav) : aiff;
        ecrivain.reset (format.createWriterFor (flux.get(), frequence, (unsigned) canaux, bits,
                                                conteneur == Conteneur::wav ? etiquettes.bext : juce::StringPairArray(), 0));
        apres = conteneur == Conteneur::wav ? etiquettes.listeInfo() : etiquettes.blocsAiff();
    }

    if (ecrivain == nullptr)
    {
        flux.reset();
        abandonner();
        throw ErreurEcriture { tr ("format de sortie impossible à cette fréquence") };
    }

    flux.release();   // the writer owns it now

    if (erreurSysteme != 0)
        echouer (tr ("impossible d'écrire %1"));
}

EcritureAudio::~EcritureAudio()
{
    if (ecrivain != nullptr || descripteur >= 0 || temporaire != juce::File())
        abandonner();
}

void EcritureAudio::abandonner()
{
    ecrivain.reset();

    if (descripteur >= 0)
        ::close (descripteur);
    descripteur = -1;

    if (temporaire != juce::File())
        ::unlink (enOctets (temporaire).c_str());
    oublier (place);
}

void EcritureAudio::echouer (const juce::String& quoi)
{
    const int code = erreurSysteme != 0 ? erreurSysteme : EIO;
    abandonner();
    throw ErreurEcriture { trf ("%1 : %2", { quoi.replace ("%1", destination.getFullPathName()), raisonSysteme (code) })
                           + (temporaire != juce::File() ? tr (" ; rien n'a été remplacé") : juce::String()) };
}

void EcritureAudio::ecrire (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    if (! ecrivain->writeFromAudioSampleBuffer (bloc, premier, n))
        echouer (tr ("écriture interrompue de %1"));
}

void EcritureAudio::ecrireEntiers (const int* const* canaux, int n)
{
    if (! ecrivain->write (const_cast<const int**> (canaux), n))
        echouer (tr ("écriture interrompue de %1"));
}

std::optional<Conteneur> EcritureAudio::conteneurPour (const juce::File& destination)
{
    const auto extension = destination.getFileExtension().toLowerCase();

    if (extension.isEmpty() || extension == ".wav" || extension == ".wave")
        return Conteneur::wav;
    if (extension == ".flac")
        return Conteneur::flac;
    if (extension == ".aif" || extension == ".aiff")
        return Conteneur::aiff;
    return std::nullopt;
}

void ecrireFichier (const juce::File& destination, const void* octets, size_t taille)
{
    struct stat etat {};
    const auto cheminDestination = destination.getFullPathName();
    const bool existe = ::stat (enOctets (cheminDestination).c_str(), &etat) == 0;

    if (existe && ! S_ISREG (etat.st_mode) && ! S_ISCHR (etat.st_mode))
        throw ErreurEcriture { trf ("%1 existe et n'est pas un fichier ordinaire (dossier, tube…) : rien n'y est écrit", { cheminDestination }) };

    // A device takes the bytes as a stream, as an audio output does, and stays a device.
    if (existe && S_ISCHR (etat.st_mode))
    {
        const int d = ::open (enOctets (cheminDestination).c_str(), O_WRONLY | O_CLOEXEC);
        int code = d < 0 ? errno : 0;
        if (code == 0 && ! toutEcrire (d, static_cast<const char*> (octets), taille))
            code = errno;
        if (d >= 0 && ::close (d) != 0 && code == 0 && errno != EINTR)
            code = errno;
        if (code != 0)
            throw ErreurEcriture { trf ("impossible d'écrire %1 : %2", { cheminDestination, raisonSysteme (code) }) };
        return;
    }

    EcritureAudio::balayer (destination);
    const auto temporaire = destination.getSiblingFile (EcritureAudio::nomCache (destination));
    const auto chemin = temporaire.getFullPathName();
    int place = suivre (temporaire);
    const int d = ::open (enOctets (chemin).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    int code = d < 0 ? errno : 0;

    if (code == 0 && ! toutEcrire (d, static_cast<const char*> (octets), taille))
        code = errno;
    if (code == 0 && ::fsync (d) != 0)
        code = errno;
    if (d >= 0 && ::close (d) != 0 && code == 0 && errno != EINTR)
        code = errno;
    if (code == 0)
        code = placer (temporaire, destination);

    if (code != 0)
        ::unlink (enOctets (chemin).c_str());
    oublier (place);

    if (code != 0)
        throw ErreurEcriture { trf ("impossible d'écrire %1 : %2", { cheminDestination, raisonSysteme (code) }) };
}

void placerFichier (const juce::File& fichier, const juce::File& destination)
{
    if (const int code = placer (fichier, destination); code != 0)
        throw ErreurEcriture { trf ("impossible de créer %1 : %2", { destination.getFullPathName(), raisonSysteme (code) }) };
}

const char* EcritureAudio::extension (Conteneur conteneur)
{
    const char* const extensions[] = { ".wav", ".flac", ".aif" };
    return extensions[(int) conteneur];
}

const char* EcritureAudio::nom (Conteneur conteneur)
{
    const char* const noms[] = { "WAV", "FLAC", "AIFF" };
    return noms[(int) conteneur];
}

void EcritureAudio::terminer()
{
    achever();
    placer();
}

bool EcritureAudio::versPeripherique (const juce::File& destination)
{
    struct stat etat {};
    return ::stat (enOctets (destination).c_str(), &etat) == 0 && S_ISCHR (etat.st_mode);
}

// Chunks after the audio, and the container's size that counts them: RIFF's (or RF64's, in its
// «ds64» chunk) in little-endian, AIFF's FORM in big-endian. A file that could not count them
// (a RIFF past 4 GB) goes without.
void EcritureAudio::ajouterApres()
{
    const auto fin = ::lseek (descripteur, 0, SEEK_END);
    unsigned char tete[28] = {};

    if (fin < 0 || ::pread (descripteur, tete, sizeof (tete), 0) != (ssize_t) sizeof (tete))
    {
        erreurSysteme = fin < 0 ? errno : EIO;
        return;
    }

    const uint64_t taille = (uint64_t) fin + apres.getSize() - 8;
    unsigned char champ[8];
    off_t ou = 4;
    size_t octets = 4;

    if (std::memcmp (tete, "RF64", 4) == 0)
    {
        for (int k = 0; k < 8; ++k)
            champ[k] = (unsigned char) (taille >> (8 * k));
        ou = 20;
        octets = 8;
    }
    else if (taille > 0xffffffffull)
    {
        return;
    }
    else if (conteneur == Conteneur::aiff)
    {
        for (int k = 0; k < 4; ++k)
            champ[k] = (unsigned char) (taille >> (8 * (3 - k)));
    }
    else
    {
        for (int k = 0; k < 4; ++k)
            champ[k] = (unsigned char) (taille >> (8 * k));
    }

    if (! toutEcrire (descripteur, static_cast<const char*> (apres.getData()), apres.getSize()))
    {
        erreurSysteme = errno;
        return;
    }

    if (const auto faits = ::pwrite (descripteur, champ, octets, ou); faits != (ssize_t) octets)
        erreurSysteme = faits < 0 ? errno : ENOSPC;
}

// The framework's AIFF writer counts the pad byte after an odd number of bytes in the «SSND»
// chunk's size, which a reader then takes for data (half a frame): the size put right, from
// what «COMM» says. Its header is fixed: «COMM» at 12, «SSND» at 38.
void EcritureAudio::corrigerSsnd()
{
    unsigned char tete[46] = {};
    if (::pread (descripteur, tete, sizeof (tete), 0) != (ssize_t) sizeof (tete))
    {
        erreurSysteme = EIO;
        return;
    }

    const auto be = [&tete] (int ou, int n) { uint64_t v = 0; for (int k = 0; k < n; ++k) v = v << 8 | tete[ou + k]; return v; };
    if (std::memcmp (tete + 12, "COMM", 4) != 0 || std::memcmp (tete + 38, "SSND", 4) != 0)
        return;

    const uint64_t octets = be (22, 4) * be (20, 2) * (be (26, 2) / 8) + 8;
    if (octets == be (42, 4) || octets > 0xffffffffull)
        return;

    const unsigned char champ[4] = { (unsigned char) (octets >> 24), (unsigned char) (octets >> 16),
                                     (unsigned char) (octets >> 8), (unsigned char) octets };
    if (const auto faits = ::pwrite (descripteur, champ, 4, 42); faits != 4)
        erreurSysteme = faits < 0 ? errno : ENOSPC;
}

void EcritureAudio::achever()
{
    ecrivain.reset();   // writes the header

    if (erreurSysteme == 0 && temporaire != juce::File() && conteneur == Conteneur::aiff)
        corrigerSsnd();

    if (erreurSysteme == 0 && temporaire != juce::File() && apres.getSize() > 0)
        ajouterApres();

    // The data on the disk before the name points at it: otherwise a crash after the rename
    // could leave an empty or short file where a good one was.
    if (erreurSysteme == 0 && temporaire != juce::File() && ::fsync (descripteur) != 0)
        erreurSysteme = errno;

    if (::close (descripteur) != 0 && erreurSysteme == 0 && errno != EINTR)
        erreurSysteme = errno;
    descripteur = -1;

    if (erreurSysteme != 0)
        echouer (tr ("écriture interrompue de %1"));
}

void EcritureAudio::placer()
{
    if (temporaire != juce::File())
        if (const int code = ecriture::placer (temporaire, destination); code != 0)
        {
            erreurSysteme = code;
            echouer (tr ("impossible de créer %1"));
        }

    temporaire = juce::File();
    oublier (place);
}

} // namespace ecriture
