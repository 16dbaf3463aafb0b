#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/modal_dialog.h"
#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/message_target.h"
#include "core/messages.h"

// The Kakao order channel's dialogs: the store code and the store's state, the menus' sale
// states with their chooser, and the notices with their viewer. The channel is dormant: no
// window of the program opens them or answers their messages, which go to the target given as
// parent (wParam and lParam point at the sender's texts and live until Send returns).

constexpr unsigned WM_KAKAO_STATE_EMPTY = WM_APP + 1;
constexpr unsigned WM_KAKAO_STORE_CODE = WM_APP + 3;
constexpr unsigned WM_KAKAO_SHOW_STATE = WM_APP + 4;
constexpr unsigned WM_KAKAO_SET_STATE = WM_APP + 5;
constexpr unsigned WM_KAKAO_LINK = WM_APP + 6;
constexpr unsigned WM_KAKAO_OPENED = WM_APP + 8;
constexpr unsigned WM_KAKAO_NOT_OPEN = WM_APP + 10;
constexpr unsigned WM_KAKAO_MENU_STATE = WM_APP + 12;

// The store code and the store's state ("PRE_OPEN", "OPEN", "ENDED", "PAUSED").
class CKakaoLoginDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit CKakaoLoginDlg(MessageTarget* parentTarget, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // WM_KAKAO_SHOW_STATE: the state to show and whether the store is linked.
    std::intptr_t OnShowState(const std::string& state, int linked);
    void OnStoreCodeEdited();
    void OnBnClickedLink();

    QString StatusText() const { return m_staticStatus.text(); }
    QString ButtonText() const { return m_btnLink.text(); }
    QLineEdit& CodeBox() { return m_editCode; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MessageTarget* m_pParentTarget;
    std::string m_strState;
    int m_bLinked = 0;
    bool m_bEditing = false;
    QLabel m_staticStatus;
    QLabel m_staticCode;
    QLineEdit m_editCode;
    CMyMfcButton m_btnLink;
};

// The chooser of a menu's sale state: "SALE" 판매, "NOSALE" 판매중단, "SOLDOUT" 매진.
class CKakaoMenuPopupDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit CKakaoMenuPopupDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void Choose(const char* state);

    std::string m_strState;
    int m_bChosen = 0;

  protected:
    void OnEscapeKey() override {}
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel m_staticTitle;
    CMyMfcButton m_btnSale, m_btnNoSale, m_btnSoldOut, m_btnClose;
};

// A menu of the channel: its name and sale state.
struct KakaoMenuEntry {
    std::string menu_name;
    std::string state;
};

// The menus' sale states; 상태변경 asks the chooser and sends the choice to the parent.
class CKakaoMenuListDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit CKakaoMenuListDlg(MessageTarget* parentTarget, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnBnClickedChangeState();

    // The menus by menu id, set by the caller.
    std::map<std::string, KakaoMenuEntry>* m_pMenus = nullptr;
    CMyListCtrl& List() { return m_listMenu; }
    CKakaoMenuPopupDlg& Chooser() { return m_dlgChooser; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    MessageTarget* m_pParentTarget;
    CMyListCtrl m_listMenu;
    CMyMfcButton m_btnChange;
    CKakaoMenuPopupDlg m_dlgChooser;
};

// A page shown as rich text that loads nothing it names, from the network or from files.
class PageTextBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit PageTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

// A notice in a window of its own, in place of a web view: the page runs no script and loads
// nothing.
class CKakaoPopupDlg : public QWidget {
    Q_OBJECT
  public:
    CKakaoPopupDlg(const std::string& title, const std::string& content, QWidget* parent = nullptr);

    PageTextBrowser& View() { return m_view; }
    void OnBnClickedClose();
    void OnBnClickedMaximize();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QLabel m_title;
    CMyMfcButton m_btnMinimize, m_btnMaximize, m_btnClose;
    PageTextBrowser m_view;
};

// The notices; a click on a title opens it in a viewer of its own.
class CKakaoNoticeListDlg : public ModalDialog, public MessageTarget {
    Q_OBJECT
  public:
    explicit CKakaoNoticeListDlg(MessageTarget* parentTarget, QWidget* parent = nullptr);
    ~CKakaoNoticeListDlg() override;

    void OnInitDialog() override;
    void OnNMClickList(int row, int column);

    // The notices by number, set by the caller.
    std::map<int, std::string>* m_pNotices = nullptr;
    CMyListCtrl& List() { return m_listNotice; }
    const std::vector<std::unique_ptr<CKakaoPopupDlg>>& Viewers() const { return m_viewers; }

    // WM_KAKAO_MENU_STATE of a child is sent on to the parent.
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
              std::any payload) override;
    std::intptr_t Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                       std::any payload) override;

  private:
    MessageTarget* m_pParentTarget;
    CMyListCtrl m_listNotice;
    std::vector<std::unique_ptr<CKakaoPopupDlg>> m_viewers;
};
