/*
 * Paints the whole client area in the one colour given at construction and keeps Enter and Escape
 * from reaching anything above the view.
 */
#include "ui/child_view.h"

#include <QKeyEvent>
#include <QPainter>

ChildView::ChildView(COLORREF background, QWidget* parent)
    : QWidget(parent), m_background(background) {}

void ChildView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(m_background));
}

void ChildView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Accepted and not handed on to QWidget's handler, so these keys go no further.
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}
