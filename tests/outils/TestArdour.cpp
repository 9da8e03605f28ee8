#include "Bords.h"
#include "Processus.h"
#include "Rendu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

// In a real DAW: Ardour, headless on its dummy backend, records pink noise on a mono track, puts
// the take one second into the session with +18 dB of region gain (so that the clipper and the
// limiter both work), inserts the built LV2 and saves; then ardour7-export renders the session.
// If the latency the plug-in reports is the latency it has, the export is the offline render of
// the take, at the take's own position, sample for sample.
namespace
{
    constexpr int frequence = 48000;
    constexpr int decalage = frequence;   // the take's position in the session
    constexpr float gainRegion = 8.0f;

    juce::String scriptSession (const juce::File& dossier)
    {
        return juce::String (R"lua(
local be = AudioEngine:set_backend ("None (Dummy)", "", "")
be:set_device_name ("Pink Noise")
assert (create_session ("@SESSION@", "essai", @FREQUENCE@), "no session")
local piste = Session:new_audio_track (1, 2, nil, 1, "piste", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
assert (piste:input ():audio (0):connect ("system:capture_1") == 0, "no capture port")

piste:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local attente = 0
while Session:transport_sample () < 2 * @FREQUENCE@ and attente < 200 do
    ARDOUR.LuaAPI.usleep (50000)
    attente = attente + 1
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
attente = 0
while piste:playlist ():region_list ():size () == 0 and attente < 200 do
    ARDOUR.LuaAPI.usleep (50000)
    attente = attente + 1
end
piste:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
assert (piste:playlist ():region_list ():size () == 1, "nothing recorded")

local prise
for r in piste:playlist ():region_list ():iter () do prise = r end
local ar = prise:to_audioregion ()
ar:set_fade_in_active (false)
ar:set_fade_out_active (false)
ar:set_scale_amplitude (@GAIN@)
prise:set_position (Temporal.timepos_t (@DECALAGE@))
local fin = @DECALAGE@ + prise:length ():samples () + @DECALAGE@
Session:locations ():session_range_location ():set (Temporal.timepos_t (0), Temporal.timepos_t (fin))

local p = ARDOUR.LuaAPI.new_plugin (Session, "@URI@", ARDOUR.PluginType.LV2, "")
assert (not p:isnil (), "Ardour does not find the plug-in")
assert (piste:add_processor_by_index (p, 0, nil, true) == 0, "Ardour refuses the plug-in")
print ("plugin " .. p:display_name () .. " latency " .. p:signal_latency ())
Session:save_state ("", false, false, false, false, false)
close_session ()
)lua")
            .replace ("@SESSION@", dossier.getFullPathName())
            .replace ("@FREQUENCE@", juce::String (frequence))
            .replace ("@GAIN@", juce::String (gainRegion))
            .replace ("@DECALAGE@", juce::String (decalage))
            .replace ("@URI@", OSTRAL_LV2_URI);
    }

    // Ardour 7.3's exporter sometimes crashes while it tears down, after the file is written
    // (about one run in ten here, as often with a third-party plug-in in Ostral's place), and has
    // once hung under a loaded machine for a quarter of an hour: such a run (a kill after two
    // minutes, for a render of seconds) is tried again, twice at most.
    Execution exporter (juce::StringArray commande)
    {
        juce::StringArray borne { "timeout", "-s", "KILL", "120" };
        borne.addArray (commande);
        commande = borne;
        auto e = executer (commande);

        for (int essai = 1; essai < 3 && e.code >= 128; ++essai)
        {
            std::printf ("ardour7-export died with code %d, tried again\n", e.code);
            e = executer (commande);
        }

        return e;
    }

    // Largest difference between `a` and channel `c` of `b` from sample `debut` on, with `b`
    // read `decale` samples late. The renderer holds a file's two ends under the ceiling as
    // players hear them, which a host's export does not: they are left out.
    double ecart (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int c, int debut, int decale)
    {
        double e = 0.0;
        const int bord = rendu::Bords::region + rendu::Bords::rampe;

        for (int k = bord; k < a.getNumSamples() - bord; ++k)
            e = std::max (e, (double) std::abs (b.getSample (c, debut + k + decale) - a.getSample (0, k)));

        return e;
    }
}

TEST (Ardour, ExportAligneSurLaPrise)
{
    DossierTemporaire d;
    const auto session = d["session"];
    const auto lua = d["session.lua"];
    ASSERT_TRUE (lua.replaceWithText (scriptSession (session)));

    const juce::String maison = "HOME=" + d.dossier.getFullPathName();
    const juce::String greffons = "LV2_PATH=" + juce::File (OSTRAL_LV2).getParentDirectory().getFullPathName();

    const auto creation = executer ({ "env", maison, greffons, "ardour7-lua", lua.getFullPathName() });
    ASSERT_EQ (creation.code, 0) << creation.sortie;
    ASSERT_TRUE (creation.sortie.contains ("plugin Ostral latency 265")) << creation.sortie;

    const auto exportation = d["export.wav"];
    const auto rendu = exporter ({ "env", maison, greffons, "ardour7-export", "-b", "float",
                                   "-o", exportation.getFullPathName(), session.getFullPathName(), "essai" });
    ASSERT_EQ (rendu.code, 0) << rendu.sortie;

    const auto prises = session.getChildFile ("interchange").findChildFiles (juce::File::findFiles, true, "*.wav");
    ASSERT_EQ (prises.size(), 1);
    auto prise = lireWav (prises[0]);
    ASSERT_EQ (prise.getNumChannels(), 1);
    prise.applyGain (gainRegion);
    const int n = prise.getNumSamples();
    ASSERT_GT (n, frequence);

    juce::AudioBuffer<float> attendue;
    const auto rapport = rendu::rendre (prise, frequence, ostral::Reglages {}, attendue);
    std::printf ("Take of %d samples, largest reductions: clip %.2f dB, limit %.2f dB\n", n, rapport.clipMax, rapport.limitMax);
    EXPECT_GT (rapport.clipMax, 0.5f);
    EXPECT_GT (rapport.limitMax, 1.0f);

    const auto sortie = lireWav (exportation);
    ASSERT_EQ (sortie.getNumChannels(), 2);
    ASSERT_EQ (sortie.getNumSamples(), decalage + n + decalage);

    for (int c = 0; c < 2; ++c)
    {
        const double aligne = ecart (attendue, sortie, c, decalage, 0);
        std::printf ("Ardour export, channel %d: largest difference from the offline render %g "
                     "(one sample early %g, one late %g)\n",
                     c, aligne, ecart (attendue, sortie, c, decalage, -1), ecart (attendue, sortie, c, decalage, 1));
        EXPECT_LE (aligne, 1.0e-6);
        EXPECT_GT (ecart (attendue, sortie, c, decalage, -1), 0.05);
        EXPECT_GT (ecart (attendue, sortie, c, decalage, 1), 0.05);
    }
}
