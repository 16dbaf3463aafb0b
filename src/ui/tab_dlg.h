#pragma once
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "controls/my_mfc_button.h"
#include "core/message_target.h"
#include "core/session_records.h"

// What the navigation panel asks of the main window besides its messages.
class NavigationHost {
  public:
    virtual ~NavigationHost() = default;
    // The platform logout of this device. It runs beside the window; the program's end waits
    // for it, so the platform has signed the device out before the launcher signs in again.
    virtual void ZentobaLogout() = 0;
    // A command of the window's system menu; 16 opens the version box.
    virtual void OnSysCommand(unsigned id) = 0;
    // Ends the program through Zentoba Launcher: every worker stopped and joined, the
    // databases closed and this instance given up (so that the launcher neither finds this
    // program running nor is told to go), then beforeLauncher, the launcher started and the
    // program ended with exitCode.
    virtual void HandOverToLauncher(int exitCode, std::function<void()> beforeLauncher) = 0;
};

// The navigation panel at the main window's left edge: the logo, the picture buttons that
// switch the content area by navigation code, the owner's web site, the logout, the version
// and the update indicator.
//
// Navigation codes: one byte, the tens digit the group (1 today's orders, 2 past orders,
// 3 settings), the units digit the entry: 10 and 11 in progress, 12 completed, 20 past orders,
// 30 and 31 store information, 32 order apps, 33 delivery agencies, 34 printouts. A button does
// not switch the view itself: it stores its code and posts WM_TAB_CHANGE with the code's
// address to the main window, whose handler reads the code when it runs.
class CTabDlg : public QWidget {
    Q_OBJECT
  public:
    // Button ids.
    enum : int {
        kToday = 1013,
        kPast = 1014,
        kSettings = 1015,
        kProc = 1016,
        kDone = 1017,
        kDelivery = 1018,
        kApps = 1019,
        kPrint = 1020,
        kStore = 1021,
        kOwnerSite = 1022,
        kLogout = 1023,
        kVersion = 1024,
        kExit = 1025,
        kUpdatePending = 1186,
        kUpToDate = 1187,
    };

    explicit CTabDlg(QWidget* parent = nullptr);
    ~CTabDlg() override;

    void SetSession(CZentoba* session) { m_pSession = session; }
    void SetMainWindow(MessageTarget* window, NavigationHost* host) {
        m_hMainWnd = window;
        m_host = host;
    }

    // Faces, fonts, the first layout and the logo; the in-progress entry starts chosen.
    void OnInitDialog();

    // What a button of a code does: stores the code, posts WM_TAB_CHANGE, relayouts.
    void Navigate(unsigned char code);
    unsigned char& NavigationCode() { return m_code; }
    // The chosen entries by the current code, and the places of all buttons.
    void RelayoutButtons();

    void OnBnClickedLogout();
    void OnBnClickedOwnerSite();
    // The update question; a yes hands the program over to the launcher for the update. Asked
    // again while it is open (by the next check), it is not asked a second time.
    void UpdatePrompt();
    // The update indicator: the pending button while an update waits, else the up-to-date one.
    void ShowUpdatePending(bool pending);

    CMyMfcButton* Button(int id) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SwitchAutoLoginOff();

    std::map<int, std::unique_ptr<CMyMfcButton>> m_buttons;
    QPixmap m_logo;
    unsigned char m_code = 11;
    CZentoba* m_pSession = nullptr;
    MessageTarget* m_hMainWnd = nullptr;
    NavigationHost* m_host = nullptr;
    bool m_updateQuestionOpen = false;
};
