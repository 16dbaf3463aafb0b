#include "ui/open_order_detail_dlg.h"

#include <QPointer>
#include <mutex>
#include <utility>
#include <vector>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/log.h"
#include "core/prompter.h"
#include "platform/shared_state.h"

namespace {

// The details that exist, for the open orders' redraw to make the open ones follow their orders.
std::vector<OpenOrderDetailDlg*>& Details() {
    static std::vector<OpenOrderDetailDlg*> details;
    return details;
}

}  // namespace

void FollowOpenOrderDetails() {
    // A detail's box runs a loop of its own, in which details come and go: each is looked for
    // again before it is asked.
    std::vector<QPointer<OpenOrderDetailDlg>> open;
    for (OpenOrderDetailDlg* detail : Details()) open.emplace_back(detail);
    for (const auto& detail : open)
        if (detail) detail->FollowOrder();
}

OpenOrderDetailDlg::OpenOrderDetailDlg(QWidget* parent, Qt::WindowFlags flags)
    : ModalDialog(parent, flags), m_submitDlg(this) {
    Details().push_back(this);
}

OpenOrderDetailDlg::~OpenOrderDetailDlg() {
    std::erase(Details(), this);
}

void OpenOrderDetailDlg::BeginOpening() {
    m_bOrderLeft = false;
    m_bChangeOut = false;
    if (m_pOrder) m_openOn.emplace(m_pOrder->app_nm, m_pOrder->app_order_id);
}

void OpenOrderDetailDlg::done(int result) {
    m_openOn.reset();
    ModalDialog::done(result);
}

OrderMap* OpenOrderDetailDlg::OrderMapInUse() const {
    return m_pOrderMap ? m_pOrderMap : g_pOrderMap;
}

void OpenOrderDetailDlg::FollowAlong(const OrderRecord&) {}

const char* OpenOrderDetailDlg::LogName() const {
    return metaObject()->className();
}

void OpenOrderDetailDlg::FollowOrder() {
    // Only an opening on an open order that is not waiting for its own change's answer (which
    // says what became of the order itself), not finished already, and not ending (the hall
    // detail ends as its change is told).
    if (!m_pOrder || !IsOpen() || !isVisible() || !m_opened.record || m_bOrderLeft ||
        m_bChangeOut || BusyCount(this) > 0 || IsFinishedStatus(m_pOrder->order_status))
        return;
    const std::optional<std::string> state = TakeStateUnless([this](const OrderRecord* record) {
        if (record) FollowAlong(*record);
        if (!record || record->order_status != m_pOrder->order_status) return false;
        // The platform's state of an accept whose outcome was unknown came: 주문접수 is offered
        // again when the platform does not have it accepted.
        if (m_pOrder->accept_sent == kAcceptUnknown && record->accept_sent != kAcceptUnknown) {
            m_pOrder->accept_sent = record->accept_sent;
            ShowButtons();
        }
        return true;
    });
    if (!state) return;
    LogPrint('i', "[%s] order %s follows its state: %s", LogName(), m_pOrder->app_order_id.c_str(),
             m_bOrderLeft ? "no longer open" : m_pOrder->order_status.c_str());
    TellFollowedState(*state);
}

std::optional<std::string> OpenOrderDetailDlg::TakeStateUnless(
    const std::function<bool(const OrderRecord* record)>& same) {
    OrderMap* map = OrderMapInUse();
    if (!map) return std::nullopt;
    std::lock_guard lock(g_csOrderMap);
    const OrderRecord* record =
        FindOpenedRecord(*map, m_opened, m_pOrder->app_nm, m_pOrder->app_order_id);
    if (same(record)) return std::nullopt;
    return TakeStateOf(*map, record);
}

std::string OpenOrderDetailDlg::TakeStateOf(const OrderMap& map, const OrderRecord* record) {
    if (record) {
        TakeOrderStateAlong(*m_pOrder, m_opened.reference.get(), *record);
    } else {
        m_bOrderLeft = true;
        // Gone from the open orders, the order is finished: its customer's data masked, as its
        // rows hold it, in the reference too (the masks are no change of the screen's).
        if (map.FindOrders(m_pOrder->app_nm, m_pOrder->app_order_id).empty()) {
            MaskFinishedOrder(*m_pOrder);
            if (m_opened.reference) MaskFinishedOrder(*m_opened.reference);
        }
    }
    ShowCustomer();
    // An order that left is completed or cancelled: the order thread noted which.
    return OrderStateWords(record, map.LeftStatus(m_pOrder->app_nm, m_pOrder->app_order_id));
}

std::function<void(const OrderChangeOutcome&)> OpenOrderDetailDlg::AnswersOfOwnChange(
    const AnswerTarget& target, std::function<void(const OrderChangeOutcome&)> tell) {
    m_bChangeOut = true;
    return OneAnswerAtATime(target,
                            [this, tell = std::move(tell)](const OrderChangeOutcome& outcome) {
                                tell(outcome);
                                if (outcome.verdict == OrderChangeVerdict::Unknown)
                                    return;  // the state comes next
                                m_bChangeOut = false;
                                // A state the status pass brought while the answer was told, in its
                                // own box after it.
                                FollowOrder();
                            });
}

void OpenOrderDetailDlg::TellFollowedState(const std::string& state) {
    ShowButtons();
    // The time picker of an accept the order no longer takes goes, its question with it: staff
    // read what the order became, and nothing asks them to accept it after that.
    if (!OffersAccept() && m_submitDlg.IsOpen()) {
        LogPrint('i', "[%s] order %s: the accept's time picker ends", LogName(),
                 m_pOrder->app_order_id.c_str());
        m_submitDlg.OrderMovedOn();
    }
    BoxOwnerScope owner(this);
    ShowMessage(OrderStateFollowedText(state), MB_OK | MB_ICONINFORMATION);
}
