#include "TessarineAudioProcessor.h"

#include "BadInputRecoveryTests.h"

namespace
{
    struct DeEsser
    {
        using Processor = TessarineAudioProcessor;

        static void configure (Processor& p)
        {
            // A narrow beam and a threshold well below the noise, so that the
            // detector, the gain computer and the split all work on every block.
            bad_input::setParameter (p, "virtualMicFocus", 100.0f);
            bad_input::setParameter (p, "virtualMicAzimuth", 30.0f);
            bad_input::setParameter (p, "bandCentre", 5000.0f);
            bad_input::setParameter (p, "bandWidth", 1.0f);
            bad_input::setParameter (p, "threshold", -45.0f);
            bad_input::setParameter (p, "ratio", 6.0f);
        }

        static std::vector<bad_input::Setting<Processor>> burstSettings()
        {
            return { { "monitor off", [] (Processor& p) { bad_input::setParameter (p, "monitorBand", 0.0f); } },
                     { "monitor on", [] (Processor& p) { bad_input::setParameter (p, "monitorBand", 1.0f); } } };
        }

        static void restartExactly (Processor& p)
        {
            // Below the threshold the compressor's level before the burst,
            // which a restart keeps, gives the gain of 1 that a fresh
            // instance starts with.
            bad_input::setParameter (p, "threshold", 0.0f);
        }

        // Its square overflows the detector's level, which would hold the
        // band at a gain of 0 for good, while the output stays finite.
        static constexpr float overflowingLevel = 1.0e25f;

        static void startGlide (Processor& p)
        {
            // Moves the detector band-pass and the crossover edges.
            bad_input::setParameter (p, "bandCentre", 7000.0f);
            bad_input::setParameter (p, "bandWidth", 1.5f);
        }

        static void checkPublished (Processor& p)
        {
            const auto order = p.detectedOrder.load();
            EXPECT_TRUE (order >= 1 && order <= 3) << order;

            const auto level = p.detectorLevel.load();
            const auto gain = p.gainLevel.load();
            EXPECT_TRUE (std::isfinite (level) && level >= 0.0f) << level;
            EXPECT_TRUE (std::isfinite (gain) && gain > 0.0f && gain <= 1.0f) << gain;
        }
    };
}

INSTANTIATE_TYPED_TEST_SUITE_P (Tessarine, BadInputRecovery, DeEsser);
