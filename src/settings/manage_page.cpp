/*
 * Gives the management pages their shared background, Enter and Escape handling, change
 * announcement and write-failure handling. It also holds free helpers that style the pages'
 * controls and treat their lists and combo boxes the same way on every page. WriteSucceeded tags a
 * writer's failure with the page's object name. AnnounceChange sends WM_SETTINGS_CHANGED to the
 * page's parent target and does nothing when none is set.
 */
#include "settings/manage_page.h"

#include <QKeyEvent>
#include <QPainter>

#include "controls/font.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"

ManagePage::ManagePage(QWidget* parent) : QWidget(parent) {}

void ManagePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kPageBackground));
}

void ManagePage::keyPressEvent(QKeyEvent* event) {
    if (!SwallowEnterAndEscape(*event)) QWidget::keyPressEvent(event);
}

void ManagePage::AnnounceChange() {
    if (m_pParent) m_pParent->Send(WM_SETTINGS_CHANGED, 0, 0);
}

// The page's object name is the tag for the log line.
bool ManagePage::WriteSucceeded(const char* writer, int result, const std::string& err) const {
    return SettingsWriteSucceeded(objectName().toUtf8().constData(), writer, result, err);
}

bool SettingsWriteSucceeded(const char* page, const char* writer, int result,
                            const std::string& err) {
    // Only zero counts as success; any other result, negative included, is logged and shown to the
    // user.
    if (result == 0) return true;
    LogPrint('e', "[%s] %s fail.[%d] :%s", page, writer, result, err.c_str());
    ShowMessage(
        "변경한 설정을 저장하지 못했습니다.\n설정 데이터베이스(QVST.mdb)에 쓸 수 없습니다. 다시 "
        "저장해 보시고, 같으면 프로그램을 다시 시작해 주세요.");
    return false;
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
    // Check boxes take no keyboard focus, so keys stay with the page's other controls.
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

void AppendBlankRow(CMyListCtrl& list, std::size_t records) {
    // Extra rows mean a blank row is already there. For example, 3 records and 4 rows with row 3
    // blank: row 3 is deleted, then a new row 3 labelled "4" is appended.
    if (list.GetItemCount() > static_cast<int>(records)) {
        // Deleting from the end keeps the indexes of rows not yet checked unchanged.
        for (int row = list.GetItemCount() - 1; row >= 0; --row)
            if (list.GetItemText(row, 1).isEmpty()) list.DeleteItem(row);
    }
    const int row = list.GetItemCount();
    list.InsertItem(row, QString());
    // Column 0 holds the 1-based row number.
    list.SetItemText(row, 0, QString::number(row + 1));
}

void SelectLastRow(CMyListCtrl& list) {
    // Index -1 clears the selection on every row first, so only the last row ends up selected and
    // focused.
    list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetItemState(list.GetItemCount() - 1, LVIS_SELECTED | LVIS_FOCUSED,
                      LVIS_SELECTED | LVIS_FOCUSED);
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
    // The duplicate check is exact and case-sensitive, while the ordering ignores case. With "A"
    // and "C" in the box, "b" goes in at 1, between them.
    if (FindExactEntry(box, text) >= 0) return;
    int at = 0;
    // Using <= 0 places a new entry after any entry that compares equal to it ignoring case.
    while (at < box.count() && QString::compare(box.itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    box.insertItem(at, text);
}

bool IsNoChoice(const QComboBox& box) {
    // A current text of only whitespace also counts as no choice.
    return box.currentText().trimmed().isEmpty();
}

CompanyRecord* FindStoreByName(CompanyList& stores, const std::string& name) {
    // Null entries are skipped and the first store with the name wins; nullptr when none matches.
    for (auto& store : stores)
        if (store && store->comp_nm == name) return store.get();
    return nullptr;
}
