#include "ui/order_pages.h"

#include "ui/modal_dialog.h"

OrderPages::OrderPages(COLORREF background, const TabColors& tabs, QWidget* parent)
    : ChildView(background, parent),
      m_btnDelivery(QString::fromUtf8("배달"), this),
      m_btnHall(QString::fromUtf8("매장"), this) {
    m_btnDelivery.setObjectName("deliveryTab");
    m_btnHall.setObjectName("hallTab");
    for (CMyMfcButton* button : {&m_btnDelivery, &m_btnHall}) {
        SkinButton(*button, tabs.face, tabs.text, tabs.selectedFace, tabs.selectedText);
        button->hide();
    }
    connect(&m_btnDelivery, &QPushButton::clicked, this, [this] { OnBnClickedDelivery(); });
    connect(&m_btnHall, &QPushButton::clicked, this, [this] { OnBnClickedHall(); });
}

void OrderPages::SetPages(QWidget* delivery, QWidget* hall) {
    m_pDelivery = delivery;
    m_pHall = hall;
    for (QWidget* page : {delivery, hall}) page->setGeometry(rect());
    Show(m_pDelivery, m_pHall, m_btnDelivery, m_btnHall);
}

void OrderPages::OnBnClickedDelivery() {
    Show(m_pDelivery, m_pHall, m_btnDelivery, m_btnHall);
}

void OrderPages::OnBnClickedHall() {
    Show(m_pHall, m_pDelivery, m_btnHall, m_btnDelivery);
}

void OrderPages::Show(QWidget* shown, QWidget* hidden, CMyMfcButton& selected,
                      CMyMfcButton& other) {
    if (!shown || !hidden) return;
    shown->show();
    shown->raise();
    hidden->hide();
    selected.SetSelected(true);
    other.SetSelected(false);
    // The buttons sit above whichever page is shown.
    selected.raise();
    other.raise();
}

void OrderPages::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_btnDelivery.setGeometry(0, 0, 60, 20);
    m_btnHall.setGeometry(60, 0, 60, 20);
    for (QWidget* page : {m_pDelivery, m_pHall})
        if (page) page->setGeometry(rect());
}
