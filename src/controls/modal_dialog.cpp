/*
 * Drives each modal run and holds the painting and styling helpers the dialogs share. DoModal
 * counts the run, marks it open, calls OnInitDialog and enters exec. The overriding done flags a
 * shown, open run as ending once, and DoModal reports the return only for a run so flagged. Enter
 * and Escape go to the overridable hooks instead of QDialog's handling, so Escape never reaches
 * reject.
 */
#include "controls/modal_dialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <utility>

ModalDialog::ModalDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
    setModal(true);
}

int ModalDialog::DoModal() {
    // A refused dialog is never shown and counts no run; the caller gets IDCANCEL as if staff had
    // cancelled.
    if (DialogsRefused()) return IDCANCEL;
    // Counted before OnInitDialog, so Opening() already gives the new run while the dialog is set
    // up.
    ++m_opening;
    m_open = true;
    OnInitDialog();
    TakeInputOverHeldScreens(*this);
    const int result = exec();
    m_open = false;
    // std::exchange also clears m_ending for the next run; ModalRunReturned follows only when done
    // saw this run end while shown.
    if (std::exchange(m_ending, false)) ModalRunReturned();
    return result;
}

void ModalDialog::EndDialog(int result) {
    done(result);
}

void ModalDialog::done(int result) {
    // A shown run ends: the code after DoModal runs once the loop returns (ModalRunReturned).
    if (m_open && isVisible() && !m_ending) {
        // Set before ModalRunEnding, so a second done in the same run reports nothing more.
        m_ending = true;
        ModalRunEnding();
    }
    QDialog::done(result);
}

void ModalDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnEnterKey();
            return;
        case Qt::Key_Escape:
            OnEscapeKey();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void ModalDialog::reject() {
    // Escape, the close button and the window manager's close: refused while the dialog waits
    // for an answer, which it could otherwise never take. The program's close ends it all the
    // same, and drops the answer.
    if (BusyCount(this) > 0 && !ProgramEnding()) return;
    EndDialog(IDCANCEL);
}

void ModalDialog::CentreWindow(bool ownerCentred) {
    QRect area;
    if (ownerCentred && parentWidget())
        area = parentWidget()->window()->geometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Example: a 400 by 300 dialog in an area centred at (960, 540) moves its top-left to (760,
    // 390); with no owner and no primary screen the area stays invalid and the dialog stays put.
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void PaintAccentSkin(QPainter& painter, const QRect& client, int bandHeight) {
    painter.fillRect(client, Qt::black);
    const QRect inside = client.adjusted(1, 1, -1, -1);
    painter.fillRect(inside, FromColorRef(kDialogBackground));
    painter.fillRect(QRect(inside.left(), inside.top(), inside.width(), bandHeight),
                     FromColorRef(kAccent));
    // The rule's y is fixed at 56 in painter coordinates, whatever client's top or bandHeight are.
    painter.fillRect(QRect(inside.left(), 56, inside.width(), 6), FromColorRef(RGB(236, 236, 236)));
}

void PaintFramedSkin(QPainter& painter, const QRect& client) {
    painter.fillRect(client, FromColorRef(kDialogBackground));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(client.adjusted(1, 1, -2, -2));
}

void SkinButton(CMyMfcButton& button, COLORREF face, COLORREF text, COLORREF hoverFace,
                COLORREF hoverText) {
    button.SetFaceColorNormal(face)
        .SetFaceColorHover(hoverFace)
        .SetTextColorNormal(text)
        .SetTextColorHover(hoverText);
    button.ApplyNormalColors();
    button.setAutoDefault(false);
    button.setDefault(false);
    button.setFocusPolicy(Qt::NoFocus);
}

void SkinLabel(QLabel& label, const QFont& font, COLORREF text, COLORREF bk) {
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, FromColorRef(text));
    if (bk != kTransparent) palette.setColor(QPalette::Window, FromColorRef(bk));
    label.setPalette(palette);
    // Without auto-fill the label paints no background of its own, so a kTransparent label shows
    // its parent through.
    label.setAutoFillBackground(bk != kTransparent);
}

bool SwallowEnterAndEscape(QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event.accept();
            return true;
        default:
            return false;
    }
}
