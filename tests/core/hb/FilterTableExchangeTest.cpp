#include "core/hb/FilterTableExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Every tap of the set is `value`'s little share, so a table shows which
// offer it came from and whether it was half overwritten.
hb_filter_set Marked(int value)
{
    hb_filter_set set{};
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i)
        for (int t = 0; t < hb_filter_set_tap_count(i); ++t)
            set.taps[i][t] = static_cast<float>(value) / 65536.0f;
    return set;
}

// The mark of a table if all its taps agree, else -1.
int MarkOf(const hb_filter_table& table)
{
    const hb_record_view first = hb_read_record(table.slots[0], 0);
    const float mark = first.fir_taps[0][0];
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i) {
        const int config = hb_filter_set_config_numbers[i];
        const hb_record_view r = hb_read_record(table.slots[config], config);
        for (int j = 0; j < HB_FIRS; ++j)
            for (int t = 0; t < r.fir_length[j]; ++t)
                if (r.fir_taps[j][t] != mark)
                    return -1;
    }
    return static_cast<int>(mark * 65536.0f);
}

TEST(FilterTableExchange, TheRealTimeSideSeesTheNewestOfferOnceAndPlaysUntilItSettles)
{
    CFilterTableExchange exchange;
    ASSERT_TRUE(exchange.Allocate());
    EXPECT_EQ(exchange.Take(), nullptr);
    ASSERT_TRUE(exchange.Offer(Marked(1)));
    ASSERT_TRUE(exchange.Offer(Marked(2)));
    const hb_filter_table* taken = exchange.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(MarkOf(*taken), 2);
    ASSERT_TRUE(exchange.Offer(Marked(3)));
    EXPECT_EQ(exchange.Take(), nullptr);  // one fade at a time
    EXPECT_EQ(MarkOf(*taken), 2);         // the offer went elsewhere
    exchange.Settle();
    EXPECT_EQ(MarkOf(exchange.Playing()), 2);
    taken = exchange.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(MarkOf(*taken), 3);
    EXPECT_EQ(MarkOf(exchange.Playing()), 2);
    exchange.Settle();
    EXPECT_EQ(exchange.Take(), nullptr);

    hb_filter_set bad = Marked(4);
    bad.taps[0][0] = 1e30f;
    EXPECT_FALSE(exchange.Offer(bad));
    EXPECT_EQ(exchange.Take(), nullptr);
}

TEST(FilterTableExchange, OffersFromAnotherThreadArriveWholeAndInOrder)
{
    CFilterTableExchange exchange;
    ASSERT_TRUE(exchange.Allocate());
    constexpr int kOffers = 3000;
    std::atomic<bool> done{false};
    std::thread control([&] {
        for (int v = 1; v <= kOffers; ++v)
            exchange.Offer(Marked(v));
        done = true;
    });
    int last = 0;
    int playing = -1;  // the built-in set's taps differ from each other
    bool whole = true, ordered = true;
    const hb_filter_table* fading = nullptr;
    for (;;) {
        const bool finished = done;
        // Reads both tables while a "fade" runs, as the mixer does.
        if (fading != nullptr) {
            whole = whole && MarkOf(*fading) == last && MarkOf(exchange.Playing()) == playing;
            exchange.Settle();
            playing = last;
            fading = nullptr;
        }
        if (const hb_filter_table* t = exchange.Take()) {
            const int mark = MarkOf(*t);
            whole = whole && mark > 0;
            ordered = ordered && mark > last;
            last = mark;
            fading = t;
        } else if (finished) {
            break;
        }
    }
    control.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, kOffers);  // the last offer is never lost
}

}  // namespace
