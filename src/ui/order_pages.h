#pragma once
#include <QWidget>

#include "controls/my_mfc_button.h"
#include "ui/child_view.h"

// A container of the order views with two pages over its whole client area, one shown at a
// time, and two tab buttons "배달" and "매장" at its top left that switch between them. Both
// containers hide the buttons as soon as they are set up, so the delivery page is the one
// staff see; the switching still works when a button is clicked.
class OrderPages : public ChildView {
    Q_OBJECT
  public:
    CMyMfcButton& DeliveryTab() { return m_btnDelivery; }
    CMyMfcButton& HallTab() { return m_btnHall; }
    // Shows the delivery page (button 1013) or the hall page (button 1014) in front, hides
    // the other, and marks the clicked button selected.
    void OnBnClickedDelivery();
    void OnBnClickedHall();

  protected:
    struct TabColors {
        COLORREF face, text, selectedFace, selectedText;
    };
    OrderPages(COLORREF background, const TabColors& tabs, QWidget* parent);
    // The pages, set once by the container that owns them: the delivery page shown, the hall
    // page hidden, the delivery button selected.
    void SetPages(QWidget* delivery, QWidget* hall);

    void resizeEvent(QResizeEvent* event) override;

  private:
    void Show(QWidget* shown, QWidget* hidden, CMyMfcButton& selected, CMyMfcButton& other);

    CMyMfcButton m_btnDelivery;
    CMyMfcButton m_btnHall;
    QWidget* m_pDelivery = nullptr;
    QWidget* m_pHall = nullptr;
};
