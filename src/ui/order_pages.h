#pragma once
#include <QWidget>
#include <functional>
#include <memory>

#include "controls/my_mfc_button.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "ui/child_view.h"
#include "ui/order_hall_page.h"

// A container of the order views with two pages over its whole client area, one shown at a
// time, and two tab buttons "배달" and "매장" at its top left that switch between them. Both
// containers hide the buttons as soon as they are set up, so the delivery page is the one
// staff see; the switching still works when a button is clicked.
//
// The hall page, behind the hidden tab, is built when it is first asked for (its tab clicked,
// its accessor called): a window that never shows it does not build its list and detail at
// start-up. The account and the open-order map given for it before then are handed to it
// when it is built.
class OrderPages : public ChildView {
    Q_OBJECT
  public:
    CMyMfcButton& DeliveryTab() { return m_btnDelivery; }
    CMyMfcButton& HallTab() { return m_btnHall; }
    // Shows the delivery page (button 1013) or the hall page (button 1014) in front, hides
    // the other, and marks the clicked button selected.
    void OnBnClickedDelivery();
    void OnBnClickedHall();

    // For the hall page, now or once it is built.
    void SetHallSession(CZentoba* session);
    void SetHallOrderMap(OrderMap* map);
    bool HallBuilt() const { return m_hall != nullptr; }

  protected:
    struct TabColors {
        COLORREF face, text, selectedFace, selectedText;
    };
    using HallBuilder = std::function<std::unique_ptr<HallListPage>(QWidget* parent)>;
    OrderPages(COLORREF background, const TabColors& tabs, QWidget* parent);
    // The pages, set once by the container that owns them: the delivery page shown, the
    // delivery button selected, and what builds the hall page, which is hidden when built.
    void SetPages(QWidget* delivery, HallBuilder buildHall);
    // The hall page, built now if it was not yet.
    HallListPage& Hall();

    void resizeEvent(QResizeEvent* event) override;

  private:
    void Show(QWidget* shown, QWidget* hidden, CMyMfcButton& selected, CMyMfcButton& other);

    CMyMfcButton m_btnDelivery;
    CMyMfcButton m_btnHall;
    QWidget* m_pDelivery = nullptr;
    HallBuilder m_buildHall;
    std::unique_ptr<HallListPage> m_hall;
    CZentoba* m_hallSession = nullptr;
    OrderMap* m_hallOrderMap = nullptr;
};
