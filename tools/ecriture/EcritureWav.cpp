#include "EcritureWav.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ecriture
{

namespace
{
    juce::String u8 (const char* texte) { return juce::String (juce::CharPointer_UTF8 (texte)); }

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

        const auto chemin = temporaire.getFullPathName().toStdString();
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

    juce::String prefixe (const juce::File& destination) { return "." + destination.getFileName() + ".partiel-"; }

    // «.NAME.partiel-PID-HASARD»: the writer's process id, so that another run can tell a dead
    // writer's file from a live one's.
    juce::File nomTemporaire (const juce::File& destination)
    {
        return destination.getSiblingFile (prefixe (destination) + juce::String ((int) ::getpid()) + "-"
                                           + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    }
}

int EcritureWav::balayer (const juce::File& destination)
{
    juce::Array<juce::File> candidats;
    destination.getParentDirectory().findChildFiles (candidats, juce::File::findFiles, false, prefixe (destination) + "*");
    int retires = 0;

    for (const auto& f : candidats)
    {
        const auto suite = f.getFileName().fromFirstOccurrenceOf (prefixe (destination), false, false);
        const auto pid = suite.upToFirstOccurrenceOf ("-", false, false);

        // Without a process id: written by an earlier version, whose writer is long gone.
        const bool mort = ! suite.contains ("-") || ! pid.containsOnly ("0123456789") || pid.isEmpty()
                          || (::kill ((pid_t) pid.getLargeIntValue(), 0) != 0 && errno == ESRCH);

        if (mort && f.deleteFile())
            ++retires;
    }

    return retires;
}

EcritureWav::EcritureWav (const juce::File& destination_, double frequence, int canaux, int bits)
    : destination (destination_)
{
    struct stat etat {};
    const bool existe = ::stat (destination.getFullPathName().toRawUTF8(), &etat) == 0;

    if (existe && ! S_ISREG (etat.st_mode) && ! S_ISCHR (etat.st_mode))
        throw ErreurEcriture { destination.getFullPathName()
                               + u8 (" existe et n'est pas un fichier ordinaire (dossier, tube\xe2\x80\xa6) : rien n'y est \xc3\xa9" "crit") };

    std::unique_ptr<juce::OutputStream> flux;

    if (existe && S_ISCHR (etat.st_mode))
    {
        flux = std::make_unique<juce::FileOutputStream> (destination);
    }
    else
    {
        balayer (destination);
        temporaire = nomTemporaire (destination);
        place = suivre (temporaire);
        flux = std::make_unique<juce::FileOutputStream> (temporaire);
    }

    if (! static_cast<juce::FileOutputStream&> (*flux).openedOk())
    {
        abandonner();
        throw ErreurEcriture { u8 ("impossible d'\xc3\xa9" "crire dans ") + destination.getParentDirectory().getFullPathName() };
    }

    juce::WavAudioFormat wav;
    ecrivain.reset (wav.createWriterFor (flux.get(), frequence, (unsigned) canaux, bits, {}, 0));

    if (ecrivain == nullptr)
    {
        flux.reset();
        abandonner();
        throw ErreurEcriture { u8 ("format de sortie impossible \xc3\xa0 cette fr\xc3\xa9quence") };
    }

    flux.release();   // the writer owns it now
}

EcritureWav::~EcritureWav()
{
    if (ecrivain != nullptr)
    {
        ecrivain.reset();
        abandonner();
    }
}

void EcritureWav::abandonner()
{
    if (temporaire != juce::File())
        temporaire.deleteFile();
    oublier (place);
}

void EcritureWav::ecrire (const juce::AudioBuffer<float>& bloc, int premier, int n)
{
    if (! ecrivain->writeFromAudioSampleBuffer (bloc, premier, n))
        throw ErreurEcriture { u8 ("\xc3\xa9" "criture interrompue de ") + destination.getFullPathName() };
}

void EcritureWav::terminer()
{
    // A device is a stream: the header cannot be rewritten at its start, and need not be.
    const bool ecrit = temporaire == juce::File() || ecrivain->flush();
    ecrivain.reset();   // writes the header, closes the file

    if (! ecrit)
    {
        abandonner();
        throw ErreurEcriture { u8 ("\xc3\xa9" "criture interrompue de ") + destination.getFullPathName() };
    }

    // rename() replaces the destination in one step: never a moment without either file.
    if (temporaire != juce::File()
        && std::rename (temporaire.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
    {
        abandonner();
        throw ErreurEcriture { u8 ("impossible de cr\xc3\xa9" "er ") + destination.getFullPathName() };
    }

    oublier (place);
}

} // namespace ecriture
