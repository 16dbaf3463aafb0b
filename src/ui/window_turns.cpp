#include "ui/window_turns.h"

#include <QTimer>

namespace {

// At most this many a part, whatever time is left: the allocator merges the blocks of the
// records freed at its next large allocation, the next paint's, which the budget does not see
// (about 25 µs a record on a loaded machine, the merge included).
constexpr int kMostRecordsFreedPerTurn = 200;

}  // namespace

void RetiredRecords::Retire(OrderMap&& records) {
    if (records.empty()) return;
    m_retired.push_back(std::move(records));
    if (m_retired.size() == 1) QTimer::singleShot(0, &m_owner, [this] { FreeSome(); });
}

void RetiredRecords::FreeSome() {
    if (m_retired.empty()) return;
    const TurnBudget budget;
    OrderMap& records = m_retired.back();
    for (int freed = 0; freed < kMostRecordsFreedPerTurn && !records.empty(); ++freed) {
        records.erase(records.begin());
        if (budget.Spent()) break;
    }
    if (records.empty()) m_retired.pop_back();
    if (!m_retired.empty()) QTimer::singleShot(0, &m_owner, [this] { FreeSome(); });
}
