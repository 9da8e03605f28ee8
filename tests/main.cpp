#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Each test process looks for the companion on ports of its own, so that tests running side
    // by side never meet each other's instances.
    // Below the ephemeral range (32768 on), where another process's outgoing connection could
    // hold one of them.
    const auto base = 20000 + (int) (::getpid() % 2000) * 6;
    ::setenv ("BELVANE_PORT_ESSAI", std::to_string (base).c_str(), 0);

    // The tools the tests run speak French unless a test asks for English: most tests read
    // their French messages.
    ::setenv ("LC_ALL", "fr_FR.UTF-8", 1);
    ::unsetenv ("LANGUAGE");

    // Parameters and value trees expect the framework's message manager to exist.
    const juce::ScopedJuceInitialiser_GUI juce;

   #if JUCE_LINUX
    // Windows shown on a bare X server ask for atoms only a window manager makes; Xlib's default
    // handler would end the process on that error (a desktop application installs its own).
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
   #endif
    return RUN_ALL_TESTS();
}
