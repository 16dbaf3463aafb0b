// What the main window shows of the order thread's troubles: the line of failing order polls in
// the strip above the order views, and the boxes of orders that cannot be stored.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/log.h"
#include "core/prompter.h"
#include "platform/journal_recovery.h"
#include "ui/journal_notice.h"
#include "ui/tessaro_dlg.h"

namespace {

constexpr char kPollFailureText[] =
    "주문 서버에 연결할 수 없습니다. 새 주문을 받지 못하고 있습니다.";
constexpr char kStoreFailureText[] =
    "주문을 저장하지 못했습니다. 디스크 공간과 데이터 폴더를 확인해 주세요.";
constexpr char kStoreRecoveredText[] = "주문 저장이 다시 정상적으로 이루어지고 있습니다.";

// The journal notice is open; stepped aside for a new order's popup; its box while it runs.
bool g_journalNoticeOpen = false;
bool g_journalNoticeWithdrawn = false;
QPointer<QWidget> g_journalNoticeBox;

// Calls `look` from the window's loop whenever a window of the program is hidden (a popup, a
// box, a dialog closed).
class ClosedWindowWatch : public QObject {
  public:
    ClosedWindowWatch(QObject* owner, std::function<void()> look)
        : m_owner(owner), m_look(std::move(look)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, m_owner, m_look);
        return false;
    }

  private:
    QObject* m_owner;
    std::function<void()> m_look;
};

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
        case OrderStoreCause::FolderRefuses:
            return "데이터 폴더에 주문 기록 파일을 쓸 수 없어 주문을 저장하지 못했습니다.\n" +
                   state.file + "\n데이터 폴더와 파일의 권한을 확인해 주세요.";
        case OrderStoreCause::Other:
            break;
    }
    return kStoreFailureText;
}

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
        ShowMessage(StoreFailureText(*state) + "\n(" + state->cause + ")", MB_OK | MB_ICONWARNING,
                    kMainWindowTitle);
    else
        ShowMessage(kStoreRecoveredText, MB_OK | MB_ICONINFORMATION, kMainWindowTitle);
    return 0;
}

std::intptr_t CTessaroDlg::OnOrderJournalNotice(const std::string* text) {
    if (!text || text->empty()) return 0;
    m_journalNotice = *text;
    TellJournalNoticeWhenFree();
    return 0;
}

void CTessaroDlg::TellJournalNoticeWhenFree() {
    if (m_journalNotice.empty() || ProgramEnding()) return;
    // Never at the same moment as the new-order popup or over another box: it waits for them,
    // as an answer waits for the box staff are answering.
    if (QApplication::activeModalWidget() || g_journalNoticeOpen) {
        if (!m_journalNoticeWatch) {
            LogPrint('i', "[CTessaroDlg] the order journal's notice waits for the open window");
            m_journalNoticeWatch =
                std::make_unique<ClosedWindowWatch>(this, [this] { TellJournalNoticeWhenFree(); });
        }
        return;
    }
    m_journalNoticeWatch.reset();
    const std::string text = std::move(m_journalNotice);
    m_journalNotice.clear();
    g_journalNoticeOpen = true;
    g_journalNoticeWithdrawn = false;
    OnNextBoxShown([](QWidget& box) { g_journalNoticeBox = &box; });
    ShowMessage(text, MB_OK | MB_ICONWARNING, kMainWindowTitle);
    OnNextBoxShown({});
    g_journalNoticeBox = nullptr;
    g_journalNoticeOpen = false;
    // Ended by the program's close, it was not answered: the next start tells it again.
    if (ProgramEnding()) return;
    if (std::exchange(g_journalNoticeWithdrawn, false)) {
        // It stepped aside for a new order's popup, which has run its course by now (it ran
        // inside the box's loop): told again once nothing else is open.
        LogPrint('i', "[CTessaroDlg] the order journal's notice is told again after the popup");
        m_journalNotice = text;
        TellJournalNoticeWhenFree();
        return;
    }
    LogPrint('i', "[CTessaroDlg] the order journal's notice is answered");
    OrderJournalNoticeAnswered();
}

bool OrderJournalNoticeOpen() {
    return g_journalNoticeOpen;
}

void WithdrawOrderJournalNotice() {
    if (!g_journalNoticeOpen) return;
    g_journalNoticeOpen = false;
    g_journalNoticeWithdrawn = true;
    LogPrint('i', "[CTessaroDlg] the order journal's notice steps aside for a new order's popup");
    if (auto* box = qobject_cast<QDialog*>(g_journalNoticeBox.data())) box->reject();
}
