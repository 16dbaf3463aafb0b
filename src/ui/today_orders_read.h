#pragma once
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/order_record.h"
#include "ui/window_turns.h"

// The reads of today's orders for the completed view, beside the window: each on a thread and
// a connection to the order database of its own (COrderDao::ReadTodayOrders), its records
// handed to the window's thread by a queued call, never waited for there. A read started while
// one runs supersedes it: the one before ends at its next slice, and what it has already
// handed over is told apart by its number, so only the latest read is ever offered. Records
// no longer wanted (the ended reads', and those the view lets go) are freed a part per turn.
class TodayOrdersRead : public QObject {
    Q_OBJECT
  public:
    // What a read found, made on its thread: DaoOk with the records, or the failure.
    struct Result {
        int rc = 0;
        std::string err;
        OrderMap orders;
    };
    // Offered the latest read's result on the window's thread; false when it cannot take it
    // now (it is kept until OfferAgain).
    using Take = std::function<bool(Result& result)>;

    explicit TodayOrdersRead(Take take);
    // Stop.
    ~TodayOrdersRead() override;
    TodayOrdersRead(const TodayOrdersRead&) = delete;
    TodayOrdersRead& operator=(const TodayOrdersRead&) = delete;

    // A read of the order database at `path` (empty when the window has none open: the read
    // then fails as a closed connection does).
    void Start(const std::string& path);
    // The reads that run end unseen, not waited for; a result kept is dropped.
    void End();
    // End, and each read joined (a slice at most).
    void Stop();
    // A read's thread has not yet returned, also one that ended unseen.
    bool Running() const;
    // The latest read has not yet been taken: it runs, or its result is kept.
    bool Awaited() const { return m_awaited; }
    // The latest read's result is kept, not yet taken.
    bool Kept() const { return m_kept != nullptr; }
    void OfferAgain();
    // Records the view lets go, freed a part per turn.
    void Retire(OrderMap&& records) { m_retired.Retire(std::move(records)); }
    // Called on a read's thread right before its records are handed to the window's thread
    // (a read ended before then hands nothing); a test holds a read there.
    void SetSeam(std::function<void()> seam) { m_seam = std::move(seam); }

  private:
    struct Run;
    void OnRead(unsigned generation, std::shared_ptr<Result> result);

    const Take m_take;
    // Reads started and not yet joined; the last one is the latest.
    std::vector<std::unique_ptr<Run>> m_runs;
    unsigned m_generation = 0;
    bool m_awaited = false;
    std::shared_ptr<Result> m_kept;
    std::function<void()> m_seam;
    RetiredRecords m_retired{*this};
};
