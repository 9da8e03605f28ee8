#pragma once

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
    juce::Colour mesure;        // IN and OUT bars, normal readout
    juce::Colour ambre;         // CLIP bar, level above the ceiling, ghost-peak count
    juce::Colour azur;          // LIMIT bar, the Auto light
    juce::Colour rouge;         // ceiling line
};

extern const Palette SOMBRE;
extern const Palette CLAIR;

// The palette in force, for every open editor of the library.
extern const Palette* paletteActuelle;

// The platform's sans-serif and monospaced typefaces.
juce::Font police (float taille, bool gras);
juce::Font chasse (float taille, bool gras);

// Spaced capitals: bold `police` with 0.14 of the height between letters.
juce::Font espacee (float taille);

// The absolute value with `decimales` decimals and a decimal comma: «2,3».
juce::String virgule (double valeur, int decimales);

// "+" above 0, "−" below, nothing at 0, then virgule: «−3,2», «+0,4», «0,0».
juce::String signe (double valeur, int decimales);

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
