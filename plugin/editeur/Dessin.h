#pragma once

#include "belvane/texte/Nombres.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What every part of the editor draws with: the two palettes and the one in force, the fonts,
// the number format, the look-and-feel that lets the knobs paint themselves, the indicator light.
// Message thread only.

namespace ostral
{
    // Named steels, shared by the palettes.
    inline const juce::Colour argent { 0xFFF8FAFC };
    inline const juce::Colour acier { 0xFF94A3B8 };
    inline const juce::Colour acierVif { 0xFF475569 };
    inline const juce::Colour acierNuit { 0xFF1E293B };
}

// Colour roles. Those from `fond` to `fondBulle` follow the theme; the panel and the screens look
// the same in both.
struct Palette
{
    juce::Colour fond;          // window background
    juce::Colour contour;       // tooltip outline (light theme)
    juce::Colour texte;         // tooltip text (light theme), Auto message line
    juce::Colour texteDiscret;  // header subtitle, status line
    juce::Colour ombre;         // the Auto button's shadow
    juce::Colour logoTexte;     // logo word-mark
    juce::Colour logoClair;     // logo gradient, start
    juce::Colour logoFonce;     // logo gradient, end
    juce::Colour fondBulle;     // tooltip background (light theme)
    juce::Colour panneauHaut;   // panel gradient, top
    juce::Colour panneauBas;    // panel gradient, bottom
    juce::Colour rail;          // the panel's side rails
    juce::Colour encre;         // dark ink printed on the panel
    juce::Colour encreDouce;    // lighter panel ink
    juce::Colour ecran;         // the two screens
    juce::Colour mesure;        // IN and OUT bars, normal readout, the loudness history
    juce::Colour ambre;         // CLIP bar, level above the ceiling, ghost-peak count
    juce::Colour azur;          // LIMIT bar, the Auto light, the target Auto aims at
    juce::Colour rouge;         // ceiling line
};

// Fixed tints of the panel, the knobs, the keys and the screens: the same in both themes.
namespace teinte
{
    // Panel.
    inline const juce::Colour lustre { 0x47FFFFFF }, lustreFin { 0x00FFFFFF };   // the sheen's gradient
    inline const juce::Colour arete { 0xB2FFFFFF }, areteOmbre { 0x73000000 };   // top and bottom edge lines
    inline const juce::Colour bordRail { 0x40000000 };                            // a rail's inner edge
    inline const juce::Colour visCreux { 0xFF3F4652 }, visClair { 0xFFF5F5F4 }, visFonce { 0xFF57534E },
                              visFente { 0xCC292524 };                            // a screw
    inline const juce::Colour graveSombre { 0x38000000 }, graveClair { 0x8CFFFFFF };   // engraved separator

    // Knob.
    inline const juce::Colour ombreDouce { 0x59000000 };       // drop shadows, key outlines
    inline const juce::Colour corpsClair { 0xFF3A3D42 }, corpsFonce { 0xFF060607 };
    inline const juce::Colour moletageFort { 0x21FFFFFF }, moletageFaible { 0x0AFFFFFF };
    inline const juce::Colour bagueChapeau { 0xB2000000 }, chapeauClair { 0xFF4B4F56 }, chapeauFonce { 0xFF121316 };
    inline const juce::Colour eclat { 0x1AFFFFFF };            // the cap's highlight
    inline const juce::Colour ombreAiguille { 0x80000000 };

    // Keys (Auto, Delta) and their light.
    inline const juce::Colour toucheSurvol { 0xFFFFFFFF }, toucheBas { 0xFF8B939E };
    inline const juce::Colour boitierVoyant { 0xFF0C0A09 };

    // Screens.
    inline const juce::Colour cadreReflet { 0x99FFFFFF }, cadreBord { 0x99000000 };
    inline const juce::Colour grille { 0x14FFFFFF }, graduation { 0x73FFFFFF };
    inline const juce::Colour pisteJauge { 0x0DFFFFFF }, nomJauge { 0xBFFFFFFF }, legendeEcran { 0x59FFFFFF };
    inline const juce::Colour titreEcran { 0x8CFFFFFF }, compteNul { 0xCCFFFFFF }, texteEcran { 0xB2FFFFFF },
                              indice { 0x66FFFFFF };
}

extern const Palette SOMBRE;
extern const Palette CLAIR;

// The palette in force, for every open editor of the library.
extern const Palette* paletteActuelle;

// The platform's sans-serif and monospaced typefaces.
juce::Font police (float taille, bool gras);
juce::Font chasse (float taille, bool gras);

// Spaced capitals: bold `police` with 0.14 of the height between letters.
juce::Font espacee (float taille);

// Numbers and texts in French: the shared module's helpers, by their short names.
using belvane::texte::signe;
using belvane::texte::u8;
using belvane::texte::virgule;

// Draws no rotary slider: the knob paints itself over it.
class SansDessin final : public juce::LookAndFeel_V4
{
public:
    ~SansDessin() override = default;
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
};

extern SansDessin sansDessin;

// An indicator light in a dark housing; `allume` from 0 (off) to 1 (on).
void voyant (juce::Graphics& g, juce::Point<float> centre, float rayon, juce::Colour couleur, float allume);
