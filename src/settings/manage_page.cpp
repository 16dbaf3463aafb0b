#include "settings/manage_page.h"

#include <QKeyEvent>
#include <QPainter>

#include "controls/font.h"
#include "core/messages.h"

ManagePage::ManagePage(QWidget* parent) : QWidget(parent) {}

void ManagePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kPageBackground));
}

void ManagePage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void ManagePage::AnnounceChange() {
    if (m_pParent) m_pParent->Send(WM_SETTINGS_CHANGED, 0, 0);
}

void StylePageButton(CMyMfcButton& button, bool cancel) {
    SkinButton(button, kDarkFace, RGB(255, 255, 255), cancel ? kCancelHoverFace : kHoverFace,
               RGB(255, 255, 255));
    button.setFont(MakeFont("맑은 고딕", 16, kWeightNormal));
}

void StylePageTitle(QLabel& label) {
    SkinLabel(label, MakeFont("맑은 고딕", 20, kWeightHeavy), kCaptionText, kPageBackground);
}

void StylePageLabel(QLabel& label, int height, int weight, COLORREF text) {
    SkinLabel(label, MakeFont("맑은 고딕", height, weight), text, kPageBackground);
}

void StylePageCheck(QAbstractButton& box, int height, int weight) {
    box.setFont(MakeFont("맑은 고딕", height, weight));
    QPalette palette = box.palette();
    palette.setColor(QPalette::WindowText, FromColorRef(kCaptionText));
    palette.setColor(QPalette::Window, FromColorRef(kPageBackground));
    box.setPalette(palette);
    box.setFocusPolicy(Qt::NoFocus);
}

void StylePanelFrame(QGroupBox& frame) {
    frame.setTitle(QString());
    frame.setStyleSheet("QGroupBox { border: 1px solid #c8c8c8; margin: 0; }");
}

void SetUpPageList(CMyListCtrl& list, int rowHeight) {
    list.DeleteAllItems();
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    list.SetFont(MakeFont("맑은 고딕", rowHeight, kWeightNormal));
    list.GetHeader().SetTextColor(RGB(255, 255, 255));
    list.GetHeader().SetBkColor(RGB(0, 0, 0));
    list.SetDefaultTextColor(RGB(0, 0, 0));
    list.SetDefaultBkColor(RGB(255, 255, 255));
}

int FindExactEntry(const QComboBox& box, const QString& text) {
    for (int i = 0; i < box.count(); ++i)
        if (box.itemText(i) == text) return i;
    return -1;
}

bool SelectExactEntry(QComboBox& box, const QString& text) {
    const int index = FindExactEntry(box, text);
    if (index < 0) return false;
    box.setCurrentIndex(index);
    return true;
}

void AddSortedEntry(QComboBox& box, const QString& text) {
    if (FindExactEntry(box, text) >= 0) return;
    int at = 0;
    while (at < box.count() && QString::compare(box.itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    box.insertItem(at, text);
}

bool IsNoChoice(const QComboBox& box) {
    return box.currentText().trimmed().isEmpty();
}

CompanyRecord* FindStoreByName(CompanyList& stores, const std::string& name) {
    for (auto& store : stores)
        if (store && store->comp_nm == name) return store.get();
    return nullptr;
}
