#include "ui/order_change_text.h"

#include <QDialog>
#include <QPointer>
#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "controls/qt_prompter.h"
#include "core/http.h"
#include "core/log.h"
#include "core/peer_text.h"
#include "core/tagged_text.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "ui/order_change_ask.h"
#include "ui/order_list_texts.h"

std::string OrderChangeText(const OrderRecord& order, const std::string& statusCode) {
    std::string text;
    AppendTag(text, "APP_NAME", order.app_nm);
    AppendTag(text, "APP_COMP_NAME", order.app_comp_nm);
    AppendTag(text, "LINK_CODE", order.app_link_code);
    AppendTag(text, "ORDER_CODE", order.app_order_id);
    AppendTag(text, "STATUS_CODE", statusCode);
    AppendTag(text, "WAIT_TIME", order.wait_time);
    AppendTag(text, "CANCEL_CODE", order.cancel_code);
    return text;
}

std::string OrderStateChangedText(const std::string& state) {
    return "처리하는 동안 주문 상태가 바뀌었습니다.\n현재 상태: " + state +
           "\n주문을 다시 확인해 주세요.";
}

std::string DeliveryStateChangedText(const std::string& state) {
    return "처리하는 동안 배달 상태가 바뀌었습니다.\n배달 상태: " + state +
           "\n배달 상태를 다시 확인해 주세요.";
}

std::string OrderStateFollowedText(const std::string& state) {
    return "주문 상태가 바뀌었습니다.\n현재 상태: " + state;
}

std::string OrderStateWords(const OrderRecord* order, const std::string& leftAs) {
    const std::string status = order ? order->order_status.str() : leftAs;
    if (status.empty()) return "완료 또는 취소";
    std::string words = OrderStateCellText(status);
    std::replace(words.begin(), words.end(), '\n', ' ');
    return words.empty() ? status : words;
}

std::string OrderChangeFailureText(const std::string& failure, const std::string& reply,
                                   int exchangeCode, bool wholeReply) {
    // No reply of the platform's to quote: the code and what it means.
    if (exchangeCode != 0)
        return failure + "\n[" + std::to_string(exchangeCode) + "]\n" +
               ServerFailureCause(exchangeCode);
    return failure + "\n[" + QuotedPeerText(wholeReply ? reply : TaggedValue(reply, "MESSAGE")) +
           "]";
}

std::string OrderChangeCauseLine(int exchangeCode) {
    return UnknownOutcomeLine(exchangeCode, "Zentoba 서버");
}

namespace {

// The box's text and, on a line of its own, the cause line of what the exchange brought.
std::string WithCauseLine(std::string text, int exchangeCode) {
    if (const std::string cause = OrderChangeCauseLine(exchangeCode); !cause.empty())
        text.append("\n").append(cause);
    return text;
}

}  // namespace

std::string OrderChangeUnknownText(const std::string& change, int exchangeCode, bool still) {
    return WithCauseLine(
        change + (still ? " 결과를 아직 확인하지 못했습니다." : " 결과를 확인하지 못했습니다.") +
            "\n잠시 후 주문 상태를 확인해 주세요.",
        exchangeCode);
}

std::string OrderChangeNotTakenText(const std::string& change, int exchangeCode) {
    return WithCauseLine(change +
                             "가 되지 않았습니다.\nZentoba에는 주문이 이전 상태 그대로 있습니다. "
                             "다시 시도해 주세요.",
                         exchangeCode);
}

namespace {

std::vector<std::pair<std::string, std::string>>& OrdersWithDetail() {
    static std::vector<std::pair<std::string, std::string>> orders;
    return orders;
}

}  // namespace

DetailOpenOn::DetailOpenOn(std::string appNm, std::string appOrderId)
    : m_appNm(std::move(appNm)), m_appOrderId(std::move(appOrderId)) {
    OrdersWithDetail().emplace_back(m_appNm, m_appOrderId);
}

DetailOpenOn::~DetailOpenOn() {
    auto& orders = OrdersWithDetail();
    const auto it = std::find(orders.begin(), orders.end(), std::pair{m_appNm, m_appOrderId});
    if (it != orders.end()) orders.erase(it);
}

bool DetailOpenOnOrder(const std::string& appNm, const std::string& appOrderId) {
    const auto& orders = OrdersWithDetail();
    return std::find(orders.begin(), orders.end(), std::pair{appNm, appOrderId}) != orders.end();
}

std::function<void(const OrderChangeOutcome&)> OneAnswerAtATime(
    const AnswerTarget& target, std::function<void(const OrderChangeOutcome&)> tell) {
    struct Turns {
        bool telling = false;
        std::deque<OrderChangeOutcome> waiting;
        // The box of an unknown outcome while staff have it open.
        QPointer<QWidget> unknownBox;
    };
    auto turns = std::make_shared<Turns>();
    return [turns, target, tell = std::move(tell)](const OrderChangeOutcome& outcome) {
        turns->waiting.push_back(outcome);
        if (turns->telling) {
            // It waits for its turn with a hold of its own: the one it came with ends as the
            // window's handing over returns (TellAsker), before this one is told.
            if (outcome.hold)
                turns->waiting.back().hold = std::make_shared<BusyHold>(target.Screen());
            // What became of the change is known while the box saying it is not known is still
            // open: that box goes, and the one saying what became of it comes in its place.
            if (auto* box = qobject_cast<QDialog*>(turns->unknownBox.data())) {
                LogPrint('i',
                         "[OrderChange] order %s: its outcome came while the box said it is "
                         "not known: that box gives way",
                         outcome.order.app_order_id.c_str());
                turns->unknownBox.clear();
                box->reject();
            }
            return;
        }
        turns->telling = true;
        while (!turns->waiting.empty()) {
            const OrderChangeOutcome next = std::move(turns->waiting.front());
            turns->waiting.pop_front();
            // The detail takes input again as it is told, in this turn: never between the box
            // that gave way and the telling, with 주문접수 still shown.
            if (next.hold) next.hold->Release();
            // The close, or the dialog ended by the answer before: nothing more is told.
            if (ProgramEnding() || !target.StillAsking()) continue;
            if (next.verdict != OrderChangeVerdict::Unknown) {
                tell(next);
                continue;
            }
            OnNextBoxShown([turns](QWidget& box) { turns->unknownBox = &box; });
            tell(next);
            // A prompter that showed no box leaves the hand-over waiting.
            OnNextBoxShown({});
            turns->unknownBox.clear();
        }
        turns->telling = false;
    };
}

void TakeFirstLook(OrderMap* map, const OpenedOrder& opened, const OrderRecord& looked) {
    if (!map) map = g_pOrderMap;
    if (!map) return;
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* record = FindOpenedRecord(*map, opened, looked.app_nm, looked.app_order_id);
        if (!record || record->order_check != 0) return;
        record->order_check = 1;
        record->order_check_datetime = looked.order_check_datetime;
        record->print_state = looked.print_state;
        record->print_type = looked.print_type;
        record->db_update_pending = 1;
    }
    RequestOrderWrite();
}
