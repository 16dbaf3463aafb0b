// What the main window shows of the order thread's troubles: the line of failing order polls in
// the strip above the order views, and the boxes of orders that cannot be stored.
#include <QString>

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/log.h"
#include "core/prompter.h"
#include "platform/journal_notice_text.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "ui/tessaro_dlg.h"

namespace {

constexpr char kPollFailureText[] =
    "주문 서버에 연결할 수 없습니다. 새 주문을 받지 못하고 있습니다.";
constexpr char kStoreFailureText[] =
    "주문을 저장하지 못했습니다. 디스크 공간과 데이터 폴더를 확인해 주세요.";
constexpr char kStoreRecoveredText[] = "주문 저장이 다시 정상적으로 이루어지고 있습니다.";

// What staff read of a cause, and what they can do about it.
std::string StoreFailureText(const OrderStoreState& state) {
    switch (state.kind) {
        case OrderStoreCause::HeldFile:
            return "다른 프로그램이 데이터베이스 파일을 사용하고 있어 주문을 저장하지 "
                   "못했습니다.\n" +
                   state.file +
                   "\n그 프로그램을 닫아 주세요. 주문은 보관되어 있으며, 그 프로그램이 파일을 "
                   "놓으면 저장됩니다. 다시 시작하지 않아도 됩니다.";
        case OrderStoreCause::DiskFull:
            return "디스크 공간이 부족하여 주문을 저장하지 못했습니다. 디스크의 여유 공간을 "
                   "확보해 주세요.";
        case OrderStoreCause::JournalBound:
            // The bound, not the disk: freeing space would change nothing.
            return "보관할 주문이 주문 기록 파일의 한도(" +
                   std::to_string(kOrderJournalBound >> 20) +
                   " MiB)를 넘어 주문 기록 파일을 쓰지 못했습니다.\n" + state.file +
                   "\n기록 파일은 마지막으로 쓴 그대로 남아 있습니다. 주문은 프로그램이 켜져 "
                   "있는 동안 보관되며, 데이터베이스에 저장되어 한도 안으로 줄면 기록 파일을 "
                   "다시 씁니다. 그 전에 프로그램을 끄면 기록 파일에 없는 주문을 잃을 수 "
                   "있습니다.";
        case OrderStoreCause::FolderRefuses:
            return "데이터 폴더에 주문 기록 파일을 쓸 수 없어 주문을 저장하지 못했습니다.\n" +
                   state.file + "\n데이터 폴더와 파일의 권한을 확인해 주세요.";
        case OrderStoreCause::Other:
            break;
    }
    return kStoreFailureText;
}

// The most orders the hand-offs' box names; the rest are counted.
constexpr std::size_t kNamedHandOffs = 10;

std::string UnsureHandOffText(const std::vector<std::string>& names) {
    std::string listed;
    const std::size_t named = std::min(names.size(), kNamedHandOffs);
    for (std::size_t i = 0; i < named; ++i) listed += (i ? ", " : "") + names[i];
    if (names.size() > named) listed += " 외 " + std::to_string(names.size() - named) + "건";
    return "생각대로 접수 프로그램으로 보낸 주문이 전달되었는지 확인하지 못했습니다.\n"
           "주문번호: " +
           listed +
           "\n주문을 보내는 도중에 프로그램이 종료되었습니다. 생각대로 접수 프로그램에 이 주문이 "
           "있는지 확인해 주세요. 없으면 주문배달에서 생각대로를 골라 다시 보내거나, 생각대로 "
           "접수 프로그램에 직접 입력해 주세요.";
}

}  // namespace

void CTessaroDlg::NoteUnsureHandOffs() {
    m_unsureHandOffs.clear();
    std::lock_guard lock(g_csOrderMap);
    for (const OrderRecord* record : OrdersOldestFirst(m_mapOrder)) {
        if (record->handoff_pending == 0) continue;
        const bool named = std::any_of(m_unsureHandOffs.begin(), m_unsureHandOffs.end(),
                                       [record](const UnsureHandOff& h) {
                                           return h.appNm == record->app_nm.view() &&
                                                  h.appOrderId == record->app_order_id.view();
                                       });
        if (named) continue;
        const std::string number = record->app_order_code.empty() ? record->app_order_id.str()
                                                                  : record->app_order_code.str();
        m_unsureHandOffs.push_back({record->app_nm, record->app_order_id, NoticeName(number)});
    }
}

std::intptr_t CTessaroDlg::OnHandOffNotice() {
    if (m_unsureHandOffs.empty()) return 0;
    std::vector<std::string> names;
    std::string ids;
    for (const UnsureHandOff& handOff : m_unsureHandOffs) {
        names.push_back(handOff.name);
        if (names.size() <= kNamedHandOffs) ids += (ids.empty() ? "" : ", ") + handOff.appOrderId;
    }
    if (names.size() > kNamedHandOffs)
        ids += " and " + std::to_string(names.size() - kNamedHandOffs) + " more";
    LogPrint('w',
             "[CTessaroDlg] 생각대로 hand-offs not known to have gone (the program ended before "
             "their frames were written): orders %s; staff are asked to look in the agency's "
             "program",
             ids.c_str());
    m_handOffBox.Tell(UnsureHandOffText(names), MB_OK | MB_ICONWARNING);
    return 0;
}

void CTessaroDlg::HandOffNoticeAnswered() {
    // Only the marks the start found: a hand-off made again meanwhile is its own frame's.
    for (const UnsureHandOff& handOff : std::exchange(m_unsureHandOffs, {}))
        ClearHandOffMark(&m_mapOrder, handOff.appNm, handOff.appOrderId, kHandOffUnsure);
}

std::string OrderPollFailureText(const std::string& lastReceived) {
    std::string text = kPollFailureText;
    if (!lastReceived.empty()) text += " (마지막 수신 " + lastReceived + ")";
    return text;
}

std::intptr_t CTessaroDlg::OnOrderPollState(const OrderPollState* state) {
    if (!state) return 0;
    m_subTitle.SetNotice(state->failing
                             ? QString::fromStdString(OrderPollFailureText(state->lastReceived))
                             : QString());
    return 0;
}

std::intptr_t CTessaroDlg::OnOrderStoreState(const OrderStoreState* state) {
    if (!state) return 0;
    // The order thread has gone on; the box holds up nothing but the window's own reply to it.
    // It waits its turn, and a newer state replaces one still waiting: staff read how things
    // stand, once.
    if (state->failing)
        m_storeBox.Tell(StoreFailureText(*state) + "\n(" + state->cause + ")",
                        MB_OK | MB_ICONWARNING);
    else
        m_storeBox.Tell(kStoreRecoveredText, MB_OK | MB_ICONINFORMATION);
    return 0;
}

std::intptr_t CTessaroDlg::OnOrderJournalNotice(const std::string* text) {
    if (!text || text->empty()) return 0;
    m_journalNoticeBox.Tell(*text, MB_OK | MB_ICONWARNING);
    return 0;
}
