#pragma once
#include <QObject>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/order_record.h"

// Work the window's thread does in parts, one part per turn of its event loop, so that the
// window paints and takes input between two parts. A part ends once it has spent its time,
// read from the clock in use (GetClock().TickMs()): a loaded machine gets smaller parts, not
// longer waits, and a test steps a fake clock and counts the parts.
class TurnBudget {
  public:
    // Well under the 50 ms a window may be held: the part, the paint after it and whatever
    // else the loop has queued fit into it.
    static constexpr std::uint64_t kMs = 8;

    TurnBudget() : m_start(GetClock().TickMs()) {}
    // Asked after each piece of work, so a part does at least one.
    bool Spent() const { return GetClock().TickMs() - m_start >= kMs; }

  private:
    std::uint64_t m_start;
};

// Records no row points to any more, freed a part per turn of the owner's event loop: a day's
// or a month's orders take longer to free than a turn may last. The owner's destruction frees
// what is left at once.
class RetiredRecords {
  public:
    explicit RetiredRecords(QObject& owner) : m_owner(owner) {}
    RetiredRecords(const RetiredRecords&) = delete;
    RetiredRecords& operator=(const RetiredRecords&) = delete;

    void Retire(OrderMap&& records);
    bool Empty() const { return m_retired.empty(); }

  private:
    void FreeSome();

    QObject& m_owner;
    std::vector<OrderMap> m_retired;
};
