#pragma once
#include <QLabel>
#include <cstdint>
#include <string>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/message_target.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "ui/open_order_detail_dlg.h"
#include "ui/order_change_ask.h"

// The detail of one order of the hall screens (take-out, visit reservation, table orders):
// number, table, payment, phone, store memo and menu, and the actions its state allows:
// accept with a time ("O"), release ("M"), complete ("M", "D") and cancel ("O", "M"), the
// cancel without a reason. Every change is asked of the main window with Send
// (WM_ORDER_ACCEPT, WM_ORDER_DELIVER, WM_ORDER_COMPLETE, WM_ORDER_CANCEL, wParam the order,
// lParam a std::string* for the reply; 0 is success), whose handler changes the order; a
// change that went through ends the dialog with IDOK at once, a refused one shows the reply
// and leaves it open. 닫기 is IDCANCEL. It prints, exports and copies nothing itself. It
// follows its open order as the delivery detail does (OpenOrderDetailDlg::FollowOrder): a state
// the status pass brings (accepted on another PC, cancelled by the customer, completed, gone)
// is told once and moves the buttons, a gone order's phone shows masked, and a time picker up
// for an accept the order no longer takes ends before the box opens.
//
// One object per list, reused for every order: the opener fills the members below and runs
// DoModal, which lays the dialog out afresh. The accept-time picker is kept between openings,
// so its 주문접수 accepts the time chosen at the previous accept unless another is chosen.
class COrderProcHallDetailDlg : public OpenOrderDetailDlg {
    Q_OBJECT
  public:
    explicit COrderProcHallDetailDlg(QWidget* parent = nullptr);

    // What the opener sets before DoModal, besides the order, the open orders and the record
    // the copy was taken from, which the first look marks (OpenOrderDetailDlg).
    // The main window; null: the one published (g_hMainWnd).
    MessageTarget* m_pMainWnd = nullptr;
    // The signed-in account; null: the published one (g_pZentoba).
    CZentoba* m_pSession = nullptr;
    std::string m_strAppName;
    std::string m_strAppOrderId;
    std::string m_strAppOrderCode;
    std::string m_strTable;
    std::string m_strPayType;
    std::string m_strCustPhone;
    std::string m_strStoreMemo;
    std::string m_strOrderStatus;  // decides the buttons; followed with the order
    std::string m_strMenuDetail;
    int m_nDiscount = 0;

    void OnInitDialog() override;
    void OnBnClickedBtnOrdersubmit();
    void OnBnClickedBtnOrderdlvy();
    void OnBnClickedBtnOrdercplt();
    void OnBnClickedBtnOrdercancel();
    void OnBnClickedClose();

  protected:
    void paintEvent(QPaintEvent* event) override;

    // The buttons of the copy's state (m_strOrderStatus, empty once the order left).
    void ShowButtons() override;
    // The phone as the copy holds it.
    void ShowCustomer() override;
    bool OffersAccept() const override;

  private:
    // Asks the main window for one state change (an OrderChangeAsk); the dialog is busy until
    // the answer. Once the platform took it the dialog ends with IDOK; a refusal shows
    // "<change>에 실패했습니다.\n[<reply>]" (OrderChangeFailureText) and the dialog stays, as it
    // does with the box of an order whose state changed meanwhile. A change whose reply was not
    // read says its result is not known yet (OrderChangeUnknownText), and the dialog stays
    // busy until the platform's state of the order is in; one the platform turned out not to
    // have says so (OrderChangeNotTakenText) and is offered again. From the ask until its last
    // answer is told the detail does not follow its order; a state that came meanwhile is told
    // after it.
    void RequestChange(unsigned message, const std::string& change);
    void PlaceButtons();
    void FirstLook();

    QLabel m_title;
    QLabel m_orderNumberCaption;
    QLabel m_orderNumber;
    QLabel m_tableCaption;
    QLabel m_table;
    QLabel m_payTypeCaption;
    QLabel m_payType;
    QLabel m_phoneCaption;
    QLabel m_phone;
    QLabel m_storeMemoCaption;
    QLabel m_storeMemo;
    CMyListCtrl m_menuList;
    CMyMfcButton m_btnSubmit;
    CMyMfcButton m_btnDlvy;
    CMyMfcButton m_btnCplt;
    CMyMfcButton m_btnCancel;
    CMyMfcButton m_btnClose;
};
