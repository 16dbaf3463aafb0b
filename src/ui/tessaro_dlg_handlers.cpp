#include <QApplication>
#include <functional>
#include <mutex>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/clock.h"
#include "core/http.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "db/print_done_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/open_delivery.h"
#include "platform/order_change.h"
#include "platform/order_store.h"
#include "platform/settled_order_report.h"
#include "platform/shared_state.h"
#include "platform/zentoba_reply.h"
#include "printing/print_order.h"
#include "printing/print_thread.h"
#include "ui/delivery_call_ask.h"
#include "ui/main_window_services.h"
#include "ui/order_change_ask.h"
#include "ui/order_change_text.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/tessaro_dlg.h"

// The handlers of the messages that the workers and the order screens send and post to the
// main window (the window's thread runs every one of them; what waits for a peer, beside it, and
// a print is only queued there and runs on the print thread).

std::intptr_t CTessaroDlg::OnPrintOrder(const OrderRecord& order) {
    if (order.print_state != 1 && order.print_state != 3) return 0;
    // Owned copies, made here on the window's thread: the order as the sender asked for it
    // (the detail's reprint choice included), and the account the mark is written with.
    GetPrintThread().Queue("PRINT " + order.app_order_id,
                           [this, copy = OrderRecord(order), account = m_session]() mutable {
                               PrintOrderJob(copy, account);
                           });
    return 0;
}

void CTessaroDlg::PrintOrderJob(OrderRecord& order, const CZentoba& account) {
    const bool wentOut = PrintOrderOnStorePrinters(
        order, m_mapPrinter, g_csPrinterMap, m_listCompany, g_csCompanyList, *this,
        [](OrderRecord& o, const CompanyRecord& store, const PrinterRecord& printer,
           std::string* errorText) {
            return GetMainWindowServices().PrintOrderSerial(o, store, printer, errorText);
        });
    // Only now, after the last byte: a print cut short leaves the mark unset for the next start.
    if (wentOut && order.print_state == 1) MarkPrintDone(order, account);
}

void CTessaroDlg::MarkPrintDone(const OrderRecord& printed, const CZentoba& account) {
    bool open = false;
    {
        // The mark is the open order's from now on: the order store writes it with the order
        // (the insert of one not stored yet, else an update) and tries again while it fails, so
        // the print thread never waits for the database.
        std::lock_guard lock(g_csOrderMap);
        for (OrderRecord* record : m_mapOrder.FindOrders(printed.app_nm, printed.app_order_id)) {
            open = true;
            if (record->print_done != 0) continue;
            record->print_done = 1;
            if (record->db_insert_pending == 0) record->db_update_pending = 1;
        }
    }
    if (open) {
        RequestOrderWrite();
        return;
    }
    // The order left the open orders while it printed (finished meanwhile): its row is marked.
    std::string err;
    if (ModifyOrderPrintDoneDao(account, printed, &err) != DaoOk)
        LogPrint('e', "[CTessaroDlg] print_done of %s not stored: %s", printed.app_order_id.c_str(),
                 err.c_str());
}

void CTessaroDlg::PrintUnfinishedOrders() {
    // From the open orders the start has just read, with what the journal brought: every order
    // a print can have been cut short of is among them (accepted and out for delivery are "M",
    // finished orders need none), so no second read of QV.mdb can fail the reprint. The order
    // itself as the journal left it: a mark or a state QV.mdb missed is the order's.
    const std::string since = dispatch::DateTimeSecondsAgo(kReprintWindowSeconds);
    std::lock_guard lock(g_csOrderMap);
    for (const OrderRecord* order : OrdersWithUnfinishedPrint(m_mapOrder, since)) {
        // The standard copies, as the acceptance asked for them; the order itself keeps its
        // print state.
        OrderRecord copy = *order;
        copy.print_state = 1;
        copy.print_type = 0;
        LogPrint('i', "[CTessaroDlg] PRINT AGAIN %s: its print did not finish in the last run",
                 copy.app_order_id.c_str());
        m_unfinishedPrints.push_back(std::move(copy));
    }
}

void CTessaroDlg::QueueUnfinishedPrints() {
    std::vector<OrderRecord> picked;
    picked.swap(m_unfinishedPrints);
    for (const OrderRecord& order : picked) OnPrintOrder(order);
}

std::intptr_t CTessaroDlg::OnSettingsChanged() {
    // A list whose read failed stays as it was (logged): the run goes on with what it had.
    LoadAgencyMap();
    LoadSettingsLists();
    GetMainWindowServices().RefreshSettingsPages();
    return 0;
}

namespace {

const char* DeliveryRequestName(unsigned message) {
    switch (message) {
        case WM_DELIVERY_SUBMIT:
            return "delivery submit";
        case WM_DELIVERY_MODIFY:
            return "delivery modify";
        case WM_DELIVERY_CANCEL:
            return "delivery cancel";
        default:
            return "delivery fee check";
    }
}

// What an exception that ended the work says, for the log.
std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of no standard type";
    }
}

dispatch::ScreenSend SendOf(unsigned message) {
    switch (message) {
        case WM_DELIVERY_MODIFY:
            return dispatch::ScreenSend::Modify;
        case WM_DELIVERY_CANCEL:
            return dispatch::ScreenSend::Cancel;
        default:
            return dispatch::ScreenSend::Submit;
    }
}

// A submit, modify or cancel whose dispatcher ended with an exception, on its worker: `order`
// as the dispatcher left it, `asked` as the call asked. A submit is settled as pending
// (dispatch::SettleInterruptedSubmit); a modify or cancel leaves the delivery as it was asked
// on, which the status thread goes on asking the agency about.
DeliveryCallOutcome InterruptedDelivery(unsigned message, OrderRecord& order,
                                        const OrderRecord& asked, const std::string& request,
                                        dispatch::OpenDelivery* into) {
    DeliveryCallOutcome outcome;
    outcome.verdict = DeliveryCallVerdict::Interrupted;
    if (message == WM_DELIVERY_SUBMIT) {
        outcome.result = dispatch::SettleInterruptedSubmit(order, outcome.reply, request, into);
    } else {
        order = asked;
        outcome.result = -1;
    }
    return outcome;
}

// The last resort for a submit whose settling ended with an exception too: the open order shows
// the request pending, under the agency and code the call asked with, while its delivery is
// still the one asked on; the row is left to the order store, which the open order's mark asks
// to write it (dispatch::TakeIntoOpenOrder).
void KeepSubmitPendingInMemory(dispatch::OpenDelivery into, DeliveryCallOutcome& outcome) {
    outcome.order.delivery.dlvy_status = std::string(kDlvyStatusPending);
    LogPrint('e', "[CTessaroDlg] delivery submit of %s: its pending state is not written down",
             outcome.order.app_order_id.c_str());
    dispatch::TakeIntoOpenOrder(&into, outcome.order);
    outcome.openOrderTook = into.fate == dispatch::OpenDelivery::Fate::Taken;
}

}  // namespace

// A delivery request waits for its agency beside the window's thread, on copies of the call's
// order and request; the call that asked is busy meanwhile and the window goes on. The
// dispatcher puts the answer into the open order (never over a delivery state the status thread
// brought meanwhile) and writes its rows on the worker; the window then redraws the lists and
// hands the answer to the call, while that opening of it is still open.
std::intptr_t CTessaroDlg::OnDeliveryRequest(unsigned message, const std::any& payload) {
    const auto* held = std::any_cast<std::shared_ptr<DeliveryCallAsk>>(&payload);
    if (!held || !*held) return -1;
    std::shared_ptr<DeliveryCallAsk> ask = *held;
    dispatch::OpenDelivery into;
    // What the dispatcher runs on: the call's copy as staff pressed.
    OrderRecord order = ask->order;
    if (message != WM_DELIVERY_FEE_CHECK) {
        std::lock_guard lock(g_csOrderMap);
        // The one gate of the agency requests: whatever the call's copy says, a submit or modify
        // goes out only for an order still open and not finished, a modify or cancel only for
        // the order's live request the call acts on.
        const dispatch::SendVerdict gate =
            dispatch::SendGate(m_mapOrder, ask->opened, order, SendOf(message));
        if (!gate.goes) {
            DeliveryCallOutcome told;
            told.now = gate.now;
            if (gate.byOrder) {
                told.state =
                    OrderStateWords(gate.now ? &*gate.now : nullptr,
                                    m_mapOrder.LeftStatus(order.app_nm, order.app_order_id));
                LogPrint('w', "[CTessaroDlg] order %s: no %s sent, the order is %s by now",
                         order.app_order_id.c_str(), DeliveryRequestName(message),
                         gate.now ? gate.now->order_status.c_str() : "no longer open");
            } else {
                OrderRecord shown = gate.now ? *gate.now : order;
                shown.delivery = gate.checkedOn;
                told.state = DeliveryStateWords(shown);
                told.deliveryChanged = true;
                // The order left: the call takes its delivery as the map keeps it.
                if (!gate.now && gate.keptDelivery) told.leftDelivery = gate.checkedOn;
                LogPrint(
                    'w',
                    "[CTessaroDlg] order %s: no %s sent for delivery %s, the order's "
                    "delivery is %s %s by now",
                    order.app_order_id.c_str(), DeliveryRequestName(message),
                    CodeForLog(order.delivery.dlvy_code).c_str(),
                    CodeForLog(gate.checkedOn.dlvy_code).c_str(),
                    gate.checkedOn.dlvy_status.empty() ? "0" : gate.checkedOn.dlvy_status.c_str());
            }
            TellDeliveryNotSent(ask, message, std::move(told));
            return 0;
        }
        into = dispatch::AskedOpenDelivery(m_mapOrder, ask->opened, order);
        // A cancel of the live request of an order completed or cancelled meanwhile: what it
        // writes holds the customer's data as the order's rows do since, masked.
        if (gate.finished) MaskFinishedOrder(order);
    }
    // The services are the window's for its whole life, which the teardown's join outlasts.
    MainWindowServices* services = &GetMainWindowServices();
    // The call is busy until the answer is in or dropped; the lists take what the open order
    // took whatever became of the call meanwhile, so the hold goes with the answer.
    auto busy = std::make_shared<BusyHold>(ask->target.Screen());
    const bool started = StartExchange<DeliveryCallOutcome>(
        AnswerTarget(),
        std::string(DeliveryRequestName(message)) + " of " + ask->order.app_order_id,
        [message, services, order, request = ask->request, into,
         name = std::string(DeliveryRequestName(message)) + " of " +
                ask->order.app_order_id](std::stop_token) mutable {
            DeliveryCallOutcome outcome;
            const OrderRecord asked = order;
            try {
                switch (message) {
                    case WM_DELIVERY_SUBMIT:
                        outcome.result =
                            services->DeliverySubmit(order, outcome.reply, request, &into);
                        break;
                    case WM_DELIVERY_MODIFY:
                        outcome.result =
                            services->DeliveryModify(order, outcome.reply, request, &into);
                        break;
                    case WM_DELIVERY_CANCEL:
                        outcome.result =
                            services->DeliveryCancel(order, outcome.reply, request, &into);
                        break;
                    default:
                        outcome.result = services->DeliveryFeeCheck(outcome.reply, request);
                        break;
                }
            } catch (...) {
                // A fee check asks only: its failure is the exchange's (below). A submit, modify
                // or cancel may have gone out before the exception: settled here, on the worker,
                // as a request cut short is.
                if (message == WM_DELIVERY_FEE_CHECK) throw;
                LogPrintW('e', "[CTessaroDlg] " + name + " ended with an exception: " +
                                   CurrentExceptionText() + "; its outcome is not known");
                outcome = InterruptedDelivery(message, order, asked, request, &into);
            }
            outcome.order = std::move(order);
            outcome.refused = into.refused;
            outcome.openOrderTook = into.fate == dispatch::OpenDelivery::Fate::Taken;
            if (into.fate == dispatch::OpenDelivery::Fate::Changed) {
                outcome.verdict = DeliveryCallVerdict::StateChanged;
                outcome.now = std::move(into.now);
                outcome.leftDelivery = std::move(into.leftDelivery);
            }
            return outcome;
        },
        [this, message, ask, busy, into](DeliveryCallOutcome& outcome, bool failed) {
            busy->Release();
            if (failed) {
                // Ended by an exception that even the settling above did not survive: a fee
                // check hears that nobody answered; a submit, modify or cancel that it is not
                // known (a submit shows pending in the open order, so nobody calls a second
                // rider; its row could not be written).
                outcome.result = -1;
                outcome.order = ask->order;
                if (message != WM_DELIVERY_FEE_CHECK) {
                    outcome.verdict = DeliveryCallVerdict::Interrupted;
                    if (message == WM_DELIVERY_SUBMIT) KeepSubmitPendingInMemory(into, outcome);
                }
            }
            if (outcome.verdict == DeliveryCallVerdict::StateChanged) {
                if (outcome.now || outcome.leftDelivery) {
                    // The delivery moved on meanwhile (the open order's, or the one kept of an
                    // order that left): its state is what stopped the answer.
                    OrderRecord shown = outcome.now ? *outcome.now : outcome.order;
                    if (outcome.leftDelivery) shown.delivery = *outcome.leftDelivery;
                    outcome.state = DeliveryStateWords(shown);
                    outcome.deliveryChanged = true;
                } else {
                    std::string leftAs;
                    {
                        std::lock_guard lock(g_csOrderMap);
                        leftAs = m_mapOrder.LeftStatus(ask->order.app_nm, ask->order.app_order_id);
                    }
                    outcome.state = DeliveryStateWords(std::nullopt, leftAs);
                }
            } else if (message != WM_DELIVERY_FEE_CHECK)
                Post(WM_ORDER_REDRAW);
            if (!ask->answer || !ask->target.StillAsking()) return;
            BoxOwnerScope owner(ask->target.Screen());
            ask->answer(outcome);
        },
        /*holdBusy=*/false);
    return started ? 0 : -1;
}

namespace {

struct OrderChangeReply {
    int result = 0;
    std::string reply;
    int exchangeCode = 0;  // what the exchange brought, when no reply decides
};

struct OrderStateReply {
    int result = 0;
    std::string status;  // the platform's code of the order's state
    std::string reply;   // what failed, when it did
};

// The detail that asked, while that opening of it is still open, with its boxes its own. The
// outcome's hold ends once it is handed over: the answer releases it as it tells it
// (OneAnswerAtATime), one that waits for its turn there holding the screen itself.
void TellAsker(const OrderChangeAsk& ask, const OrderChangeOutcome& outcome) {
    if (ask.answer && ask.target.StillAsking()) {
        BoxOwnerScope owner(ask.target.Screen());
        ask.answer(outcome);
    }
    if (outcome.hold) outcome.hold->Release();
}

}  // namespace

// An order change waits for the platform beside the window's thread, on a copy of the account
// and of the request; the detail that asked is busy meanwhile and the window goes on. The
// answer is applied here, on the window's thread, once it is in (FinishOrderChange).
std::intptr_t CTessaroDlg::OnOrderChange(const std::any& payload, const char* status) {
    const auto* held = std::any_cast<std::shared_ptr<OrderChangeAsk>>(&payload);
    if (!held || !*held) return -1;
    std::shared_ptr<OrderChangeAsk> ask = *held;
    CZentoba account;
    std::string askedFrom;
    bool noted = false;
    {
        std::lock_guard lock(g_csOrderMap);
        if (!g_pZentoba) {
            LogPrint('e', "Zentoba order change fail.");
            return kZentobaUnreadable;
        }
        account = *g_pZentoba;
        OrderRecord* record =
            FindOpenedRecord(m_mapOrder, ask->opened, ask->order.app_nm, ask->order.app_order_id);
        // An accept goes out only for an order that is new now, whatever the screen's copy
        // says: one accepted on another PC or cancelled at the platform while its popup rang or
        // its detail was open (the status pass brought it, or it left the open orders) gets none
        // from here, and staff are told what it is.
        if (std::string_view(status) == "M" && (!record || record->order_status != "O")) {
            LogPrint('w', "[CTessaroDlg] order %s: no accept sent, the order is %s by now",
                     ask->order.app_order_id.c_str(),
                     record ? record->order_status.c_str() : "no longer open");
            TellNotSent(ask);
            return 0;
        }
        askedFrom = record ? record->order_status : ask->order.order_status;
        // An accept is written down before it goes out: a close or a crash before its answer is
        // in leaves its outcome to be asked, never an order offered 주문접수 again.
        if (record && std::string_view(status) == "M") {
            record->accept_sent = kAcceptOut;
            noted = true;
        }
    }
    OrderChangeRequest request = ReadOrderChangeText(OrderChangeText(ask->order, status));
    // The detail is busy until the answer is in or dropped (and, when the platform's answer was
    // not read, until the order's state is); the window applies the answer whatever became of
    // the detail meanwhile, so the hold goes with the answer, not the target.
    auto busy = std::make_shared<BusyHold>(ask->target.Screen());
    const bool started = StartExchange<OrderChangeReply>(
        AnswerTarget(), std::string("order change ") + status + " of " + ask->order.app_order_id,
        [account, request, noted](std::stop_token) mutable {
            // On the worker: the journal never waits for QV.mdb, and a journal that cannot be
            // written (told as such) does not hold the accept back.
            if (noted) WriteOrderJournalNow("OrderChange");
            OrderChangeReply answer;  // the request's done flag is the worker's own
            answer.result =
                account.SetZentobaOrderChange(request, answer.reply, answer.exchangeCode);
            return answer;
        },
        [this, ask, status = std::string(status), askedFrom, busy](OrderChangeReply& answer,
                                                                   bool failed) {
            // Ended by an exception, the exchange may have reached the platform all the same.
            if (failed) answer = {kZentobaUnreadable, "", 0};
            FinishOrderChange(ask, status, askedFrom, answer.result, answer.reply,
                              answer.exchangeCode, failed, busy);
        },
        /*holdBusy=*/false);
    return started ? 0 : -1;
}

void CTessaroDlg::TakeStateChanged(OrderChangeOutcome& outcome, const OrderRecord* record,
                                   const OrderChangeAsk& ask) const {
    outcome.verdict = OrderChangeVerdict::StateChanged;
    outcome.orderLeft = !record;
    outcome.state =
        OrderStateWords(record, m_mapOrder.LeftStatus(ask.order.app_nm, ask.order.app_order_id));
}

void CTessaroDlg::TellNotSent(const std::shared_ptr<OrderChangeAsk>& ask) {
    // Told as every outcome is, as an answer in a later turn of the window, the detail busy
    // until then; with the order's state as it is when it is told.
    auto busy = std::make_shared<BusyHold>(ask->target.Screen());
    auto tell = AwaitAnswer<int>(
        AnswerTarget(), "order change M of " + ask->order.app_order_id + " not sent",
        [this, ask, busy](int&) {
            OrderChangeOutcome outcome;
            outcome.hold = busy;
            outcome.order = ask->order;
            {
                std::lock_guard lock(g_csOrderMap);
                const OrderRecord* record = FindOpenedRecord(
                    m_mapOrder, ask->opened, ask->order.app_nm, ask->order.app_order_id);
                TakeStateChanged(outcome, record, *ask);
                if (record) outcome.order = *record;
            }
            TellAsker(*ask, outcome);
        },
        /*holdBusy=*/false);
    tell(0);
}

void CTessaroDlg::TellDeliveryNotSent(const std::shared_ptr<DeliveryCallAsk>& ask, unsigned message,
                                      DeliveryCallOutcome told) {
    // As every answer of a call is told: in a later turn of the window, the call busy until then.
    auto busy = std::make_shared<BusyHold>(ask->target.Screen());
    told.verdict = DeliveryCallVerdict::StateChanged;
    told.order = ask->order;
    auto tell = AwaitAnswer<int>(
        AnswerTarget(),
        std::string(DeliveryRequestName(message)) + " of " + ask->order.app_order_id + " not sent",
        [ask, busy, told = std::move(told)](int&) {
            busy->Release();
            if (!ask->answer || !ask->target.StillAsking()) return;
            BoxOwnerScope owner(ask->target.Screen());
            ask->answer(told);
        },
        /*holdBusy=*/false);
    tell(0);
}

void CTessaroDlg::FinishOrderChange(const std::shared_ptr<OrderChangeAsk>& ask,
                                    const std::string& status, const std::string& askedFrom,
                                    int result, const std::string& reply, int exchangeCode,
                                    bool failed, const std::shared_ptr<BusyHold>& busy) {
    OrderChangeOutcome outcome;
    outcome.result = result;
    outcome.reply = reply;
    outcome.exchangeCode = exchangeCode;
    outcome.order = ask->order;
    if (result != 0 && (failed || LeavesOutcomeUnknown(exchangeCode))) {
        // The request went out and no answer that decides was read (none at all, the server's
        // failure, a reply that cannot be read): the platform may have taken it, as an agency
        // may have taken a delivery request after the same. Never a failure: the order's state
        // is asked of the platform, the detail busy until it is in. The accept stays out
        // (kAcceptOut) meanwhile: the detail waits for what became of it.
        const std::string cause = OrderChangeCauseLine(exchangeCode);
        LogPrintW('w', "[CTessaroDlg] order " + ask->order.app_order_id + ": no reply read to " +
                           status + " " + (cause.empty() ? "[0] the exchange ended" : cause) +
                           "; its state is asked of the platform");
        outcome.verdict = OrderChangeVerdict::Unknown;
        AskOrderState(ask, status, askedFrom, exchangeCode, busy);
        TellAsker(*ask, outcome);
        return;
    }
    // Held until the outcome is told (TellAsker).
    outcome.hold = busy;
    if (result != 0) {
        // The order stays as it was: a refused cancel must not leave a live order masked.
        LogPrint('e', "Zentoba order change fail.");
        outcome.verdict = OrderChangeVerdict::Refused;
    } else {
        // What the platform took is the order's state, checked against the open order as it is
        // now: the answer never undoes a state that came meanwhile.
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* record =
            FindOpenedRecord(m_mapOrder, ask->opened, ask->order.app_nm, ask->order.app_order_id);
        if (record && record->order_status == status) {
            outcome.verdict = OrderChangeVerdict::AlreadyThere;
        } else if (!record || record->order_status != askedFrom) {
            TakeStateChanged(outcome, record, *ask);
            LogPrint('w',
                     "[CTessaroDlg] order %s: the platform took %s, but the order is %s by now; "
                     "nothing applied",
                     ask->order.app_order_id.c_str(), status.c_str(),
                     record ? record->order_status.c_str() : "no longer open");
        } else {
            record->wait_time = ask->order.wait_time;
            record->cancel_code = ask->order.cancel_code;
            ApplyOrderChange(*record, status);
            outcome.verdict = OrderChangeVerdict::Applied;
        }
        if (record) outcome.order = *record;
    }
    // The answer is in, whatever it says; after the state it brought, so that the journal never
    // holds the order without both.
    NoteAcceptAnswer(*ask, status, 0);
    if (outcome.verdict == OrderChangeVerdict::Applied) {
        // Stored beside the window: a locked database is a failed write with the order-store
        // notice, retried by the order thread, never a change staff are told failed.
        RequestOrderWrite();
        Post(WM_ORDER_REDRAW);
    }
    TellAsker(*ask, outcome);
}

// The platform's state of an order whose change went unanswered, asked as the status pass asks
// it, beside the window; the detail stays busy until it is in.
void CTessaroDlg::AskOrderState(const std::shared_ptr<OrderChangeAsk>& ask,
                                const std::string& status, const std::string& askedFrom,
                                int changeCode, const std::shared_ptr<BusyHold>& busy) {
    CZentoba account;
    OrderRecord asked = ask->order;
    {
        std::lock_guard lock(g_csOrderMap);
        if (g_pZentoba) account = *g_pZentoba;
        // Asked about the open order as it is now: the platform's answer goes to the record of
        // its delivery row, which a copy taken before the order was stored does not name yet.
        if (const OrderRecord* record = FindOpenedRecord(m_mapOrder, ask->opened, ask->order.app_nm,
                                                         ask->order.app_order_id))
            asked = *record;
    }
    StartExchange<OrderStateReply>(
        AnswerTarget(), "order state of " + ask->order.app_order_id,
        [account, order = std::move(asked)](std::stop_token) mutable {
            OrderStateReply answer;
            answer.result = account.GetZentobaOrderStatus(order, answer.status, answer.reply);
            return answer;
        },
        [this, ask, status, askedFrom, changeCode, busy](OrderStateReply& answer, bool failed) {
            FinishOrderState(*ask, status, askedFrom, changeCode,
                             failed ? kZentobaUnreadable : answer.result, answer.reply, busy);
        },
        /*holdBusy=*/false);
}

void CTessaroDlg::FinishOrderState(const OrderChangeAsk& ask, const std::string& status,
                                   const std::string& askedFrom, int changeCode, int result,
                                   const std::string& reply,
                                   const std::shared_ptr<BusyHold>& busy) {
    OrderChangeOutcome outcome;
    // The detail stays held until it is told what became of its change (TellAsker): the box
    // saying it is not known may still be open, and gives way first.
    outcome.hold = busy;
    outcome.result = result;
    outcome.reply = reply;
    // The state question's own failure: the runner's code when no reply was read, the server's
    // failure, a reply that named no state (the platform's refusal names its own words).
    outcome.exchangeCode = LeavesOutcomeUnknown(result) || IsNetworkErrorCode(result) ? result : 0;
    outcome.order = ask.order;
    if (result != 0) {
        // Nobody waits for it any more: the status pass asks until the platform names a state,
        // and until then the order neither rings nor offers 주문접수.
        NoteAcceptAnswer(ask, status, kAcceptUnknown);
        outcome.verdict = OrderChangeVerdict::StillUnknown;
        LogPrint('w', "[CTessaroDlg] order %s: its state after %s is still unknown [%d]",
                 ask.order.app_order_id.c_str(), status.c_str(), result);
        // The detail hides 주문접수 as the open order now does (accept_sent).
        std::lock_guard lock(g_csOrderMap);
        if (const OrderRecord* record =
                FindOpenedRecord(m_mapOrder, ask.opened, ask.order.app_nm, ask.order.app_order_id))
            outcome.order.accept_sent = record->accept_sent;
    } else {
        // The worker applied the platform's state as the status pass does (a ticket for an
        // accept it took): the open order says what came of the change.
        {
            std::lock_guard lock(g_csOrderMap);
            const OrderRecord* record =
                FindOpenedRecord(m_mapOrder, ask.opened, ask.order.app_nm, ask.order.app_order_id);
            if (record && record->order_status == status) {
                outcome.verdict = OrderChangeVerdict::AlreadyThere;
            } else if (record && record->order_status == askedFrom) {
                // The change did not happen: its box names what its exchange brought.
                outcome.verdict = OrderChangeVerdict::NotTaken;
                outcome.exchangeCode = changeCode;
            } else {
                TakeStateChanged(outcome, record, ask);
            }
            if (record) outcome.order = *record;
            LogPrint('i',
                     "[CTessaroDlg] order %s: after %s went unanswered the platform has it as %s",
                     ask.order.app_order_id.c_str(), status.c_str(),
                     record ? record->order_status.c_str() : "no longer open");
        }
        // An accept found not taken is noted as staff are told, whatever ends the program after
        // it: the order rings again as new (never over its open detail) until staff end its
        // popup or accept it again.
        const bool notTaken = outcome.verdict == OrderChangeVerdict::NotTaken;
        NoteAcceptAnswer(ask, status, notTaken ? kAcceptNotTaken : 0);
        if (notTaken && status == "M")
            LogPrint('i',
                     "[CTessaroDlg] order %s: staff are told the accept did not happen: it "
                     "rings again as new once its detail is closed",
                     ask.order.app_order_id.c_str());
        if (status == "M") outcome.order.accept_sent = notTaken ? kAcceptNotTaken : 0;
        RequestOrderWrite();
        Post(WM_ORDER_REDRAW);
    }
    TellAsker(ask, outcome);
}

void CTessaroDlg::NoteAcceptAnswer(const OrderChangeAsk& ask, const std::string& status,
                                   int acceptSent) {
    if (status != "M") return;
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* record =
            FindOpenedRecord(m_mapOrder, ask.opened, ask.order.app_nm, ask.order.app_order_id);
        if (!record || record->accept_sent == 0) return;
        // Past "O" the order's state says what became of the accept.
        record->accept_sent = record->order_status != "O" ? 0 : acceptSent;
        if (acceptSent == kAcceptNotTaken) record->list_refresh_pending = 1;
    }
    WakeOrderJournal();
}

std::intptr_t CTessaroDlg::OnOrderRedraw() {
    LogPrint('d', "OrderRedraw start.");
    m_orderDlg.RedrawProcDlvyList();
    m_orderDlg.RedrawCpltDlvyList();
    LogPrint('d', "OrderRedraw end.");
    // An open detail shows the state its order took meanwhile.
    FollowOpenOrderDetails();
    return 0;
}

std::intptr_t CTessaroDlg::OnAlarmStop(std::uintptr_t wParam) {
    m_orderDlg.StopAlarm();
    // The status pass posts its WM_ORDER_REDRAW right after: that one rebuild shows what the
    // pass changed. A rebuild here as well cost a second pass over every open order, back to
    // back with it (at 1,000 open orders the window's longest wait after a busy start).
    if (wParam != kAlarmStopRedrawFollows) m_orderDlg.RedrawProcDlvyList();
    return 0;
}

std::intptr_t CTessaroDlg::OnSettledOrderSync() {
    // The run talks to the platform server order by order: never on the window's thread.
    m_reporter.SetTarget(this);
    m_reporter.Request(m_session);
    return 0;
}

std::intptr_t CTessaroDlg::OnCertKeyRenewed(const std::string* certKey) {
    if (!certKey) return 0;
    {
        // The workers copy the account under the open-order lock.
        std::lock_guard lock(g_csOrderMap);
        m_session.cert_key = *certKey;
    }
    m_updateInfo.CERT_KEY = *certKey;
    return 0;
}

std::intptr_t CTessaroDlg::OnCheckShopStatus(std::uintptr_t state) {
    SetShopButton(state == 0 || state == 1 ? state : kShopStateUnknown);
    LogPrint('d', "CheckShopStatus end.");
    return 0;
}

std::intptr_t CTessaroDlg::OnClockTick() {
    m_clock.setText(QString::fromStdString(FormatClockLabel(GetClock().Now())));
    return 0;
}

std::intptr_t CTessaroDlg::OnDeviceError(const std::string* text) {
    ShowMessage(text && !text->empty() ? *text : std::string(kDeviceErrorText), MB_OK,
                kMainWindowTitle);
    return 0;
}
