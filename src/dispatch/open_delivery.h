#pragma once
#include <optional>
#include <string>

#include "core/order_record.h"

// A screen's delivery request runs on a worker, on the screen's own copy of the order: the
// dispatchers never change a record that another thread reads. Once the agency answered, the
// answer goes into the open order's record too (the list shows it, the delivery status thread
// asks about it), but only while that record's delivery is still the one the request was asked
// on. A delivery the status thread moved on meanwhile (a rider picked it up, the agency cancelled
// it) keeps its newer state, in the record and in its row: the answer changes nothing of it and
// the screen tells staff.
namespace dispatch {

struct OpenDelivery {
    enum class Fate {
        NotOpen,  // the order was not open when asked (the sales history, a screen of its own):
                  // the answer is the caller's copy's and its row's
        Taken,    // the open order's record has the answer too
        Changed,  // the open order's delivery changed meanwhile, or the order left the open
                  // orders: neither the record nor the row took the answer
    };
    // The open orders; null when the order was not open (nor kept as one that left them).
    const OrderMap* map = nullptr;
    OpenedOrder opened;
    std::string app_nm;
    std::string app_order_id;
    // The record's delivery when the request was asked: the open order's, or for an order that
    // had left the open orders, the delivery the map kept of it (OrderMap::LeftDelivery).
    OrderDeliveryPart askedOn;
    Fate fate = Fate::NotOpen;
    std::optional<OrderRecord> now;  // Changed: the open order as it is now; none when it left
    // Changed, the order gone from the open orders: its delivery as the map keeps it now (the
    // status pass stored its agency's end meanwhile); none when none is kept.
    std::optional<OrderDeliveryPart> leftDelivery;
    // A submit the agency refused or never got: staff are told the failure, whatever became of
    // its put-back (a row of its own whose delete failed stays "P", 확인 필요, for 미접수).
    bool refused = false;
};

// The open order of `map` that `copy` is a screen's working copy of (the record the screen was
// opened on), as it is when the request is asked; for an order that left the open orders since
// the screen was opened on it, the delivery the map keeps of it (the row the copy acts on); Fate
// NotOpen when the map has neither. The caller holds g_csOrderMap.
OpenDelivery AskedOpenDelivery(const OrderMap& map, const OpenedOrder& opened,
                               const OrderRecord& copy);

// What a screen is about to do with an order's delivery, checked by SendGate.
enum class ScreenSend {
    Submit,    // 배달요청 at an agency
    Modify,    // 배달수정 of the order's request
    Cancel,    // 배달취소 of the order's request
    HandOver,  // the order handed to an agency's own program ("P2P")
    OwnRider,  // 직접배달: the store's own rider
    Call,      // the delivery call opened on the order (nothing is sent yet)
};

// What the gate found.
struct SendVerdict {
    bool goes = true;
    // Refused: by the order (completed, cancelled or gone), else by its delivery (the request
    // the screen acts on is not the order's live request, or it ended).
    bool byOrder = false;
    // The open order as it is now; none when the order left the open orders.
    std::optional<OrderRecord> now;
    // The delivery the request was checked against: the open order's; for an order that left,
    // the delivery the map keeps of it (OrderMap::LeftDelivery), or the screen's copy's (what
    // it last followed) when none is kept.
    OrderDeliveryPart checkedOn;
    // The order left and the map keeps its delivery: checkedOn is that one, which a refused
    // screen takes as it would take an open order's (`now`).
    bool keptDelivery = false;
    // Goes out for an order that is completed or cancelled (a 배달취소 of its live request):
    // whatever it writes is written masked (KeepFinishedMasks).
    bool finished = false;
};

// The one gate every request of a screen passes at the moment it is sent, under g_csOrderMap
// (the caller holds it), against the open order `copy` is a working copy of as it is then:
// - an order completed or cancelled, or gone from the open orders although the screen was opened
//   on it, gets no submit, modify, hand-over, own rider or call;
// - a modify or cancel goes out only for the request the screen acts on while it is the order's
//   live request (the same row, agency and code) and has not ended (completed, cancelled, handed
//   over). A cancel of a live request still goes out for a finished order, so that staff can
//   call off a rider for an order the customer cancelled: checked against the open order while
//   it is open, against the delivery the map keeps of it once it left (its one record, which
//   the status passes and every answer move on), or where none is kept against the copy's
//   delivery (the one the screen last followed).
// A screen opened on a copy of its own (no opening) whose order is not open is checked against
// its copy's order state only: what it asks of its delivery is its own, as the answer is.
SendVerdict SendGate(const OrderMap& map, const OpenedOrder& opened, const OrderRecord& copy,
                     ScreenSend send);

// Once the agency answered, before its row is written: the answered copy's delivery into the
// open order's record, when that record's delivery (row, agency, code, state) is still the one
// asked on. The record keeps its own address, whole (staff may have saved another since the copy
// was taken, a request put back gave it back the one it had) and is marked delivery_pending: the
// order journal holds the answer and the order store writes it into the row, whatever becomes of
// the caller's own write. An order that left the open orders (before the request, or while it
// was out) has its answer taken the same way into the delivery the map keeps of it, which is not
// journaled: the caller's row write is its one write (WriteOpenOrderRow marks it for the status
// thread when that fails). The check and the take are one step under the lock, as the status
// pass claims a state it was told: of an answer here and a pass's for the same delivery, only
// the one that finds the delivery as it asked stores it, and only that one reports an end. True
// when the answer is to be stored (and an end reported): the record took it, or there was no
// open order. Null `into` is no open order. Takes g_csOrderMap for the record only.
bool TakeIntoOpenOrder(OpenDelivery* into, const OrderRecord& answered);

// The same for a request written down before it goes out, of an open order QV.mdb has not
// stored yet (WriteOpenOrderRow's keep): the open order holds it pending, the order journal with
// it, until the order store's insert writes it with the order. False when the delivery changed
// since it was asked on: nothing is to be sent.
bool WriteDownInOpenOrder(OpenDelivery* into, const OrderRecord& pending);

}  // namespace dispatch
