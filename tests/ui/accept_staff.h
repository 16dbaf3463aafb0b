#pragma once
#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "modal_script.h"
#include "real_boxes.h"
#include "ui/open_order_detail_dlg.h"
#include "ui/order_submit_dlg.h"

// The question of an accept with 40 minutes: a delivery order's in the delivery detail, and the
// take-out wording, which the hall detail's picker asks for every hall order.
inline constexpr char kAcceptQuestion[] = "40분으로 배달 주문 접수 하시겠습니까?";
inline constexpr char kTakeOutAcceptQuestion[] = "40분으로 포장 주문 접수 하시겠습니까?";

// Staff accepting an order in its detail (the delivery detail or the hall detail) with 40
// minutes, at whatever window is on top (TopWindowStaff), while the order's state moves on
// (`moveOn`, once): with the time picker up, or with its question open. Before that: 주문접수 in
// the detail, 40분 in the picker. After it, staff go on with what is before them: 40분 in a
// picker still up and 확인 to the question (each noted), 확인 to any other box, and
// `detailAfter` on the detail, which closes it.
class AcceptStaff {
  public:
    enum class Up { Picker, Question };
    AcceptStaff(Up up, std::function<void()> moveOn,
                std::function<void(OpenOrderDetailDlg&)> detailAfter)
        : m_up(up), m_moveOn(std::move(moveOn)), m_detailAfter(std::move(detailAfter)) {}

    // False for a window that is not a detail, the picker or a box.
    bool Act(QWidget& top) {
        if (auto* detail = qobject_cast<OpenOrderDetailDlg*>(&top)) {
            if (!movedOn) {
                Click(*detail, "accept");
                return true;
            }
            m_detailAfter(*detail);
            Click(*detail, "close");
        } else if (auto* picker = qobject_cast<COrderSubmitDlg*>(&top)) {
            if (movedOn) pickerAfter = true;
            if (m_up == Up::Picker && !movedOn)
                MoveOn();
            else
                Click(*picker, "time40");
        } else if (auto* box = qobject_cast<QMessageBox*>(&top)) {
            const std::string text = box->text().toStdString();
            const bool question = text == kAcceptQuestion || text == kTakeOutAcceptQuestion;
            if (question && m_up == Up::Question && !movedOn) {
                MoveOn();  // and the question stays open meanwhile
                return true;
            }
            if (question && movedOn) questionAnswered = true;
            AnswerYesOrOk(*box);
        } else {
            return false;
        }
        return true;
    }

    bool movedOn = false;
    // Staff were asked to accept the order after it moved on, and said yes.
    bool questionAnswered = false;
    // The picker was still up once the order had moved on.
    bool pickerAfter = false;

  private:
    void MoveOn() {
        movedOn = true;
        m_moveOn();
    }

    Up m_up;
    std::function<void()> m_moveOn;
    std::function<void(OpenOrderDetailDlg&)> m_detailAfter;
};
