/*
 * Lays out two pages over the whole area with two tab buttons at the top left, and keeps one page
 * shown with its tab marked selected. SetPages must come first: it sets the delivery page and the
 * builder that Hall() later calls, on a tab click or an accessor call, to create the hall page.
 * The session and order map are stored so that a hall page built later receives them, and each
 * setter also forwards them to a page already built.
 */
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

void OrderPages::SetPages(QWidget* delivery, HallBuilder buildHall) {
    m_pDelivery = delivery;
    m_buildHall = std::move(buildHall);
    // The page is sized to the whole area at once, because a resize may already have happened
    // before the pages were set.
    delivery->setGeometry(rect());
    // No hidden page is passed here because the hall page does not exist yet.
    Show(m_pDelivery, nullptr, m_btnDelivery, m_btnHall);
}

HallListPage& OrderPages::Hall() {
    if (!m_hall) {
        // This calls the builder given to SetPages. If SetPages never ran, the empty std::function
        // throws std::bad_function_call.
        m_hall = m_buildHall(this);
        m_hall->SetSession(m_hallSession);
        m_hall->SetOrderMap(m_hallOrderMap);
        m_hall->setGeometry(rect());
        // Hidden until its tab is chosen, as it was before it was built.
        m_hall->hide();
    }
    return *m_hall;
}

void OrderPages::SetHallSession(CZentoba* session) {
    m_hallSession = session;
    if (m_hall) m_hall->SetSession(session);
}

void OrderPages::SetHallOrderMap(OrderMap* map) {
    m_hallOrderMap = map;
    if (m_hall) m_hall->SetOrderMap(map);
}

void OrderPages::OnBnClickedDelivery() {
    // When the hall page was never built, `m_hall.get()` is null and Show hides nothing.
    Show(m_pDelivery, m_hall.get(), m_btnDelivery, m_btnHall);
}

void OrderPages::OnBnClickedHall() {
    Show(&Hall(), m_pDelivery, m_btnHall, m_btnDelivery);
}

void OrderPages::Show(QWidget* shown, QWidget* hidden, CMyMfcButton& selected,
                      CMyMfcButton& other) {
    // Before SetPages the delivery page is null, so a click changes neither the pages nor the
    // buttons' marks.
    if (!shown) return;
    shown->show();
    shown->raise();
    if (hidden) hidden->hide();
    selected.SetSelected(true);
    other.SetSelected(false);
    // The buttons sit above whichever page is shown.
    selected.raise();
    other.raise();
}

void OrderPages::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Two fixed 60×20 tabs sit side by side from the top-left corner.
    m_btnDelivery.setGeometry(0, 0, 60, 20);
    m_btnHall.setGeometry(60, 0, 60, 20);
    // The cast gives both list entries one type so the initializer list can be deduced.
    for (QWidget* page : {m_pDelivery, static_cast<QWidget*>(m_hall.get())})
        if (page) page->setGeometry(rect());
}
