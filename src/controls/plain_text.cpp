#include "controls/plain_text.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

PlainTextLabels::PlainTextLabels() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

PlainTextLabels::~PlainTextLabels() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool PlainTextLabels::eventFilter(QObject* watched, QEvent* event) {
    // Every widget is polished once before it is first shown, laid out or drawn; the format
    // holds for every text set on the label from then on, and one set earlier is laid out anew.
    if (event->type() == QEvent::Polish)
        if (auto* label = qobject_cast<QLabel*>(watched)) label->setTextFormat(Qt::PlainText);
    return false;
}
