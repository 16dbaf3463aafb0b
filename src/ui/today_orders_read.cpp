#include "ui/today_orders_read.h"

#include <algorithm>

#include "core/log.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_dao.h"

// One read: its thread, which is asked to stop, and whether it has returned.
struct TodayOrdersRead::Run {
    std::jthread thread;
    std::atomic<bool> done{false};
};

namespace {

int ReadToday(const std::string& path, OrderMap& orders, std::string* err,
              const std::stop_token& stop) {
    Database db;
    if (!path.empty() && db.Open(path, err) != 0) return DaoFailed;
    return COrderDao::ReadTodayOrders(db, orders, err, [&stop] { return !stop.stop_requested(); });
}

}  // namespace

TodayOrdersRead::TodayOrdersRead(Take take) : m_take(std::move(take)) {}

TodayOrdersRead::~TodayOrdersRead() {
    Stop();
}

void TodayOrdersRead::Start(const std::string& path) {
    End();
    // Those that have returned are joined; one still in a slice is joined at a later start.
    std::erase_if(m_runs, [](const std::unique_ptr<Run>& run) { return run->done.load(); });
    const unsigned generation = m_generation;
    m_awaited = true;
    auto run = std::make_unique<Run>();
    run->thread = std::jthread(
        [this, run = run.get(), generation, path, seam = m_seam](std::stop_token stop) {
            auto result = std::make_shared<Result>();
            result->rc = ReadToday(path, result->orders, &result->err, stop);
            // An ended read's records are freed here, not on the window's thread; one ended after
            // this point is told apart there by its number.
            if (!stop.stop_requested()) {
                if (seam) seam();
                QMetaObject::invokeMethod(
                    this, [this, generation, result] { OnRead(generation, result); },
                    Qt::QueuedConnection);
            }
            run->done = true;
        });
    m_runs.push_back(std::move(run));
}

void TodayOrdersRead::End() {
    for (const auto& run : m_runs) run->thread.request_stop();
    // A result already handed over is not taken either.
    ++m_generation;
    m_awaited = false;
    if (m_kept) Retire(std::move(m_kept->orders));
    m_kept.reset();
}

void TodayOrdersRead::Stop() {
    End();
    m_runs.clear();  // each joined
}

bool TodayOrdersRead::Running() const {
    return std::any_of(m_runs.begin(), m_runs.end(),
                       [](const std::unique_ptr<Run>& run) { return !run->done.load(); });
}

void TodayOrdersRead::OnRead(unsigned generation, std::shared_ptr<Result> result) {
    if (generation != m_generation) {  // a later read, or the end of the reads, superseded it
        Retire(std::move(result->orders));
        return;
    }
    // Said when it comes in, also when a later one takes its place before it is shown.
    if (result->rc != 0)
        LogPrint('e', "LoadDatabase fail.[%d] :%s", result->rc, result->err.c_str());
    m_kept = std::move(result);
    OfferAgain();
}

void TodayOrdersRead::OfferAgain() {
    if (!m_kept || !m_take(*m_kept)) return;
    m_kept.reset();
    m_awaited = false;
}
