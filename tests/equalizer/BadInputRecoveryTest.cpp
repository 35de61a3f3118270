#include "QuorrenfeldAudioProcessor.h"

#include "BadInputRecoveryTests.h"

namespace
{
    struct Equalizer
    {
        using Processor = QuorrenfeldAudioProcessor;

        static void configure (Processor& p)
        {
            // Every band busy, from a low shelf to a high shelf, so that a bad
            // sample would reach eight recursive states.
            const struct { int type; float frequency, q, gainDb; } bands[] {
                { 0, 80.0f, 0.7f, 6.0f }, { 1, 30.0f, 0.7f, 0.0f }, { 2, 400.0f, 2.0f, -9.0f },
                { 2, 1500.0f, 1.0f, 4.0f }, { 5, 3000.0f, 0.8f, 0.0f }, { 6, 6000.0f, 4.0f, 0.0f },
                { 3, 16000.0f, 0.7f, 0.0f }, { 4, 9000.0f, 0.7f, -4.0f } };

            for (int band = 0; band < 8; ++band)
            {
                const auto id = "EQ" + juce::String (band);
                bad_input::setParameter (p, id + "_type", (float) bands[band].type);
                bad_input::setParameter (p, id + "_freq", bands[band].frequency);
                bad_input::setParameter (p, id + "_Q", bands[band].q);
                bad_input::setParameter (p, id + "_dBgain", bands[band].gainDb);
                bad_input::setParameter (p, id + "_bypass", 0.0f);
            }

            bad_input::setParameter (p, "outputGain", -3.0f);
            p.analysersEnabled = true; // as while an editor is open
        }

        static std::vector<bad_input::Setting<Processor>> burstSettings()
        {
            // A burst that overflows nothing rings out through the bands as
            // any loud impulse does; these bands ring out within half a second
            // from the float limit (a 30 Hz high pass would take longer).
            return { { "busy bands", [] (Processor& p) { bad_input::setParameter (p, "EQ1_freq", 60.0f); } },
                     { "a +24 dB band", [] (Processor& p)
                       {
                           bad_input::setParameter (p, "EQ1_freq", 60.0f);
                           bad_input::setParameter (p, "EQ3_dBgain", 24.0f);
                       } } };
        }

        static void restartExactly (Processor& p)
        {
            // The boost overflows the bands' states; everything else about
            // a restart (the gain, the designs) is as in a fresh instance.
            bad_input::setParameter (p, "EQ3_dBgain", 24.0f);
        }

        static constexpr float overflowingLevel = 3.4e38f;

        static void startGlide (Processor& p)
        {
            // Counted from the settings in configure, band 2 goes from 400 to 700 Hz and band 3
            // from +4 to -6 dB.
            bad_input::setParameter (p, "EQ2_freq", 700.0f);
            bad_input::setParameter (p, "EQ3_dBgain", -6.0f);
        }

        static void checkPublished (Processor& p)
        {
            const auto order = p.detectedOrder.load();
            EXPECT_TRUE (order >= 1 && order <= 3) << order;

            // The editor's side of the analysers: every frame it takes is finite.
            for (auto* analyser : { &p.preAnalyser, &p.postAnalyser })
                if (analyser->frameReady.load (std::memory_order_acquire))
                {
                    analyser->processFrame();

                    // A failed assertion leaves checkPublished at once, with the frame still
                    // flagged as ready and any later analyser unchecked.
                    for (const auto db : analyser->spectrumDb)
                        ASSERT_TRUE (std::isfinite (db));

                    // Cleared only after the spectrum has been read. The release store pairs with
                    // an acquire load elsewhere, so a thread that sees the flag down also sees
                    // this frame finished.
                    analyser->frameReady.store (false, std::memory_order_release);
                }
        }
    };
}

INSTANTIATE_TYPED_TEST_SUITE_P (Quorrenfeld, BadInputRecovery, Equalizer);
