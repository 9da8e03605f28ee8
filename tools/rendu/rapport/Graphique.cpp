/*
 * Draws a file's measurements as a picture and encodes pictures as PNG bytes. dessinerCourbe cuts
 * the image into a title band, a plot and, when there are reductions, a strip. It derives one
 * scale from the curve and hands it to the axes, marks, curves and level lines, so they agree on
 * where a time or a level falls. Drawing order is stacking order: the grid comes first, the level
 * lines last. The only shared state is the pending font search, started by PolicesEnAvance and
 * awaited before drawing. enPng stands apart and needs only an image.
 */
#include "Graphique.h"

#include "AffichageBilan.h"
#include "EcritureAudio.h"
#include "belvane/texte/Langue.h"
#include "editeur/Dessin.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <png.h>

namespace rendu
{

namespace
{
    using belvane::texte::nombre;
    using belvane::texte::tr;
    using belvane::texte::trf;

    const juce::String point = u8 (" \xc2\xb7 ");

    // Time steps for the axis: at least 110 px apart.
    double pasDeTemps (double duree, float largeur)
    {
        // The steps are in ascending order, so the first that fits is the smallest. On a 1272 px
        // plot, 180 s gives 106 px for a 15 s step, too tight, and 212 px for 30 s, which is
        // taken. Durations under 1 s count as 1 s, which also avoids a division by zero.
        for (const double pas : { 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0 })
            if (largeur * pas / std::max (duree, 1.0) >= 110.0)
                return pas;
        // Reached when even one-hour steps are under 110 px apart, beyond roughly 11.5 hours on a
        // 1272 px plot.
        return 7200.0;
    }

    juce::String lufs (double v)
    {
        // The measurements use NaN and −inf for "no value"; both give the placeholder instead of a
        // number.
        return std::isfinite (v) ? nombre (v, 1) + " LUFS" : u8 ("\xe2\x80\x94");
    }

    // A time on the axis: «2:30».
    juce::String horloge (double secondes)
    {
        // Rounded once, before the split, so that 59.6 s reads 1:00 and not 0:60. Minutes are not
        // folded into hours: 3600 s reads 60:00.
        const int s = (int) std::lround (secondes);
        return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
    }

    // The plot's scale: seconds to x, LUFS to y, in steps of 6 LU, −36 to 0 LUFS for every file
    // (the pictures of one record compare), widened where a file leaves it: over a momentary
    // value above −1 LUFS, under the short-term values when more than one in twenty lie below
    // −33 (a fade alone does not move it); 60 LU tall at most.
    struct Echelle
    {
        // In image pixels, with y growing downwards.
        juce::Rectangle<float> zone;
        // Seconds, then LUFS. Both conversions divide by these, so `duree` must be above zero and
        // `haut` above `bas`; echelle guarantees both.
        double duree, haut, bas;

        // Not clamped: a time past `duree` lands to the right of the plot.
        float x (double t) const { return zone.getX() + (float) (t / duree) * zone.getWidth(); }
        float y (double l) const
        {
            // Levels outside the scale are held on the plot's edge. With 0 to −36 on a 322 px
            // plot, −14 lies 14/36 of the way down, about 125 px. A NaN would pass through the
            // clamp, so callers filter it out first.
            return zone.getY() + (float) ((haut - std::clamp (l, bas, haut)) / (haut - bas)) * zone.getHeight();
        }
    };

    // Both are multiples of 6, as are the widened bounds, so the grid, which climbs by 6 from the
    // bottom, has a line on each edge.
    constexpr double hautFixe = 0.0, basFixe = -36.0;

    // Takes the top from the momentary values and the bottom from the short-term ones, skipping
    // points without a value. An empty or silent curve gets the fixed scale.
    Echelle echelle (const Bilan& b, juce::Rectangle<float> zone)
    {
        // With no finite value this stays −inf through the rounding below, and the fixed top wins.
        double plusHaut = -HUGE_VAL;
        std::vector<double> courts;
        courts.reserve (b.courbe.size());
        for (const auto& p : b.courbe)
        {
            if (std::isfinite (p.momentanee))
                plusHaut = std::max (plusHaut, p.momentanee);
            if (std::isfinite (p.courtTerme))
                courts.push_back (p.courtTerme);
        }

        // The added 1 keeps at least 1 LU free above the curve: a maximum of −1 gives 0, while
        // −0.5 gives 0.5 / 6, rounded up to one step, so a top of +6.
        const double haut = std::max (hautFixe, 6.0 * std::ceil ((plusHaut + 1.0) / 6.0));
        double bas = basFixe;
        if (! courts.empty())
        {
            // The value with a twentieth of the list at or below it: index 10 of 200. Under 20
            // values it is index 0, the minimum. The index is always inside a non-empty list, and
            // a partial sort is enough since only this one element is read.
            const auto vingtieme = courts.begin() + (std::ptrdiff_t) (courts.size() / 20);
            std::nth_element (courts.begin(), vingtieme, courts.end());
            // The 3 LU margin is taken before rounding down to a step: −33 gives −36, so the fixed
            // bottom stands, while −34 gives −37 and so −42. The outer maximum applies the 60 LU
            // cap last, so it wins over a very quiet file.
            bas = std::max (std::min (bas, 6.0 * std::floor ((*vingtieme - 3.0) / 6.0)), haut - 60.0);
        }
        // The last point's time is the file's end. At least 1 s, so that x() never divides by
        // zero.
        const double duree = b.courbe.empty() ? 1.0 : std::max (b.courbe.back().temps, 1.0);
        return { zone, duree, haut, bas };
    }

    // The true peak's limit: the target's, else full scale.
    double limiteDeCrete (const std::optional<Cible>& cible)
    {
        return cible.has_value() && cible->dbtp.has_value() ? *cible->dbtp : 0.0;
    }

    // Both callers check that the peak is finite first, since silence is stored as −inf.
    juce::String creteEnTexte (double crete, const std::optional<Cible>& cible)
    {
        return belvane::texte::signeSiNonNul (crete, belvane::texte::decimalesFaceA (crete, limiteDeCrete (cible), 2)) + " dBTP";
    }

    // «−14 LUFS, −1 dBTP → non conforme : sonie, crête vraie»: the target and its verdict, and
    // what failed.
    juce::String verdictCourt (const Cible& c, const Verdict& v)
    {
        // Collected in any case, but shown only when the verdict as a whole fails.
        juce::StringArray rates;
        if (! v.sonieOk)
            rates.add (tr ("sonie"));
        if (! v.creteOk)
            rates.add (tr ("crête vraie"));
        if (! v.codecsOk)
            rates.add (tr ("décodés"));

        // Whole targets are written without decimals, −14 and not −14.0, others with one. The peak
        // part is left out when the target sets no limit.
        const auto cible = nombre (c.lufs, c.lufs == std::round (c.lufs) ? 0 : 1) + " LUFS"
                           + (c.dbtp ? ", " + nombre (*c.dbtp, *c.dbtp == std::round (*c.dbtp) ? 0 : 1) + " dBTP" : juce::String());
        return v.conforme() ? trf ("%1 → conforme", { cible }) : trf ("%1 → non conforme : %2", { cible, rates.joinIntoString (", ") });
    }

    // The name and, at its right, the target's verdict (in the warning colour when it fails);
    // under them the figures.
    void titre (juce::Graphics& g, const Bilan& b, const juce::String& nom, const std::optional<Cible>& cible,
                juce::Rectangle<float> zone, const Palette& p)
    {
        // `zone` is a copy, and this call shortens it: of the 72 px band, 34 px remain below for
        // the figures. The legend's offset in dessinerCourbe uses the same 38 px and must change
        // with it.
        auto ligneNom = zone.removeFromTop (38.0f);

        if (cible.has_value())
        {
            const auto v = juger (*cible, b.integree, b.crete);
            const auto texte = verdictCourt (*cible, v);
            const auto police = chasse (26.0f, true);
            // The verdict is placed first and takes at most half the line; the name gets what is
            // left, less a 24 px gap. Either text ends in an ellipsis if it is too long.
            const float largeur = std::min (ligneNom.getWidth() / 2.0f, (float) police.getStringWidth (texte) + 4.0f);
            g.setColour (v.conforme() ? p.texte : p.ambre);
            g.setFont (police);
            g.drawText (texte, ligneNom.removeFromRight (largeur), juce::Justification::centredRight, true);
            ligneNom.removeFromRight (24.0f);
        }

        g.setColour (p.texte);
        g.setFont (chasse (30.0f, true));
        g.drawText (nom, ligneNom, juce::Justification::centredLeft, true);

        const auto tiret = u8 ("\xe2\x80\x94");
        // Each figure has its own fallback, so a short or silent file still shows all the places
        // of the line, with the placeholder where nothing could be measured.
        const auto figures = trf ("intégrée %1 · court terme max. %2 · plage %3 · crête vraie %4 · %5",
                                  { b.integree.valide ? lufs (b.integree.integree) : tiret,
                                    b.courtTerme ? lufs (b.courtTerme->lufs) : tiret,
                                    b.plage ? nombre (b.plage->lu, 1) + " LU" : tiret,
                                    std::isfinite (b.crete) ? creteEnTexte (b.crete, cible) : tiret,
                                    minutes ((double) b.echantillons / b.frequence) });
        g.setColour (p.texteDiscret);
        g.setFont (chasse (22.0f, false));
        // The 440 px kept free are the legend's 420, drawn by dessinerCourbe on the same line, and
        // a 20 px gap.
        g.drawText (figures, zone.withTrimmedRight (440.0f), juce::Justification::centredLeft, true);
    }

    void axes (juce::Graphics& g, const Echelle& e, const Palette& p)
    {
        g.setFont (chasse (20.0f, false));

        // The small tolerance keeps the top line should the repeated additions overshoot slightly.
        // The fixed scale gives seven lines, −36 to 0.
        for (double l = e.bas; l <= e.haut + 0.01; l += 6.0)
        {
            const float y = e.y (l);
            g.setColour (teinte::grille);
            g.drawHorizontalLine ((int) y, e.zone.getX(), e.zone.getRight());
            g.setColour (p.texteDiscret);
            g.drawText (nombre (l, 0), juce::Rectangle<float> (0.0f, y - 12.0f, e.zone.getX() - 10.0f, 24.0f),
                        juce::Justification::centredRight);
        }

        g.drawText ("LUFS", juce::Rectangle<float> (0.0f, e.zone.getY() - 32.0f, e.zone.getX() - 10.0f, 24.0f),
                    juce::Justification::centredRight);

        const double pas = pasDeTemps (e.duree, e.zone.getWidth());
        // The tolerance keeps a label that falls exactly on the end of the file.
        for (double t = 0.0; t <= e.duree + 1.0e-6; t += pas)
        {
            const float x = e.x (t);
            g.setColour (teinte::grille);
            g.drawVerticalLine ((int) x, e.zone.getY(), e.zone.getBottom());
            g.setColour (p.texteDiscret);
            // The box is 100 px wide and centred on its line; with steps of 110 px or more,
            // neighbouring labels cannot overlap.
            g.drawText (horloge (t), juce::Rectangle<float> (x - 50.0f, e.zone.getBottom() + 6.0f, 100.0f, 24.0f),
                        juce::Justification::centred);
        }
    }

    // One curve, broken where it has no value: as a path while it has fewer points than the plot
    // has pixel columns; beyond, column by column, each column a bar from the lowest to the
    // highest value that falls in it, reaching the last value of the column before so that the
    // line stays whole. A long file's curve costs the plot's width, not its length, and the
    // framework's stroker is slow on thousands of tiny segments.
    void tracer (juce::Graphics& g, const Bilan& b, const Echelle& e, double PointCourbe::* valeur, float epaisseur)
    {
        // On the 1272 px plot, with a point every 100 ms, the switch to columns comes at about 127
        // s of audio.
        const int colonnes = (int) e.zone.getWidth();

        if ((int) b.courbe.size() <= colonnes)
        {
            juce::Path chemin;
            bool enCours = false;

            for (const auto& pt : b.courbe)
            {
                if (! std::isfinite (pt.*valeur))
                {
                    // Ends the current stretch, so that the next finite point starts a new
                    // sub-path instead of being joined across the gap.
                    enCours = false;
                    continue;
                }

                const juce::Point<float> ici (e.x (pt.temps), e.y (pt.*valeur));
                if (enCours)
                    chemin.lineTo (ici);
                else
                    chemin.startNewSubPath (ici);
                enCours = true;
            }

            g.strokePath (chemin, juce::PathStrokeType (epaisseur, juce::PathStrokeType::curved));
            return;
        }

        struct Colonne
        {
            // These are pixel positions, so `haut`, the loudest value, is the smallest y. The
            // inverted infinities let the first value set both ends.
            float haut = HUGE_VALF, bas = -HUGE_VALF, dernier = 0.0f;
            bool valeur = false, trou = false;
        };
        std::vector<Colonne> c ((size_t) colonnes);

        for (const auto& pt : b.courbe)
        {
            // The last point lies at the full duration, which maps to one column past the end; the
            // clamp puts it in the last one.
            auto& col = c[(size_t) std::clamp ((int) (e.x (pt.temps) - e.zone.getX()), 0, colonnes - 1)];
            if (! std::isfinite (pt.*valeur))
            {
                // One missing value marks the whole column, which is then not joined to its left
                // neighbour, so a gap is not bridged.
                col.trou = true;
                continue;
            }

            const float y = e.y (pt.*valeur);
            col.haut = std::min (col.haut, y);
            col.bas = std::max (col.bas, y);
            col.dernier = y;
            col.valeur = true;
        }

        const float demi = epaisseur / 2.0f;
        for (int x = 0; x < colonnes; ++x)
        {
            const auto& col = c[(size_t) x];
            if (! col.valeur)
                continue;

            float haut = col.haut, bas = col.bas;
            // If the column before ended at y = 150 and this one spans 160 to 170, the bar runs
            // from 150 to 170. A neighbour without a value has no last position to reach, so it is
            // left alone.
            if (x > 0 && c[(size_t) x - 1].valeur && ! col.trou)
            {
                haut = std::min (haut, c[(size_t) x - 1].dernier);
                bas = std::max (bas, c[(size_t) x - 1].dernier);
            }

            // Half the thickness is added at each end, so a level stretch, where both ends
            // coincide, still shows a line of the full thickness.
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (e.zone.getX() + (float) x, haut - demi,
                                                                    e.zone.getX() + (float) x + 1.0f, bas + demi));
        }
    }

    // A horizontal line across the plot, labelled at its right end, the label moved by `decalage`.
    void ligne (juce::Graphics& g, const Echelle& e, double l, juce::Colour couleur, const juce::String& texte, bool pointillee,
                float decalage = 0.0f)
    {
        // A level outside the scale is drawn on the plot's edge, because y() clamps.
        const float y = e.y (l);
        g.setColour (couleur);

        if (pointillee)
        {
            const float tirets[] = { 10.0f, 6.0f };
            g.drawDashedLine (juce::Line<float> (e.zone.getX(), y, e.zone.getRight(), y), tirets, 2, 2.0f);
        }
        else
        {
            g.drawLine (e.zone.getX(), y, e.zone.getRight(), y, 2.0f);
        }

        g.setFont (chasse (20.0f, true));
        // In the right margin, outside the plot. `decalage` moves the text only; the line stays at
        // its true level.
        g.drawText (texte, juce::Rectangle<float> (e.zone.getRight() + 8.0f, y - 12.0f + decalage, 210.0f, 24.0f),
                    juce::Justification::centredLeft);
    }

    // Drawn before the curves, so the shading and the labels lie under them.
    void reperes (juce::Graphics& g, const Bilan& b, const Echelle& e, const std::optional<Cible>& cible, const Palette& p)
    {
        g.setFont (chasse (20.0f, true));

        // The loudest short-term window: 3 s, shaded, its value at the bottom of the plot, which
        // the curves leave free where the file is loudest.
        if (b.courtTerme)
        {
            // Three seconds shrink to about 1 px in a one-hour file, hence the 2 px minimum width
            // below.
            const float x0 = e.x (b.courtTerme->debut), x1 = e.x (b.courtTerme->debut + 3.0);
            g.setColour (p.mesure.withAlpha (0.12f));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x0, e.zone.getY(), std::max (x1, x0 + 2.0f), e.zone.getBottom()));
            g.setColour (p.mesure);
            const float y = e.zone.getBottom() - 32.0f;
            // The label goes to the right of the span if its 310 px and margins fit in the plot,
            // otherwise to the left, right-aligned against the span.
            const bool aDroite = x1 + 320.0f < e.zone.getRight();
            g.drawText (trf ("court terme max. %1", { nombre (b.courtTerme->lufs, 1) }),
                        juce::Rectangle<float> (aDroite ? x1 + 6.0f : x0 - 316.0f, y, 310.0f, 24.0f),
                        aDroite ? juce::Justification::centredLeft : juce::Justification::centredRight);
        }

        // The true-peak maximum: a mark on the plot's top edge at its time, in the warning colour
        // when it is over its limit.
        if (std::isfinite (b.crete))
        {
            const float x = e.x (b.instantCrete), y = e.zone.getY();
            juce::Path fleche;
            fleche.addTriangle (x - 8.0f, y, x + 8.0f, y, x, y + 12.0f);
            // Strictly above: a peak exactly at the limit keeps the normal colour.
            g.setColour (b.crete > limiteDeCrete (cible) ? p.ambre : p.mesure);
            g.fillPath (fleche);
            // The label is on the side with more room, 12 px from the mark either way.
            const bool aDroite = x < e.zone.getCentreX();
            g.drawText (trf ("crête vraie %1", { creteEnTexte (b.crete, cible) }),
                        juce::Rectangle<float> (aDroite ? x + 12.0f : x - 322.0f, y + 2.0f, 310.0f, 24.0f),
                        aDroite ? juce::Justification::centredLeft : juce::Justification::centredRight);
        }
    }

    // Entries take 210 px each from the left of a copy of `zone`, so two of them fill the 420 px
    // that dessinerCourbe reserves.
    void legende (juce::Graphics& g, juce::Rectangle<float> zone, const Palette& p,
                  std::initializer_list<std::pair<juce::String, juce::Colour>> entrees)
    {
        g.setFont (chasse (20.0f, false));

        for (const auto& [texte, couleur] : entrees)
        {
            auto place = zone.removeFromLeft (210.0f);
            g.setColour (couleur);
            g.fillRect (place.removeFromLeft (26.0f).withSizeKeepingCentre (26.0f, 4.0f));
            g.setColour (p.texteDiscret);
            g.drawText (texte, place.withTrimmedLeft (8.0f), juce::Justification::centredLeft);
        }
    }
}

namespace
{
    // What the processor removed over time, hanging from 0 dB at the strip's top: the limiter's
    // reduction, then the clipper's under it, each pixel column the largest of its blocks; the
    // depth in steps of 3 dB, 6 dB at the least.
    void tracerReductions (juce::Graphics& g, const std::vector<Reduction>& reductions, juce::Rectangle<float> zone,
                           double duree, const Palette& p)
    {
        // At least one column, or the clamps below would get an upper bound under their lower one.
        const int colonnes = std::max (1, (int) zone.getWidth());
        std::vector<std::pair<float, float>> maxima ((size_t) colonnes, { 0.0f, 0.0f });   // limit, clip
        // The end of the previous block, which is the start of the next. The blocks must therefore
        // come in order of time.
        double avant = 0.0;
        float plusForte = 0.0f;

        for (const auto& r : reductions)
        {
            // A block covers each column it touches. With 1272 columns over 10 s, the block from
            // 5.00 to 5.01 s runs from 636 to 637.3 and fills columns 636 and 637. The lower bound
            // of `fin` gives even the shortest block one column.
            const int debut = std::clamp ((int) (avant / duree * colonnes), 0, colonnes - 1);
            const int fin = std::clamp ((int) std::ceil (r.temps / duree * colonnes), debut + 1, colonnes);
            for (int x = debut; x < fin; ++x)
            {
                auto& m = maxima[(size_t) x];
                // The two maxima are independent and may come from different blocks of the column.
                m = { std::max (m.first, r.limit), std::max (m.second, r.clip) };
            }
            plusForte = std::max (plusForte, r.limit + r.clip);
            avant = r.temps;
        }

        // A largest total of 7.2 dB gives a depth of 9, and 4 dB gives the minimum of 6.
        const float profondeur = std::max (6.0f, 3.0f * std::ceil (plusForte / 3.0f));
        // The cap matters where a column mixes blocks: 5 dB of limiting in one and 4 dB of
        // clipping in another add up to 9, though the depth, set by single blocks, may be 6. The
        // bar then stops at the strip's bottom.
        const auto y = [&] (float db) { return zone.getY() + std::min (db, profondeur) / profondeur * zone.getHeight(); };

        g.setColour (p.ecran);
        g.fillRoundedRectangle (zone.expanded (4.0f), 6.0f);
        g.setFont (chasse (20.0f, false));
        // Lines every 3 dB down to a depth of 12, every 6 beyond, to keep the labels apart in a
        // low strip.
        for (float db = 0.0f; db <= profondeur + 0.01f; db += profondeur <= 12.0f ? 3.0f : 6.0f)
        {
            g.setColour (teinte::grille);
            g.drawHorizontalLine ((int) y (db), zone.getX(), zone.getRight());
            g.setColour (p.texteDiscret);
            g.drawText (nombre (-db, 0), juce::Rectangle<float> (zone.getX() - 74.0f, y (db) - 12.0f, 64.0f, 24.0f),
                        juce::Justification::centredRight);
        }

        for (int x = 0; x < colonnes; ++x)
        {
            const auto [limit, clip] = maxima[(size_t) x];
            const float gauche = zone.getX() + (float) x;
            g.setColour (p.azur);
            // The limiter's bar starts at 0 dB and the clipper's starts where it ends, so the
            // bottom of the two shows the total.
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (gauche, zone.getY(), gauche + 1.0f, y (limit)));
            g.setColour (p.ambre);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (gauche, y (limit), gauche + 1.0f, y (limit + clip)));
        }

        auto marge = juce::Rectangle<float> (zone.getRight() + 12.0f, zone.getY(), 204.0f, zone.getHeight());
        g.setColour (p.texteDiscret);
        g.drawText (tr ("réduction, dB"), marge.removeFromTop (30.0f), juce::Justification::centredLeft);
        legende (g, marge.removeFromTop (30.0f), p, { { tr ("limiteur"), p.azur } });
        legende (g, marge.removeFromTop (30.0f), p, { { tr ("clipper"), p.ambre } });
    }
}

namespace
{
    // Without a PolicesEnAvance alive this holds no state, and valid() is false. It is not locked:
    // creating, destroying and drawing must not overlap on different threads.
    std::shared_future<void> polices;   // the search under way, if any
}

PolicesEnAvance::PolicesEnAvance()
{
    // The explicit policy starts a thread at once; a deferred task would only run at the first
    // wait and gain nothing.
    polices = std::async (std::launch::async, []
    {
        // Asking for the typeface forces the lookup, which creating the font alone may put off.
        // Both weights are needed, since the picture uses regular and bold.
        for (const bool gras : { false, true })
            chasse (20.0f, gras).getTypefacePtr();
    }).share();
}

PolicesEnAvance::~PolicesEnAvance()
{
    // Waits first, then drops the state, so that later drawings no longer see a search. wait()
    // does not rethrow an exception from the task, so it cannot escape the destructor that way.
    polices.wait();
    polices = {};
}

// The plot is the same size with or without reductions, because the picture grows by exactly the
// strip's height.
juce::Image dessinerCourbe (const Bilan& b, const juce::String& nom, const std::optional<Cible>& cible,
                            const std::vector<Reduction>& reductions)
{
    // Must come before the first use of a font, which is the legend. The test is required: waiting
    // on a future without state is undefined.
    if (polices.valid())
        polices.wait();

    const Palette& p = SOMBRE;
    const bool avecReductions = ! reductions.empty();
    juce::Image image (juce::Image::RGB, largeurCourbe, hauteurCourbe + (avecReductions ? hauteurReductions : 0), true);
    juce::Graphics g (image);
    g.fillAll (p.fond);

    auto tout = image.getBounds().toFloat().reduced (24.0f, 16.0f);
    // The name and the verdict on the first line, the figures and the legend on the second.
    auto haut = tout.removeFromTop (72.0f);
    const juce::Colour momentanee = p.azur.withAlpha (0.9f), courtTerme = p.mesure;
    // Works on copies of `haut`, so titre still gets the whole band.
    legende (g, haut.withTrimmedTop (38.0f).removeFromRight (420.0f), p, { { tr ("momentanée"), momentanee }, { tr ("court terme"), courtTerme } });
    titre (g, b, nom, cible, haut, p);

    // Taken off before the plot is cut, which leaves the plot 322 px tall in both sizes.
    const auto bande = avecReductions ? tout.removeFromBottom ((float) hauteurReductions) : juce::Rectangle<float>();
    // The margins hold what is drawn outside the plot: level labels at the left, line labels at
    // the right, the unit above, times below. The plot is left 1272 px wide.
    const auto zone = tout.withTrimmedLeft (64.0f).withTrimmedRight (216.0f).withTrimmedTop (40.0f).withTrimmedBottom (34.0f);
    g.setColour (p.ecran);
    g.fillRoundedRectangle (zone.expanded (4.0f), 6.0f);

    const auto e = echelle (b, zone);
    axes (g, e, p);
    reperes (g, b, e, cible, p);

    // The curves come after the grid and the marks, with the thicker short-term one over the
    // momentary one.
    g.setColour (momentanee);
    tracer (g, b, e, &PointCourbe::momentanee, 1.5f);
    g.setColour (courtTerme);
    tracer (g, b, e, &PointCourbe::courtTerme, 3.0f);

    if (b.integree.valide)
        ligne (g, e, b.integree.integree, p.texte, trf ("intégrée %1", { nombre (b.integree.integree, 1) }), true);
    if (cible)
    {
        // Its label kept clear of the integrated one's.
        const float ecart = b.integree.valide ? e.y (cible->lufs) - e.y (b.integree.integree) : 100.0f;
        // Labels are 24 px tall, so a closer pair is pushed to exactly 24 px apart, on the side
        // where the target already lies. With the fixed scale 1 LU is about 9 px: a target of −14
        // against −15 integrated has a gap of −9 and moves up by 15 more. Equal values put the
        // target's label below. Without an integrated value, the 100 means no shift.
        const float decalage = std::abs (ecart) < 24.0f ? (ecart >= 0.0f ? 24.0f - ecart : -24.0f - ecart) : 0.0f;
        ligne (g, e, cible->lufs, p.rouge, trf ("cible %1", { nombre (cible->lufs, 1) }), false, decalage);
    }

    // The side margins and the duration are the plot's own, so a moment in the strip lies directly
    // under the same moment of the curves.
    if (avecReductions)
        tracerReductions (g, reductions, bande.withTrimmedLeft (64.0f).withTrimmedRight (216.0f).withTrimmedTop (12.0f).withTrimmedBottom (14.0f),
                          e.duree, p);

    return image;
}

juce::MemoryBlock enPng (const juce::Image& image)
{
    // Everything with a destructor is made before libpng may jump back here on an error: the
    // jump skips no one's end.
    juce::MemoryOutputStream flux;
    // Gives three bytes per pixel whatever the format passed in, as the rows below are handed to
    // libpng unchanged. It must outlive `pixels`, which points into it.
    const juce::Image rgb = image.convertedToFormat (juce::Image::RGB);
    const juce::Image::BitmapData pixels (rgb, juce::Image::BitmapData::readOnly);
    jassert (pixels.pixelStride == 3);

    // With no error handlers given, libpng uses its own, which jumps back to the setjmp below.
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    // The order of the tests matters: when either structure could not be made, png_jmpbuf is not
    // reached with a null pointer. setjmp first returns 0; an error in a later libpng call returns
    // here a second time with another value. Neither pointer changes in between, so both are still
    // valid for the clean-up.
    if (info == nullptr || setjmp (png_jmpbuf (png)) != 0)
    {
        // Accepts pointers to null, so one call serves a failed creation and a failed encoding
        // alike. It comes before the throw, since nothing else owns these structures.
        png_destroy_write_struct (&png, &info);
        throw ecriture::ErreurEcriture { belvane::texte::tr ("l'image PNG n'a pas pu être codée (libpng)") };
    }

    // libpng hands over its output piece by piece, and each piece is appended to `flux`. The empty
    // last function is the flush, which memory does not need.
    png_set_write_fn (png, &flux, [] (png_structp p, png_bytep octets, png_size_t n)
                      { static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (p))->write (octets, n); },
                      [] (png_structp) {});
    png_set_IHDR (png, info, (png_uint_32) image.getWidth(), (png_uint_32) image.getHeight(), 8, PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // This filter stores each byte as its difference from the same channel of the pixel to the
    // left, so a run of one colour becomes zeros, which even the fastest compression level shrinks
    // well. Both settings must come before the first row.
    png_set_filter (png, 0, PNG_FILTER_SUB);
    png_set_compression_level (png, 1);
    png_write_info (png, info);

    // The framework keeps an RGB picture's pixels as blue, green, red, three bytes each.
    if (juce::PixelRGB::indexR == 2)
        png_set_bgr (png);

    // Top to bottom, as the format requires. Each row is fetched by its own pointer, because the
    // image may pad its lines.
    for (int y = 0; y < image.getHeight(); ++y)
        png_write_row (png, pixels.getLinePointer (y));

    // Writes the closing chunk, so the bytes are a complete file only after this call.
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return flux.getMemoryBlock();
}

} // namespace rendu
