#include "EcritureWav.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ecriture
{

namespace
{
    juce::String u8 (const char* texte) { return juce::String (juce::CharPointer_UTF8 (texte)); }

    // The hidden file being written, for the signal handler: a fixed buffer, since a handler may
    // only call what is async-signal-safe (unlink, raise).
    char enCours[4096] = {};
    volatile std::sig_atomic_t enCoursPret = 0;

    extern "C" void surSignal (int signal)
    {
        if (enCoursPret != 0)
            ::unlink (enCours);

        std::signal (signal, SIG_DFL);
        std::raise (signal);
    }

    void suivre (const juce::File& temporaire)
    {
        static const bool installe = []
        {
            for (int s : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL })
                std::signal (s, surSignal);
            return true;
        }();
        juce::ignoreUnused (installe);

        enCoursPret = 0;
        const auto chemin = temporaire.getFullPathName().toStdString();
        if (chemin.size() < sizeof (enCours))
        {
            std::memcpy (enCours, chemin.c_str(), chemin.size() + 1);
            enCoursPret = 1;
        }
    }

    void oublier() { enCoursPret = 0; }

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
        suivre (temporaire);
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
    oublier();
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

    oublier();
}

} // namespace ecriture
