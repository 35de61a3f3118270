#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

/** A benchmark main that prints, after the usual table, the CPU time of each
    named benchmark as a share of a reference measured in the same run: the
    ratio of the two medians when the run repeats them, else of the two
    single results. With --benchmark_enable_random_interleaving the
    repetitions of both take turns, so that they meet the same machine load. */
namespace RatioReport
{
    struct Pair
    {
        std::string measured, reference;
    };

    class Reporter : public benchmark::ConsoleReporter
    {
    public:
        explicit Reporter (std::vector<Pair> pairsToReport)
            : ConsoleReporter (OO_Tabular), pairs (std::move (pairsToReport)) {}

        void ReportRuns (const std::vector<Run>& runs) override
        {
            for (const auto& run : runs)
            {
                if (run.error_occurred)
                    continue;

                auto& times = results[run.run_name.function_name];

                if (run.run_type == Run::RT_Iteration)
                    times.repetitions.push_back (run.GetAdjustedCPUTime());
                else if (run.aggregate_name == "median")
                    times.median = run.GetAdjustedCPUTime();
            }

            ConsoleReporter::ReportRuns (runs);
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();

            for (const auto& pair : pairs)
            {
                const auto measured = results.find (pair.measured), reference = results.find (pair.reference);

                if (measured == results.end() || reference == results.end())
                    continue;

                const auto m = measured->second.typical(), r = reference->second.typical();

                if (m > 0.0 && r > 0.0)
                    std::printf ("ratio %s / %s: %.3f (%s)\n", pair.measured.c_str(), pair.reference.c_str(), m / r,
                                 measured->second.median > 0.0 ? "medians" : "single runs");
            }
        }

    private:
        struct Times
        {
            std::vector<double> repetitions;
            double median = 0.0;

            double typical() const
            {
                if (median > 0.0 || repetitions.empty())
                    return median;

                auto sorted = repetitions;
                std::sort (sorted.begin(), sorted.end());
                const auto n = sorted.size();
                return n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
            }
        };

        std::vector<Pair> pairs;
        std::map<std::string, Times> results;
    };

    inline int runBenchmarks (int argc, char** argv, std::vector<Pair> pairs)
    {
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        Reporter reporter (std::move (pairs));
        benchmark::RunSpecifiedBenchmarks (&reporter);
        benchmark::Shutdown();
        return 0;
    }
}
