// The frame cap against its function: how many passes draw once a given
// time has passed at once, the clock standing still afterwards.
#include "game/FrameCap.h"
#include "win32/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Passes that draw until one does not; every_pass when none of a thousand
// stops.
constexpr int every_pass = -1;

int draws_after(int32_t cap, double elapsed_ms, double& accumulator, Timer& frame_timer) {
    testing_advance_clock_ms(elapsed_ms);
    for (int pass = 0; pass < 1000; ++pass)
        if (!frame_due(accumulator, cap, frame_timer)) return pass;
    return every_pass;
}

class FrameCap : public ::testing::Test {
protected:
    void SetUp() override { testing_set_manual_clock(true); }
    void TearDown() override { testing_set_manual_clock(false); }
};

TEST_F(FrameCap, DrawsWhenTheAccumulatedTimeIsStrictlyAboveTheInterval) {
    struct Row {
        int32_t cap;
        double elapsed_ms;
        int draws;
    };
    const Row rows[] = {
        {60, 0, 0},
        {60, 16.6666, 0},  // under 16.666...
        {60, 16.6667, 1},
        {50, 20, 0},  // exactly one interval is not enough
        {50, 20.0001, 1},
        {59, 16.9, 0},  // over 1000 / 60, under 1000 / 59
        {59, 17, 1},
        {1, 1000, 0},
        {1, 1000.0001, 1},
        // A stall of two seconds, as a slow start-up leaves it: one frame,
        // and no backlog drawn on the passes after it.
        {60, 2000.5, 1},
        {60, 2016.7, 1},
        {0, 0, every_pass},
        {0, 5000, every_pass},
        {-3, 0, every_pass},
    };
    for (const Row& row : rows) {
        Timer frame_timer;
        double accumulator = 0;
        EXPECT_EQ(row.draws, draws_after(row.cap, row.elapsed_ms, accumulator, frame_timer))
            << row.cap << " per second after " << row.elapsed_ms << " ms";
    }
}

TEST_F(FrameCap, WithoutACapTheFrameTimerIsNeverLapped) {
    Timer frame_timer;
    double accumulator = 0;
    testing_advance_clock_ms(40);
    EXPECT_TRUE(frame_due(accumulator, 0, frame_timer));
    EXPECT_EQ(0, accumulator);
    // The 40 ms are still there for a first lap.
    EXPECT_EQ(40, frame_timer.lap());
}

TEST_F(FrameCap, TheRemainderCarriesOverToTheNextFrame) {
    Timer frame_timer;
    double accumulator = 0;
    EXPECT_EQ(1, draws_after(60, 17, accumulator, frame_timer));
    EXPECT_NEAR(17 - 1000.0 / 60, accumulator, 1e-9);
    // 16.4 ms more make 16.733..., above one interval.
    EXPECT_EQ(1, draws_after(60, 16.4, accumulator, frame_timer));
    EXPECT_EQ(0, draws_after(60, 16.5, accumulator, frame_timer));
}

TEST_F(FrameCap, AStallLeavesOneIntervalForTheNextFrame) {
    Timer frame_timer;
    double accumulator = 0;
    EXPECT_EQ(1, draws_after(60, 2000.5, accumulator, frame_timer));
    EXPECT_DOUBLE_EQ(1000.0 / 60, accumulator);
    // The next pass that sees any time pass draws; then the cap holds.
    EXPECT_EQ(1, draws_after(60, 0.5, accumulator, frame_timer));
    EXPECT_EQ(0, draws_after(60, 16, accumulator, frame_timer));
}

// A machine too busy to keep up (every pass takes longer than the
// interval), then one that keeps up easily (a pass a millisecond): once it
// keeps up, no second holds more than the cap's frames, and the cap's
// frames still come.
TEST_F(FrameCap, AfterASlowStretchNoSecondDrawsMoreThanTheCap) {
    struct Row {
        int32_t cap;
        double slow_pass_ms;
        int slow_passes;
    };
    const Row rows[] = {
        {60, 40, 1500},   // a minute at 25 passes a second
        {60, 17, 3600},   // just too slow, for a minute
        {144, 10, 6000},  // a minute at 100 passes a second
        {1, 1500, 40},
    };
    constexpr double fast_pass_ms = 1;
    constexpr int fast_seconds = 5;
    constexpr int passes_a_second = 1000;
    for (const Row& row : rows) {
        Timer frame_timer;
        double accumulator = 0;
        for (int pass = 0; pass < row.slow_passes; ++pass) {
            testing_advance_clock_ms(row.slow_pass_ms);
            EXPECT_TRUE(frame_due(accumulator, row.cap, frame_timer))
                << row.cap << " per second: a slow pass draws";
        }
        // Which fast passes draw.
        std::vector<bool> drawn;
        for (int pass = 0; pass < fast_seconds * passes_a_second; ++pass) {
            testing_advance_clock_ms(fast_pass_ms);
            drawn.push_back(frame_due(accumulator, row.cap, frame_timer));
        }
        int most = 0;
        int least = passes_a_second;
        for (size_t from = 0; from + passes_a_second <= drawn.size(); ++from) {
            const auto second = drawn.begin() + static_cast<std::ptrdiff_t>(from);
            const int frames = static_cast<int>(std::count(second, second + passes_a_second, true));
            most = std::max(most, frames);
            least = std::min(least, frames);
        }
        EXPECT_LE(most, row.cap) << row.cap << " per second after " << row.slow_passes
                                 << " passes of " << row.slow_pass_ms << " ms";
        EXPECT_GE(least, row.cap - 1) << row.cap << " per second";
    }
}

TEST_F(FrameCap, ANotANumberAccumulatorNeverDraws) {
    Timer frame_timer;
    double accumulator = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(0, draws_after(60, 1000, accumulator, frame_timer));
}

}  // namespace
