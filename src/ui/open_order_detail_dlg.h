#pragma once
#include <functional>
#include <optional>
#include <string>

#include "controls/modal_dialog.h"
#include "core/order_record.h"
#include "ui/order_change_ask.h"
#include "ui/order_submit_dlg.h"

// What the two details of an open order share, the delivery detail (COrderProcDlvyDetailDlg)
// and the hall detail (COrderProcHallDetailDlg): each works on a copy of the open order it was
// opened on, accepts it with the time picker, keeps the new-order popup from ringing the order
// while it is open, and follows the state the open order takes meanwhile (FollowOrder). The main
// window's redraw after a status pass or a change makes every open one follow
// (FollowOpenOrderDetails).
class OpenOrderDetailDlg : public ModalDialog {
    Q_OBJECT
  public:
    ~OpenOrderDetailDlg() override;

    // What the opener sets before DoModal: the working copy, the open orders it was taken from
    // (null: the published ones, g_pOrderMap) and the open-order record it was taken from (none:
    // the order's first record; a detail opened on no open order follows nothing).
    OrderRecord* m_pOrder = nullptr;
    OrderMap* m_pOrderMap = nullptr;
    OpenedOrder m_opened;

    COrderSubmitDlg m_submitDlg;

    // The open order this opening shows took another state meanwhile (the status pass, the
    // platform's answer about an unanswered change): the detail takes it, says so ("주문 상태가
    // 바뀌었습니다.\n현재 상태: …") and offers only what that state allows; an order that left the
    // open orders (completed or cancelled) is offered nothing, and a finished order's customer's
    // data shows masked. Not while a change of its own is out or its answers are still being
    // told (their boxes open): those say what became of the order, and a state that came
    // meanwhile is told after them. A time picker open for an accept the order no longer takes
    // ends first, its question closed unanswered (COrderSubmitDlg::OrderMovedOn), and the box
    // opens in its place. What else a detail follows of the open order goes with it
    // (FollowAlong).
    void FollowOrder();

  protected:
    OpenOrderDetailDlg(QWidget* parent, Qt::WindowFlags flags);

    // A new opening on m_pOrder: nothing followed yet, and the popup does not ring the order
    // until the opening ends.
    void BeginOpening();
    // Every end of a run (닫기, a change that went through, the program's close) comes here: the
    // order may ring again from now on (an accept found not taken).
    void done(int result) override;

    OrderMap* OrderMapInUse() const;

    // Under g_csOrderMap, at each follow, with the open order as it is now (`record`): what the
    // detail follows of it besides its state (the delivery detail: its delivery).
    virtual void FollowAlong(const OrderRecord& record);
    // The buttons of what the copy's state allows (none but 닫기 once the order left).
    virtual void ShowButtons() = 0;
    // The customer's data as the copy holds it.
    virtual void ShowCustomer() = 0;
    // 주문접수 is offered now.
    virtual bool OffersAccept() const = 0;

    // The open order's state (`record`, null when the order left the open orders) taken into
    // the copy, with the masks of a finished order's customer's data (shown at once), in the
    // boxes' words. The caller holds g_csOrderMap.
    std::string TakeStateOf(const OrderMap& map, const OrderRecord* record);
    // Under g_csOrderMap, the open order this opening shows as it is now (null when it left the
    // open orders) is handed to `same`; unless that says the copy is as it should be, the copy
    // takes the order's state (TakeStateOf), whose words are given. Nothing without open orders.
    std::optional<std::string> TakeStateUnless(
        const std::function<bool(const OrderRecord* record)>& same);
    // The copy took another state (`state`, in the boxes' words): the buttons follow it, a time
    // picker up for an accept the order no longer takes ends, and staff are told in a box of the
    // detail's, "주문 상태가 바뀌었습니다.\n현재 상태: <state>".
    void TellFollowedState(const std::string& state);
    // The answers of a change the detail asks of the main window, handed to `tell` one at a
    // time (OneAnswerAtATime). From now until the last of them is told the detail does not
    // follow its order: that answer says what became of it (the platform's state of an
    // unanswered change is applied while the box of the unknown outcome may still be open, and a
    // redraw then opens no second box over it); a state that came meanwhile is told after it, in
    // a box of its own.
    std::function<void(const OrderChangeOutcome&)> AnswersOfOwnChange(
        const AnswerTarget& target, std::function<void(const OrderChangeOutcome&)> tell);
    // The change AnswersOfOwnChange was made for did not start: the detail follows its order
    // again.
    void NoChangeOut() { m_bChangeOut = false; }
    // The detail's class, for the log.
    const char* LogName() const;

    // The order left the open orders while this opening showed it.
    bool m_bOrderLeft = false;
    // A change of its own was asked and its last answer is not told yet.
    bool m_bChangeOut = false;

  private:
    // This opening is on its order: the new-order popup does not ring it meanwhile.
    std::optional<DetailOpenOn> m_openOn;
};

// Every detail open on an open order follows the state the order took meanwhile
// (OpenOrderDetailDlg::FollowOrder). The main window calls it once the open orders were redrawn
// after a status pass or a change.
void FollowOpenOrderDetails();
