#pragma once
#include <QFont>
#include <QString>
#include <QTableView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "controls/colorref.h"
#include "controls/my_header_ctrl.h"

// Column formats of InsertColumn.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
// Widths of SetColumnWidth that size a column to its texts, or to its texts and its caption
// (the last column then also takes the room left at the right).
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
// Extended styles of SetExtendedStyle.
inline constexpr std::uint32_t LVS_EX_GRIDLINES = 0x1;
inline constexpr std::uint32_t LVS_EX_FULLROWSELECT = 0x20;
inline constexpr std::uint32_t LVS_EX_DOUBLEBUFFER = 0x10000;  // always so here
// Item states of SetItemState and GetItemState.
inline constexpr unsigned LVIS_FOCUSED = 0x1;
inline constexpr unsigned LVIS_SELECTED = 0x2;

class ListModel;

// The list of every screen: rows of text columns under a CMyHeaderCtrl, single selection, each
// cell in its own text and background colour when one was set for it, else in the default
// colours, always in the list's 17-pixel font. Rows are as high as one line of the font given
// with SetFont (the header too), so a screen makes tall rows with a large font.
//
// Cell colours belong to row numbers, not to the rows: deleting a row leaves them where they
// are until the screen clears or shifts them with ClearRowColors.
class CMyListCtrl : public QTableView {
    Q_OBJECT
  public:
    struct CellColors {
        COLORREF text;
        COLORREF bk;
    };

    explicit CMyListCtrl(QWidget* parent = nullptr);
    ~CMyListCtrl() override;

    CMyHeaderCtrl& GetHeader() { return m_HeaderCtrl; }

    // Colours of one cell; a later call for the same cell replaces them. Shown from the next
    // paint on.
    void SetCellColor(int row, int column, COLORREF text, COLORREF bk);
    // Drops the colours of one row, or of every row for -1. With shift 1, once a row's colours
    // were dropped, those of every higher row move up one row, following the rows after the
    // same row was deleted from the list.
    void ClearRowColors(int row, int shift);
    // What a cell is drawn in: its own colours, else the defaults.
    CellColors GetCellColors(int row, int column) const;
    void SetDefaultTextColor(COLORREF color) { m_clrDefaultText = color; }
    void SetDefaultBkColor(COLORREF color) { m_clrDefaultBk = color; }

    // The first selected row, -1 when none.
    int GetSelectedIndex() const;
    // The text of the second column (column 1) of the first selected row; empty when none.
    QString GetSelectedText() const;

    // Rows follow one line of this font; cells keep the list's own font.
    void SetFont(const QFont& font);
    int GetRowHeight() const;
    const QFont& GetCellFont() const { return m_listFont; }

    void SetExtendedStyle(std::uint32_t style);
    std::uint32_t GetExtendedStyle() const { return m_extendedStyle; }

    // Columns: the index the column got, -1 when it cannot be added. An index past the end
    // appends.
    int InsertColumn(int column, const QString& heading, int format, int width);
    bool DeleteColumn(int column);
    int GetColumnCount() const;
    void SetColumnWidth(int column, int width);
    // Widens a column, never narrows it, to the texts of rows [firstRow, endRow) as
    // LVSCW_AUTOSIZE fits them: a screen that adds its rows a part at a time fits each part.
    void WidenColumnToRows(int column, int firstRow, int endRow);
    int GetColumnWidth(int column) const;

    // Rows: InsertItem gives the index of the new row (its first column holds the text), -1
    // when it cannot be added; an index past the end appends.
    int InsertItem(int row, const QString& text);
    bool DeleteItem(int row);
    void DeleteAllItems();
    int GetItemCount() const;
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    // One pointer per row for the screen's own use; the list does not own it.
    bool SetItemData(int row, void* data);
    void* GetItemData(int row) const;

    // State bits LVIS_SELECTED and LVIS_FOCUSED of one row, or of every row for -1.
    bool SetItemState(int row, unsigned state, unsigned mask);
    unsigned GetItemState(int row, unsigned mask) const;
    // The row the last selection started from, -1 when none.
    int GetSelectionMark() const;
    void SetSelectionMark(int row);
    void EnsureVisible(int row);
    // Off while a screen rebuilds its rows, so they are painted once when it is done.
    void SetRedraw(bool redraw);
    // The rows and cell colours of a large list that was cleared are still being freed, a
    // part per turn of the event loop.
    bool FreeingRows() const { return m_freeScheduled; }

  signals:
    // A left click or double click on the rows; row (and column) -1 where no row is.
    void itemClicked(int row, int column);
    void itemDoubleClicked(int row, int column);
    // The selection changed; the first selected row, -1 when none.
    void selectedItemChanged(int row);
    void itemInserted(int row);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    class CellDelegate;
    friend class CellDelegate;

    // The colours of one row number, by column; a row without an entry has none.
    struct RowColors {
        bool entry = false;
        std::vector<std::optional<CellColors>> columns;
    };

    void PaintCell(QPainter& painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const;
    int TextWidth(const QString& text) const;
    // The width that fits the column's texts of rows [firstRow, endRow), grid line included.
    int RowsFit(int column, int firstRow, int endRow) const;
    // The viewport's width, less the vertical scroll bar that rows added since the last layout
    // will bring.
    int AvailableWidth() const;
    void ScheduleFreeing();
    void FreeSomeRows();

    // Declared first, so it goes last: the header and the delegate work on it.
    std::unique_ptr<ListModel> m_model;
    CMyHeaderCtrl m_HeaderCtrl;
    std::unique_ptr<CellDelegate> m_delegate;
    // By row number, so that setting or painting a cell's colours costs the same in a list of
    // ten rows or ten thousand.
    std::vector<RowColors> m_cellColors;
    // Cleared colours not yet freed (the cleared rows wait in the model).
    std::vector<std::vector<RowColors>> m_cellColorsToFree;
    bool m_freeScheduled = false;
    QFont m_listFont;
    QFont m_layoutFont;
    COLORREF m_clrDefaultText = RGB(0, 0, 0);
    COLORREF m_clrDefaultBk = 0xFFFFFF;
    std::uint32_t m_extendedStyle = 0;
    bool m_inDoubleClick = false;
    // The horizontal scroll bar is at its maximum (and not also at its minimum).
    bool m_atRightEnd = false;
};
