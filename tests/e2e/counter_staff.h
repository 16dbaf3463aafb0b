#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_submit_dlg.h"

// Staff at the counter for as long as they are there: every new order's popup taken up (접수),
// and in each detail 주문접수 with 40 minutes wherever it is offered for an order they accept
// (every order, unless told which), then 닫기 once it takes input. Notes each order accepted where
// 주문접수 was offered. With Popups::LeftToTheTest the test takes up the popups itself.
class CounterStaff {
  public:
    enum class Popups { TakenUp, LeftToTheTest };
    explicit CounterStaff(std::function<bool(const std::string& odIdx)> accepts = {},
                          Popups popups = Popups::TakenUp)
        : m_accepts(std::move(accepts)), m_popups(popups) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(5);
    }
    std::vector<std::string> offeredAccept;

  private:
    void Look() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible() || !top->isEnabled() || top == m_scheduled) return;
        m_scheduled = top;
        // Acted on from the loop, not from inside the timer: an action opens the next dialog.
        QTimer::singleShot(0, top, [this, guard = QPointer<QWidget>(top)] {
            m_scheduled = nullptr;
            if (!guard || QApplication::activeModalWidget() != guard.data() || !guard->isEnabled())
                return;
            Act(*guard);
        });
    }
    void Act(QWidget& top) {
        if (auto* popup = qobject_cast<CDeliveryPopupDlg*>(&top)) {
            if (m_popups == Popups::TakenUp) Click(*popup, "btnAccept");
        } else if (auto* submit = qobject_cast<COrderSubmitDlg*>(&top)) {
            Click(*submit, "time40");
        } else if (auto* detail = qobject_cast<COrderProcDlvyDetailDlg*>(&top)) {
            auto* accept = detail->findChild<QAbstractButton*>("accept");
            const bool offered = accept && accept->isVisibleTo(detail);
            const std::string odIdx = detail->m_pOrder ? detail->m_pOrder->app_order_id.str() : "";
            if (offered && !m_accepted.contains(detail) && (!m_accepts || m_accepts(odIdx))) {
                m_accepted.insert(detail);
                offeredAccept.push_back(odIdx);
                Click(*detail, "accept");
            } else {
                m_accepted.erase(detail);
                Click(*detail, "close");
            }
        }
    }

    std::function<bool(const std::string&)> m_accepts;
    Popups m_popups;
    QTimer m_timer;
    QWidget* m_scheduled = nullptr;
    std::set<const QWidget*> m_accepted;
};
