#pragma once
#include <QLabel>
#include <cstdint>
#include <functional>
#include <string>

#include "agencies/saenggakdaero_hand_off.h"
#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/message_target.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "dispatch/open_delivery.h"
#include "ui/open_order_detail_dlg.h"
#include "ui/order_cancel_dlg.h"
#include "ui/order_change_ask.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"

// The detail of one order of the delivery screens: kind, number, payment, memos, address,
// phone and menu, and the actions that fit the order's state: accept with a time, hand the
// order to a delivery agency, cancel with a reason, reprint.
//
// The opener gives it the order to show (the in-progress list a working copy of the open-order
// map's record, and which record it was) and the main window, and runs it with DoModal. Every
// state change is asked of the main window with Send (WM_ORDER_ACCEPT, WM_ORDER_CANCEL with an
// OrderChangeAsk; WM_PRINT_ORDER with the order): the window reports it to the platform beside
// its thread and applies the answer to the open order, and the dialog, busy meanwhile, takes it
// as a posted answer. After a change that went through the dialog copies the order over the
// open-order record it was opened on. DoModal gives IDOK after 닫기, a cancel or a reprint. It
// follows its open order as every detail of an open order does (OpenOrderDetailDlg).
class COrderProcDlvyDetailDlg : public OpenOrderDetailDlg {
    Q_OBJECT
  public:
    COrderProcDlvyDetailDlg(OrderRecord* order, MessageTarget* mainWindow,
                            QWidget* parent = nullptr);
    ~COrderProcDlvyDetailDlg() override;

    // What the opener sets before DoModal, besides the order and the open orders
    // (OpenOrderDetailDlg).
    MessageTarget* m_pMainWnd;
    // The signed-in account; null: the one the main window published (g_pZentoba).
    CZentoba* m_pSession = nullptr;
    int m_bHideReprint = 0;  // the sales history shows no reprint
    // Opened from the new-order popup: the state the popup rang the order in. An order in
    // another state by the time the detail is up (accepted on another PC, cancelled at the
    // platform), or no longer open, is told to staff at once with the buttons of what it is now.
    std::string m_strRangAs;

    void OnInitDialog() override;
    void OnBnClickedBtnOrdersubmit();
    void OnBnClickedBtnOrderdlvy();
    void OnBnClickedBtnOrdercancel();
    void OnBnClickedBtnReprint();
    void OnBnClickedClose();
    // The hand-off to an agency's own program: delivery status "9" from now, in the open order
    // first (marked for the order store), then written into the order journal beside the
    // window, the detail busy until it answered; then the delivery row written beside the
    // window, and for 생각대로 the order sent over the store printer's serial port, whose outcome
    // comes back as an answer; then "P2P 요청을 보냈습니다." or what failed. A journal that could
    // not be written leaves the box to wait for the row's write: held by neither, staff are told
    // that it is not stored and what to check.
    void HandOverP2P(const std::string& agencyName, OrderRecord& order);
    // The popup's order as it is now, told as a followed state ("주문 상태가 바뀌었습니다.…")
    // when it is no longer in the state it rang in.
    void TellStateSinceRing();

    // The integer of the order's dlvy_price, as the menu list read it.
    int m_nDlvyTip = 0;

    COrderCancelDlg m_cancelDlg;
    COrderProcDlvyAgcListDlg m_agcListDlg;
    COrderProcDlvyCallDlg m_callDlg;

  protected:
    // The agency picker: IDOK with the chosen linked agency in `chosen`.
    virtual int RunAgencyPicker(AgencyInfo& chosen);
    // The delivery call with the chosen agency on this dialog's order: IDOK once a request
    // went through, kDeliveryCallChanged when the order changed without one, else IDCANCEL.
    virtual int RunDeliveryCall(const AgencyInfo& agency);

    void paintEvent(QPaintEvent* event) override;

    // Following its order (OpenOrderDetailDlg::FollowOrder), the detail follows what the open
    // order's delivery became too (the status pass's state, codes, rider and times), without a
    // box (FollowDelivery), except while the delivery call, which works on this copy, is open.
    void FollowAlong(const OrderRecord& record) override;
    void ShowButtons() override;
    // The customer's address and phone as the copy holds them.
    void ShowCustomer() override;
    bool OffersAccept() const override;

  private:
    std::intptr_t SendToMainWindow(unsigned message, std::string* reply);
    // Asks the main window for the change named `change` ("주문접수"); `taken` runs with the
    // answer when the platform took it (Applied or AlreadyThere), a refusal shows
    // "<change>에 실패했습니다.…", an unanswered one that its result is not known yet.
    void AskOrderChange(unsigned message, const std::string& change,
                        std::function<void(const OrderChangeOutcome&)> taken);
    // A change the platform took for an order whose state changed meanwhile.
    void TellStateChanged(const OrderChangeOutcome& outcome);
    void CopyIntoOrderMap();
    // Under g_csOrderMap, the open order this opening shows as it is now: the copy follows its
    // delivery and the send gate (dispatch::SendGate) looks at it for `send`; when it goes,
    // `then` runs on the open order's record (null when the order is not open) in the same step,
    // so that nothing the status pass brings comes between. Refused: the copy takes the order's
    // state, the buttons follow it, and staff are told the state that refused it; false.
    bool PassSendGate(dispatch::ScreenSend send,
                      const std::function<void(OrderRecord* open)>& then = {});
    // The open order's delivery, as it moved since the copy last agreed with it, into the copy
    // (and the address shown). The caller holds g_csOrderMap; `record` is the open order.
    void TakeDeliveryOf(const OrderRecord& record);
    // The hand-over's journal write answered (`journaled`, or not for the cause `why`): the row
    // written, then staff told (with a journal that did not keep it, once the row's write
    // answered).
    void HandOverJournaled(const std::string& agencyName, const CZentoba& session,
                           const OrderRecord& order, bool journaled, const std::string& why);
    // `kept`: the journal or the row holds the hand-over. 생각대로: the ticket first.
    void TellHandOver(const std::string& agencyName, const CZentoba& session,
                      const OrderRecord& order, bool kept);
    void FirstLook();
    CZentoba SessionCopy() const;

    QLabel m_title;
    QLabel m_kind;
    QLabel m_orderNumber;
    QLabel m_storeMemoCaption;
    QLabel m_storeMemo;
    QLabel m_dlvyMemoCaption;
    QLabel m_dlvyMemo;
    QLabel m_payment;
    QLabel m_addressCaption;
    QLabel m_address;
    QLabel m_phoneCaption;
    QLabel m_phone;
    CMyListCtrl m_menuList;
    CMyMfcButton m_btnSubmit;
    CMyMfcButton m_btnDlvy;
    CMyMfcButton m_btnCancel;
    CMyMfcButton m_btnReprint;
    CMyMfcButton m_btnClose;
};

// The order-kind text of the title band: "배달", "포장", "테이블오더",
// "방문예약 / <date> / <people>인", "배달예약 / <date>"; empty for any other kind.
std::string DetailOrderKindText(const OrderRecord& order);

// The address of a delivery or delivery-reservation order: the parcel address from its parts
// (or as the platform sent it), the detail, and the road address on a second line in
// brackets; empty for the other kinds.
std::string DetailAddressText(const OrderRecord& order);

// The hand-off to the 생각대로 agency's program over the serial port of the order's store
// printer, from the agency clients: `done` gets the outcome once, from whichever thread (the
// detail posts it to itself). Until one is installed a hand-off only logs that it is missing.
// An empty function restores that.
using SerialHandOff = std::function<void(const CZentoba& session, const OrderRecord& order,
                                         std::function<void(const HandOffOutcome& outcome)> done)>;
void SetSaenggakdaeroSerialHandOff(SerialHandOff handOff);
