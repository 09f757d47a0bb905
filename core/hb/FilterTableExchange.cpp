#include "core/hb/FilterTableExchange.h"

#include <new>

bool CFilterTableExchange::Allocate()
{
    if (!tables_)
        tables_.reset(new (std::nothrow) hb_filter_table[kTables]);
    if (!tables_)
        return false;
    hb_filter_set builtin;
    hb_builtin_filter_set(&builtin);
    for (uint32_t i = 0; i < kTables; ++i)
        hb_build_table(builtin, &tables_[i]);
    return true;
}

bool CFilterTableExchange::Offer(const hb_filter_set& set)
{
    if (!Ready() || !hb_build_table(set, &tables_[back_]))
        return false;
    back_ = shared_.exchange(back_ | kFresh, std::memory_order_acq_rel) & ~kFresh;
    return true;
}

const hb_filter_table* CFilterTableExchange::Take()
{
    if (!Ready() || taken_ != kNone || (shared_.load(std::memory_order_acquire) & kFresh) == 0)
        return nullptr;
    taken_ = shared_.exchange(spare_, std::memory_order_acq_rel) & ~kFresh;
    spare_ = kNone;
    return &tables_[taken_];
}

void CFilterTableExchange::Settle()
{
    if (taken_ == kNone)
        return;
    spare_ = playing_;
    playing_ = taken_;
    taken_ = kNone;
}
