#include "dsp/metering/ActivityPeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

TEST (ActivityPeak, KeepsTheLargestRaiseUntilTakenThenStartsFromZero)
{
    ActivityPeak peak;
    EXPECT_EQ (peak.take(), 0.0f);

    for (const auto value : { 0.25f, 0.75f, 0.5f, std::nanf ("") })
        peak.raise (value);

    EXPECT_EQ (peak.take(), 0.75f);
    EXPECT_EQ (peak.take(), 0.0f);

    peak.raise (0.125f);
    EXPECT_EQ (peak.take(), 0.125f);
}

// Writers raise their values in rounds, each round below every earlier one, while a reader keeps
// taking; between rounds the reader empties the cell. A round's largest value can then leave the
// cell only through a take, so every round's maximum must turn up among the takes exactly once: a
// raise that overwrote a larger concurrent raise, or a take that cleared a raise it had not
// returned, would lose it.
TEST (ActivityPeak, ConcurrentRaisesAndTakesLoseNoRoundsMaximum)
{
    constexpr int writers = 3, rounds = 40, valuesPerRound = 32;
    ActivityPeak peak;
    std::atomic<int> arrived { 0 }, emptied { 0 };

    const auto valueOf = [] (int round, int writer, int i)
    {
        const auto step = (float) (writer + writers * i + 1) / (float) (writers * valuesPerRound + 1);
        return ((float) (rounds - round) - 1.0f + step) / (float) rounds;
    };

    std::vector<std::thread> threads;

    for (int w = 0; w < writers; ++w)
    {
        threads.emplace_back ([&, w]
        {
            for (int r = 0; r < rounds; ++r)
            {
                // Odd writers raise upwards, even ones downwards, so the largest values race.
                for (int k = 0; k < valuesPerRound; ++k)
                    peak.raise (valueOf (r, w, w % 2 == 0 ? valuesPerRound - 1 - k : k));

                arrived.fetch_add (1);
                while (emptied.load() <= r)
                    std::this_thread::yield();
            }
        });
    }

    std::vector<float> taken;
    const auto takeInto = [&]
    {
        if (const auto value = peak.take(); value > 0.0f)
            taken.push_back (value);
    };

    for (int r = 0; r < rounds; ++r)
    {
        while (arrived.load() < writers * (r + 1))
            takeInto();

        takeInto();
        emptied.store (r + 1);
    }

    for (auto& thread : threads)
        thread.join();

    for (int r = 0; r < rounds; ++r)
    {
        const auto maximum = valueOf (r, writers - 1, valuesPerRound - 1);
        EXPECT_EQ (std::count (taken.begin(), taken.end(), maximum), 1) << "round " << r;
    }
}
