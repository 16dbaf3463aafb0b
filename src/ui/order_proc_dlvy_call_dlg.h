#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "controls/modal_dialog.h"
#include "controls/my_mfc_button.h"
#include "core/geocode_address.h"
#include "core/message_target.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "ui/delivery_call_ask.h"
#include "ui/delivery_request_texts.h"

// What DoModal gives when the order changed in the dialog although no request went through:
// the agency took a request that the order database did not keep, or 배달완료 marked the
// delivery done here. The opener keeps the changed order and says nothing more; staff were
// told already where there was something to tell.
constexpr int kDeliveryCallChanged = 100;

// One delivery agency and one delivery order (500 x 550): the order's delivery data, the fee
// the agency asks for as soon as the dialog is up, the pickup times it offers, the address
// with its correction (edit, check by the address search, save into the delivery row), and
// the requests 배달요청, 배달수정, 배달취소, with 배달완료 that marks a picked-up delivery done
// here. The buttons offered follow the delivery's state.
//
// A submit whose outcome is not known (the exchange was cut off after the request may have
// reached the agency, or an earlier run ended during it) leaves the delivery pending ("P"): the
// dialog says so, offers no 배달요청 for it and offers 접수확인 (the agency has it: received,
// "1") and 미접수 (it never arrived: the request is cleared, and 배달요청 is offered again), for
// staff who looked in the agency's own program.
//
// Nothing here waits for a peer or the order database. Every agency exchange is a request text
// (ui/delivery_request_texts.h) asked of the main window with a DeliveryCallAsk
// (WM_DELIVERY_FEE_CHECK, WM_DELIVERY_SUBMIT, WM_DELIVERY_MODIFY, WM_DELIVERY_CANCEL), whose
// handler runs the dispatcher beside its thread; the address search and the dialog's own writes
// of the delivery row run on workers of their own. While one is out the dialog is busy (no
// input, no 닫기), and it takes the answer, posted, into its working copy only then. DoModal
// gives IDOK once a submit, modify or cancel went through, IDCANCEL from 닫기,
// kDeliveryCallChanged from 닫기 after a change of the order that did not go through a request.
class COrderProcDlvyCallDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit COrderProcDlvyCallDlg(QWidget* parent = nullptr);

    // What the opener sets before DoModal: the order (its working copy, which the dialog
    // changes), the open order it is a copy of (the record the detail was opened on; none: the
    // order's first record in the open orders), the agency chosen in the picker, and the
    // account and main window (null: those the main window published, g_pZentoba and
    // g_hMainWnd).
    OrderRecord* m_pOrder = nullptr;
    OpenedOrder m_opened;
    AgencyInfo m_agency;
    CZentoba* m_pSession = nullptr;
    MessageTarget* m_pMainWnd = nullptr;

    void OnInitDialog() override;
    // This opening asked the agency for a submit, a modify or a cancel (whatever came of it):
    // its opener says nothing of a request "cancelled" after it.
    bool SentRequest() const { return m_bSentRequest; }
    // Fills the value controls from the order and asks for the fee.
    void ShowOrderInfo();
    // The detail followed its order into the working copy and tells staff: a completed or
    // cancelled order, or one that left the open orders, shows its customer's phone and address
    // as the copy holds them now, masked (the values, and the edit's boxes); any other state
    // leaves what the dialog shows, staff's typing included.
    void ShowFinishedCustomer();
    // Looks the order's address up when it has no parts yet (and stores the parts found), then
    // asks for the fee; the answer is shown when it comes. Nothing is asked after a failed
    // search.
    void RequestDeliveryFeeCheck();
    void OnPickupTimeRadio(int index);
    void OnBnClickedAddrEdit();
    void OnBnClickedAddrCheck();
    void OnBnClickedAddrSave();
    void OnBnClickedAddrCancel();
    void RequestDeliverySubmit();
    void RequestDeliveryModify();
    void RequestDeliveryCancel();
    void OnBnClickedDlvyComplete();
    // A pending delivery, settled by staff: the agency has it, or it never arrived.
    void OnBnClickedKeepPending();
    void OnBnClickedClearPending();
    void OnBnClickedClose();

    static constexpr int kPickupCount = 10;

    // What the last fee check answered, and the pickup time chosen now.
    std::string m_strResultCode;
    std::string m_strMessage;
    std::string m_strBaseFee;
    std::string m_strSurcharge;
    std::string m_strTotalFee;
    std::string m_strPickupTimes;
    std::string m_strPickupTime;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Closing the window is 닫기.
    void reject() override;

  private:
    // The request's copy of the order and what became of it.
    void AskMainWindow(unsigned message, const OrderRecord& order, std::string request,
                       std::function<void(const DeliveryCallOutcome&)> then);
    // The fee of the place a request would send (RequestCopy); afterAddressCheck: asked by
    // 주소확인 (or its 취소), so the pickup time chosen stays while it is still offered, and a
    // failed answer leaves no other place's quote shown.
    void AskFee(bool afterAddressCheck = false);
    void ShowFeeAnswer(const std::string& agencyCode, int sent, const std::string& reply,
                       bool afterAddressCheck);
    // The fee, surcharge and distance gone from the order and the screen.
    void DropQuote();
    // The text of the pickup time chosen (empty: none); choosing one by its text, when offered.
    QString CheckedPickupTime() const;
    bool SelectPickupTime(const QString& time);
    // The working copy as a submit or modify sends it: with the detail box's text while the
    // address is being edited.
    OrderRecord RequestCopy() const;
    // `sent`: the delivery part the request carried (its address is the one the agency has).
    void TakeSubmitAnswer(const DeliveryCallOutcome& outcome, const OrderDeliveryPart& sent);
    void TakeModifyAnswer(const DeliveryCallOutcome& outcome, const OrderDeliveryPart& sent);
    void TakeCancelAnswer(const DeliveryCallOutcome& outcome);
    // The dispatcher's (or a settling's) delivery part into the working copy; the address it
    // holds (the request's detail and texts, another row's) only when it left the address the
    // agency has (sentAddressStays), else the working copy keeps its own whole. `openOrderTook`:
    // the open order has it too, so it is no change of this screen's when the copy goes back.
    void TakeDelivery(const OrderDeliveryPart& delivery, bool sentAddressStays, bool openOrderTook);
    // The open order's delivery changed while the request was out: the working copy takes it
    // as it is now, and staff are told. `sent`: the submit's or modify's delivery part; an edit
    // whose address the open order holds now (the request noted it) ends.
    void TellStateChanged(const DeliveryCallOutcome& outcome, const OrderDeliveryPart* sent);
    void FillOrderValues();
    void ShowFees(const std::string& base, const std::string& surcharge);
    void ShowPickupTimes(const std::string& offered);
    void SelectFirstPickupTime();
    void ShowActionButtons();
    // The agency of the title and the fee check: the one chosen in the picker while 배달요청 is
    // offered, else the one the order's delivery is booked with.
    AgencyInfo AgencyInEffect() const;
    void ShowAgency();
    void ShowAddressEditing(bool editing);
    void OnJibunEdited();
    void OnRoadEdited();
    void ColourBox(QLineEdit& box, int changed);
    // The address the edit began from back into the order (and the fee quoted for it, where
    // 주소확인 asked the checked place's: true). Every put-back goes through here: the copy of an
    // order that finished meanwhile (CopyKeepsMasks) takes its masks again after it, and the
    // dialog shows it so.
    bool PutBackAddress();
    // The working copy holds the customer's data masked whatever is put back into it: its order
    // is completed or cancelled, as the copy or the open order says, or left the open orders
    // (which an order does only finished; the copy the detail followed out of them keeps its own
    // state letter).
    bool CopyKeepsMasks() const;
    // The edit with a checked address (no box waits for 주소확인).
    bool EditHoldsCheckedAddress() const;
    // A request sent during the edit carried another address than the one the edit began from
    // (what 주소확인 found, whatever was typed after it, or another detail).
    bool CarriesEditedAddress(const OrderDeliveryPart& sent) const;
    // A request that carried the edited address left the agency holding it (taken, pending, or
    // taken but not stored): the edit ends as after 저장, with the address `sent` the order's,
    // in the open order (only while it still holds the address the edit began from) and its
    // row; `then`, when given, runs once that is done or has failed (and was said).
    void EndEditAsSaved(const OrderDeliveryPart& sent, std::function<void()> then);
    // The edit ends: the boxes close, and 취소 and 닫기 put nothing back.
    void EndEdit();
    // A submit or modify the agency took: the dialog ends with IDOK, after EndEditAsSaved when
    // the request carried the edited address.
    void EndAsTaken(const OrderDeliveryPart& sent);
    // The address of `order` (its parts, GPS and detail) made the order's as 저장 makes it, with
    // the address texts composed from it: into the open order, which the order store writes, or
    // into the row on a worker for an order that is not open. `askedOn`, when given, is the
    // address the open order must still hold. `then` runs with whether it was saved (a failure
    // is logged and shown first).
    void WriteAddress(OrderRecord order, std::optional<OrderDeliveryPart> askedOn,
                      std::function<void(bool written)> then);
    // The working copy takes the address the order holds now (its parts, GPS, detail and texts).
    void TakeSavedAddress(const OrderDeliveryPart& saved);
    DeliveryAddressBoxes Boxes() const;
    // A modify or cancel the agency may have taken (an exception, or a result after which a
    // submit stays pending: dispatch::AgencyMayHaveIt): staff are told `text`, with the cause
    // line, and true.
    bool TellNotConfirmed(const char* text, const DeliveryCallOutcome& outcome);
    // A submit, modify or cancel that did not go through: its failure, or what the agency took
    // although the order database did not keep it. `sent`: the submit's or modify's delivery
    // part (its address), null for a cancel.
    void ReportRequestFailure(const char* failed, const DeliveryCallOutcome& outcome,
                              const OrderDeliveryPart* sent);
    // A submit left pending: the box with `message`, and the buttons offered then.
    void ShowPending(const std::string& message);
    // A keep or clear that did not go through: answered meanwhile, or not written.
    void ReportSettleFailure(int result, const std::string& err);
    CZentoba SessionCopy() const;

    int m_bStartUp = 0;
    int m_bJibunChanged = 0;
    int m_bRoadChanged = 0;
    // The agency holds what the order database did not take: no second rider is offered.
    int m_bNotStored = 0;
    int m_bOrderChanged = 0;
    bool m_bSentRequest = false;
    // Told that the order was completed or cancelled (or left the open orders) meanwhile: no
    // 배달요청 or 배달수정 is offered for it any more; 배달취소 calls off a live rider.
    bool m_bOrderFinished = false;
    // While the address is edited: the texts the boxes held when 주소수정 began (the boxes are
    // compared with them, and 취소 puts them back) and the detail box's.
    bool m_bEditing = false;
    std::string m_strRememberedJibun;
    std::string m_strRememberedRoad;
    std::string m_strRememberedDetail;
    std::string m_strDetail;
    // The order's delivery part when 주소수정 began, until the edit is saved or left: 취소, and
    // 닫기 without 저장, put its address parts and GPS back.
    std::optional<OrderDeliveryPart> m_addressBeforeEdit;
    // The fee shown was asked for a checked address of this edit.
    bool m_bCheckQuoted = false;

    QLabel m_title;
    QLabel m_titleLine;
    QLabel m_jibunLabel, m_roadLabel, m_detailLabel;
    QLabel m_jibunValue, m_roadValue, m_detailValue;
    QLineEdit m_jibunBox, m_roadBox, m_detailBox;
    QLabel m_phoneLabel, m_phone;
    QLabel m_storeMemoLabel, m_storeMemo;
    QLabel m_dlvyMemoLabel, m_dlvyMemo;
    QLabel m_distanceLabel, m_distance;
    QLabel m_priceLabel, m_price;
    QLabel m_feeLabel, m_totalFee;
    QLabel m_baseLabel, m_baseFee;
    QLabel m_surchargeLabel, m_surcharge;
    QLabel m_pickupLabel;
    QLabel m_delayLabel, m_delay;
    QLabel m_separator1, m_separator2;
    QLabel m_pickupPanel;
    std::array<QRadioButton, kPickupCount> m_pickup;
    CMyMfcButton m_btnAddrEdit, m_btnAddrCheck, m_btnAddrSave, m_btnAddrCancel;
    CMyMfcButton m_btnSubmit, m_btnModify, m_btnCancel, m_btnComplete, m_btnClose;
    CMyMfcButton m_btnKeepPending, m_btnClearPending;
};
