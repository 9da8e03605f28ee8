// ostral-icone FICHIER.png [TAILLE]: the application's icon, drawn from the logo in the light
// theme's gradient on a transparent square, for the desktop menu.
#include "editeur/Dessin.h"
#include "ostral/Logo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 2)
    {
        std::cerr << "usage : ostral-icone FICHIER.png [TAILLE]\n";
        return 2;
    }

    // The size is clamped to 16 … 1024 pixels; text that is not a number reads as 0 and so gives
    // 16.
    const int taille = argc > 2 ? juce::jlimit (16, 1024, juce::String (argv[2]).getIntValue()) : 256;
    juce::Image image (juce::Image::ARGB, taille, taille, true);
    {
        // The inner scope destroys the graphics context, completing the drawing, before the image
        // is encoded. At 256 pixels the margin is 16 on each side, leaving 224 for the logo.
        juce::Graphics g (image);
        const float marge = (float) taille / 16.0f;
        ostral::dessinerIcone (g, juce::Rectangle<float> (0.0f, 0.0f, (float) taille, (float) taille).reduced (marge),
                               CLAIR.logoClair, CLAIR.logoFonce);
    }

    const juce::File fichier = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    // A JUCE file stream opens an existing file at its end, so without this the new PNG would be
    // appended to the old one.
    fichier.deleteFile();
    juce::FileOutputStream flux (fichier);
    juce::PNGImageFormat png;

    if (! flux.openedOk() || ! png.writeImageToStream (image, flux))
    {
        std::cerr << "ostral-icone : impossible d'écrire " << fichier.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
