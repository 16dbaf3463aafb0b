#pragma once
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>

#include "controls/colorref.h"
#include "controls/modal_dialog.h"
#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/message_target.h"
#include "core/session_records.h"
#include "core/settings_records.h"

// What the four management pages have in common: the look, the keys they leave alone, the
// drop-down lists with their blank entry, the rows numbered in column 0 and the records found
// by the row that shows them.

// A link waiting for the mapping server, and the page notices.
inline constexpr COLORREF kRequestedRowText = RGB(255, 255, 255);
inline constexpr COLORREF kRequestedRowBk = RGB(255, 100, 100);
inline constexpr COLORREF kNoticeText = RGB(230, 50, 50);
inline constexpr COLORREF kPageBackground = kDialogBackground;

// A settings write that did not go through is logged under the page's name with the writer's
// result and text, and staff are told that the change is not kept. True when it went through.
bool SettingsWriteSucceeded(const char* page, const char* writer, int result,
                            const std::string& err);

// The entry of a drop-down list that stands for no choice.
inline constexpr char kBlankEntry[] = " ";

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string S(const QString& text) {
    return text.toStdString();
}
// A box's text as the checks read it: without blanks at either end.
inline std::string Trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

// A page of the settings container: painted in the page colour, deaf to Enter and Escape, with
// the pointers the main window gives it before the first load.
class ManagePage : public QWidget {
    Q_OBJECT
  public:
    explicit ManagePage(QWidget* parent = nullptr);

    void SetSession(CZentoba* session) { m_pSession = session; }
    void SetCompanyList(CompanyList* list) { m_pListCompany = list; }
    // Where the page announces a saved change (WM_SETTINGS_CHANGED).
    void SetParentTarget(MessageTarget* target) { m_pParent = target; }

    // Reads what the page itself offers (name lists, switches) and fills its boxes from the
    // lists the main window loaded; then RefreshList shows the rows.
    virtual void LoadDatabase() = 0;
    virtual void RefreshList() = 0;

    int RowCount() const { return m_nRow; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The account as the data-access functions take it.
    CZentoba SessionCopy() const { return m_pSession ? *m_pSession : CZentoba(); }
    // Sends WM_SETTINGS_CHANGED and returns once the pages are reloaded.
    void AnnounceChange();
    // A settings write that did not go through is logged with the writer's result and text, and
    // staff are told that the change is not kept. True when it went through.
    bool WriteSucceeded(const char* writer, int result, const std::string& err) const;

    CZentoba* m_pSession = nullptr;
    CompanyList* m_pListCompany = nullptr;
    MessageTarget* m_pParent = nullptr;
    int m_nRow = 0;  // rows filled by the last refresh
    bool m_bInit = false;
};

// Buttons dark grey with white text, yellow under the mouse (취소: red).
void StylePageButton(CMyMfcButton& button, bool cancel = false);
// Section titles ("상호정보", "상세정보"): "맑은 고딕" 20 px, weight 900.
void StylePageTitle(QLabel& label);
// Field labels in "맑은 고딕" of the given height, on the page colour.
void StylePageLabel(QLabel& label, int height, int weight = kWeightNormal,
                    COLORREF text = kCaptionText);
// Check boxes and their captions.
void StylePageCheck(QAbstractButton& box, int height, int weight = kWeightNormal);
// The frame of a detail panel.
void StylePanelFrame(QGroupBox& frame);
// A page's list: grid lines, full-row selection, rows one line of a "맑은 고딕" font of
// rowHeight pixels, header white on black, cells black on white, no rows.
void SetUpPageList(CMyListCtrl& list, int rowHeight);

// Drop-down lists. Entries are compared whole: "골목분식" is not "골목분식 2호점".
int FindExactEntry(const QComboBox& box, const QString& text);
// Makes the entry equal to text current; false, and nothing changes, when there is none.
bool SelectExactEntry(QComboBox& box, const QString& text);
// Adds an entry where a sorted list puts it (blanks before letters, case ignored), unless an
// equal entry is there already.
void AddSortedEntry(QComboBox& box, const QString& text);
// The box's text counts as no choice: empty or the blank entry once trimmed.
bool IsNoChoice(const QComboBox& box);

// 추가: a row for a record still to come at the end, numbered in column 0, once the rows that
// an earlier 추가 left blank (more rows than records) are gone.
void AppendBlankRow(CMyListCtrl& list, std::size_t records);
// What a page does when a row is inserted: only the last row is selected and focused.
void SelectLastRow(CMyListCtrl& list);

// Column 0 of the rows from `from` to the end shows their number again after a row was
// deleted there; each record whose row was one further down moves up with it.
template <class FindRecord>
void RenumberRows(CMyListCtrl& list, int from, FindRecord findRecord) {
    for (int row = from; row < list.GetItemCount(); ++row) {
        list.SetItemText(row, 0, QString::number(row + 1));
        if (auto* record = findRecord(row + 1)) record->list_index = row;
    }
}

// The record of a settings list whose row in its page is `row`; null when the row has none
// (a row left by 추가).
template <class Record>
Record* RecordAtRow(std::list<std::unique_ptr<Record>>& list, int row) {
    if (row < 0) return nullptr;
    for (auto& record : list)
        if (record && !record->is_deleted && record->list_index == row) return record.get();
    return nullptr;
}

// The first store of the list with that name (compared whole), or null.
CompanyRecord* FindStoreByName(CompanyList& stores, const std::string& name);
