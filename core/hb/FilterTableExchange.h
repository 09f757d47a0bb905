// Hands filter tables from a control thread to the real-time thread with
// neither a lock nor an allocation: four tables, each owned by exactly one
// side at any time, like a triple buffer whose reader holds two (the table it
// plays and, while it fades over, the one it fades to).
#pragma once

#include "core/hb/hb_filter_set.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CFilterTableExchange {
public:
    // Not real-time. Makes the tables, every one the built-in set's; false
    // without memory, and nothing else works until it succeeded.
    bool Allocate();

    bool Ready() const { return tables_ != nullptr; }

    // Control side, one caller at a time. Builds the set's records in the
    // control side's own table and publishes them, in place of an offer not
    // taken yet. False for an invalid set, which changes nothing.
    bool Offer(const hb_filter_set& set);

    // Real-time side. The table played now.
    const hb_filter_table& Playing() const { return tables_[playing_]; }

    // Real-time side. The table offered since the last Take, or null (also
    // while a taken table is not settled). Until Settle, both it and Playing
    // stay valid.
    const hb_filter_table* Take();

    // Real-time side. The taken table becomes the one played; the one played
    // before goes back to the exchange.
    void Settle();

private:
    static constexpr uint32_t kTables = 4;
    static constexpr uint32_t kNone = kTables;
    static constexpr uint32_t kFresh = 8;  // flag beside the index of the shared table

    std::unique_ptr<hb_filter_table[]> tables_;
    std::atomic<uint32_t> shared_{3};
    uint32_t back_ = 2;  // the control side's
    uint32_t playing_ = 0;
    uint32_t spare_ = 1;
    uint32_t taken_ = kNone;
};
