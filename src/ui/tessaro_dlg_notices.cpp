// What the main window shows of the order thread's troubles: the line of failing order polls in
// the strip above the order views, and the boxes of orders that cannot be stored.
#include <QString>

#include "core/prompter.h"
#include "ui/tessaro_dlg.h"

namespace {

constexpr char kPollFailureText[] =
    "주문 서버에 연결할 수 없습니다. 새 주문을 받지 못하고 있습니다.";
constexpr char kStoreFailureText[] =
    "주문을 저장하지 못했습니다. 디스크 공간과 데이터 폴더를 확인해 주세요.";
constexpr char kStoreRecoveredText[] = "주문 저장이 다시 정상적으로 이루어지고 있습니다.";

}  // namespace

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
    if (state->failing)
        ShowMessage(std::string(kStoreFailureText) + "\n(" + state->cause + ")",
                    MB_OK | MB_ICONWARNING, kMainWindowTitle);
    else
        ShowMessage(kStoreRecoveredText, MB_OK | MB_ICONINFORMATION, kMainWindowTitle);
    return 0;
}

std::intptr_t CTessaroDlg::OnOrderJournalNotice(const std::string* text) {
    if (!text || text->empty()) return 0;
    ShowMessage(*text, MB_OK | MB_ICONWARNING, kMainWindowTitle);
    return 0;
}
