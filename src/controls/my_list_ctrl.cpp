#include "controls/my_list_ctrl.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "controls/font.h"

namespace {

// Room beside a cell's text, and the grid's colour, as the desktop's report lists draw them.
constexpr int kTextMargin = 6;
constexpr COLORREF kGridColor = RGB(240, 240, 240);
// Rows (with their cell colours) of a cleared list freed per turn of the event loop.
constexpr size_t kRowsFreedPerTurn = 1000;

// Hands a large clear's elements to `toFree`, to be freed a part per turn of the event loop
// (DropSome). A few rows cost nothing to free; tens of thousands of rows with their twenty texts
// each would hold the window for tens of milliseconds, and as long again when the allocator
// next merges the freed blocks, at the next paint. True when `items` was handed over.
template <typename T>
bool KeepToFree(std::vector<T>& items, std::vector<std::vector<T>>& toFree) {
    if (items.size() <= kRowsFreedPerTurn) return false;
    toFree.push_back(std::move(items));
    items.clear();
    return true;
}

// Frees up to `count` elements from the end of the oldest of `parts`, and that part once it is
// empty. The elements left to free.
template <typename T>
size_t DropSome(std::vector<std::vector<T>>& parts, size_t count) {
    if (parts.empty()) return 0;
    std::vector<T>& part = parts.front();
    const size_t dropped = std::min(count, part.size());
    part.erase(part.end() - static_cast<std::ptrdiff_t>(dropped), part.end());
    if (part.empty()) parts.erase(parts.begin());
    size_t left = 0;
    for (const auto& rest : parts) left += rest.size();
    return left;
}

Qt::Alignment AlignmentOf(int format) {
    switch (format & 0x3) {
        case LVCFMT_RIGHT:
            return Qt::AlignRight;
        case LVCFMT_CENTER:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

// The lists' scroll bars as the desktop draws them: a light track, a grey thumb that darkens
// under the mouse and while it is dragged, dark arrows at both ends. Qt's own style draws the
// thumb lighter than the track, so beside the white rows the track read as the thumb: at the
// left when the view was scrolled fully right. Where the parts lie is the application style's.
class ListScrollBarStyle : public QProxyStyle {
  public:
    static constexpr COLORREF kTrack = RGB(240, 240, 240);
    static constexpr COLORREF kThumb = RGB(205, 205, 205);
    static constexpr COLORREF kThumbHover = RGB(166, 166, 166);
    static constexpr COLORREF kThumbPressed = RGB(96, 96, 96);
    static constexpr COLORREF kArrow = RGB(96, 96, 96);
    static constexpr COLORREF kArrowDisabled = RGB(191, 191, 191);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        painter->save();
        painter->fillRect(bar->rect, FromColorRef(kTrack));
        const bool enabled = (bar->state & State_Enabled) && bar->maximum > bar->minimum;
        if (enabled) {
            const bool active = bar->activeSubControls & SC_ScrollBarSlider;
            const COLORREF thumb = active && (bar->state & State_Sunken)      ? kThumbPressed
                                   : active && (bar->state & State_MouseOver) ? kThumbHover
                                                                              : kThumb;
            // A pixel of track along both sides of the thumb, as the desktop leaves it.
            const bool horizontal = bar->orientation == Qt::Horizontal;
            const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
            painter->fillRect(
                horizontal ? slider.adjusted(0, 1, 0, -1) : slider.adjusted(1, 0, -1, 0),
                FromColorRef(thumb));
        }
        DrawArrow(*painter, subControlRect(CC_ScrollBar, bar, SC_ScrollBarSubLine, widget),
                  bar->orientation, false, enabled ? kArrow : kArrowDisabled);
        DrawArrow(*painter, subControlRect(CC_ScrollBar, bar, SC_ScrollBarAddLine, widget),
                  bar->orientation, true, enabled ? kArrow : kArrowDisabled);
        painter->restore();
    }

  private:
    // A small solid triangle in the middle of the button, pointing left or up (forward false)
    // or right or down.
    static void DrawArrow(QPainter& painter, const QRect& button, Qt::Orientation orientation,
                          bool forward, COLORREF color) {
        if (button.isEmpty()) return;
        const int half = std::max(2, std::min(button.width(), button.height()) / 3);
        const QPointF c = QRectF(button).center();
        const double tip = forward ? half / 2.0 : -half / 2.0;
        QPolygonF triangle;
        if (orientation == Qt::Horizontal)
            triangle << QPointF(c.x() + tip, c.y()) << QPointF(c.x() - tip, c.y() - half)
                     << QPointF(c.x() - tip, c.y() + half);
        else
            triangle << QPointF(c.x(), c.y() + tip) << QPointF(c.x() - half, c.y() - tip)
                     << QPointF(c.x() + half, c.y() - tip);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(FromColorRef(color));
        painter.drawPolygon(triangle);
    }
};

}  // namespace

// The texts of one row end to end in one string, with where each ends: one block of text for a
// row of a dozen cells in place of a block and a string for each (a list of a thousand open
// orders stays in memory all day).
class RowTexts {
  public:
    int Count() const { return static_cast<int>(m_ends.size()); }
    QString At(int column) const { return m_text.sliced(Begin(column), Length(column)); }
    void Set(int column, QStringView text) { Replace(column, 1, text, 0); }
    // A cell of the text at the column, the cells from it on one further right.
    void Insert(int column, QStringView text) { Replace(column, 0, text, 1); }
    void Erase(int column) { Replace(column, 1, {}, -1); }
    void Resize(int count) {
        m_ends.resize(static_cast<size_t>(count), static_cast<int>(m_text.size()));
    }

  private:
    qsizetype Begin(int column) const { return column == 0 ? 0 : m_ends[column - 1]; }
    qsizetype Length(int column) const { return m_ends[column] - Begin(column); }
    // The `cells` cells from the column on (0 or 1) give way to one of the text, and the cells
    // after them move by `added` (1, 0 or -1) places.
    void Replace(int column, int cells, QStringView text, int added) {
        const qsizetype begin = Begin(column);
        const qsizetype end = cells ? m_ends[column] : begin;
        QString joined;
        joined.reserve(m_text.size() - (end - begin) + text.size());
        joined.append(QStringView(m_text).first(begin)).append(text).append(
            QStringView(m_text).sliced(end));
        m_text = std::move(joined);
        const qsizetype moved = text.size() - (end - begin);
        if (added > 0)
            m_ends.insert(m_ends.begin() + column, static_cast<int>(begin));
        else if (added < 0)
            m_ends.erase(m_ends.begin() + column);
        if (added >= 0) m_ends[column] = static_cast<int>(begin + text.size());
        for (size_t at = static_cast<size_t>(column) + (added >= 0 ? 1 : 0); at < m_ends.size();
             ++at)
            m_ends[at] += static_cast<int>(moved);
    }

    QString m_text;
    std::vector<int> m_ends;  // where each cell ends in m_text
};

// Rows of texts with one pointer each, under columns with a caption and a format.
class ListModel : public QAbstractTableModel {
  public:
    struct Column {
        QString heading;
        int format;
    };
    struct Row {
        RowTexts texts;
        void* data = nullptr;
    };

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return m_rows[index.row()].texts.At(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole) return m_columns[section].heading;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const Column& ColumnAt(int column) const { return m_columns[column]; }
    Row& RowAt(int row) { return m_rows[row]; }
    const Row& RowAt(int row) const { return m_rows[row]; }

    void InsertColumn(int column, Column value) {
        beginInsertColumns({}, column, column);
        m_columns.insert(m_columns.begin() + column, std::move(value));
        for (Row& row : m_rows) row.texts.Insert(column, {});
        endInsertColumns();
    }
    void RemoveColumn(int column) {
        beginRemoveColumns({}, column, column);
        m_columns.erase(m_columns.begin() + column);
        for (Row& row : m_rows) row.texts.Erase(column);
        endRemoveColumns();
    }
    void InsertRow(int row, const QString& text) {
        beginInsertRows({}, row, row);
        Row value;
        value.texts.Resize(static_cast<int>(m_columns.size()));
        if (value.texts.Count() > 0) value.texts.Set(0, text);
        m_rows.insert(m_rows.begin() + row, std::move(value));
        endInsertRows();
    }
    void RemoveRow(int row) {
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
    // Every row gone from the list. True when the texts of many rows wait to be freed by
    // FreeSomeRows.
    bool RemoveAllRows() {
        beginResetModel();
        const bool kept = KeepToFree(m_rows, m_rowsToFree);
        m_rows.clear();
        endResetModel();
        return kept;
    }
    // The rows left to free after up to `count` more were freed.
    size_t FreeSomeRows(size_t count) { return DropSome(m_rowsToFree, count); }
    void SetText(int row, int column, const QString& text) {
        m_rows[row].texts.Set(column, text);
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }

  private:
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::vector<std::vector<Row>> m_rowsToFree;
};

class CMyListCtrl::CellDelegate : public QStyledItemDelegate {
  public:
    explicit CellDelegate(const CMyListCtrl& list) : m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_list.PaintCell(*painter, option, index);
    }

  private:
    const CMyListCtrl& m_list;
};

CMyListCtrl::CMyListCtrl(QWidget* parent)
    : QTableView(parent),
      m_model(std::make_unique<ListModel>()),
      m_HeaderCtrl(this),
      m_delegate(std::make_unique<CellDelegate>(*this)),
      m_listFont(MakeFont("맑은 고딕", 17, 400)),
      m_layoutFont(m_listFont) {
    setModel(m_model.get());
    setHorizontalHeader(&m_HeaderCtrl);
    setItemDelegate(m_delegate.get());
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    SetFont(m_layoutFont);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectedItemChanged(GetSelectedIndex()); });

    // Owned by the list, and so gone only after the scroll bars, which Qt made before it.
    auto* barStyle = new ListScrollBarStyle();
    barStyle->setParent(this);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) bar->setStyle(barStyle);
    // A view scrolled fully right stays so when its rows bring the vertical scroll bar, when a
    // refill does, or when the list narrows: the bar's range grows and its value would stay,
    // leaving the last pixels of the rightmost column under the new room.
    QScrollBar& across = *horizontalScrollBar();
    connect(&across, &QScrollBar::valueChanged, this, [this, &across](int value) {
        m_atRightEnd = value > across.minimum() && value == across.maximum();
    });
    connect(&across, &QScrollBar::rangeChanged, this, [this, &across](int, int maximum) {
        if (m_atRightEnd) across.setValue(maximum);
    });
}

CMyListCtrl::~CMyListCtrl() = default;

void CMyListCtrl::SetCellColor(int row, int column, COLORREF text, COLORREF bk) {
    if (row < 0 || column < 0) return;
    if (static_cast<size_t>(row) >= m_cellColors.size()) m_cellColors.resize(row + 1);
    RowColors& colors = m_cellColors[row];
    colors.entry = true;
    if (static_cast<size_t>(column) >= colors.columns.size()) colors.columns.resize(column + 1);
    colors.columns[column] = CellColors{text, bk};
}

void CMyListCtrl::ClearRowColors(int row, int shift) {
    if (row == -1) {
        if (KeepToFree(m_cellColors, m_cellColorsToFree)) ScheduleFreeing();
        m_cellColors.clear();
        return;
    }
    if (row < 0 || static_cast<size_t>(row) >= m_cellColors.size() || !m_cellColors[row].entry)
        return;
    if (shift == 1)
        m_cellColors.erase(m_cellColors.begin() + row);
    else
        m_cellColors[row] = RowColors();
}

CMyListCtrl::CellColors CMyListCtrl::GetCellColors(int row, int column) const {
    if (row >= 0 && column >= 0 && static_cast<size_t>(row) < m_cellColors.size()) {
        const RowColors& colors = m_cellColors[row];
        if (static_cast<size_t>(column) < colors.columns.size() && colors.columns[column])
            return *colors.columns[column];
    }
    return {m_clrDefaultText, m_clrDefaultBk};
}

int CMyListCtrl::GetSelectedIndex() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    return std::min_element(
               rows.begin(), rows.end(),
               [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); })
        ->row();
}

QString CMyListCtrl::GetSelectedText() const {
    const int row = GetSelectedIndex();
    return row < 0 ? QString() : GetItemText(row, 1);
}

void CMyListCtrl::SetFont(const QFont& font) {
    m_layoutFont = font;
    verticalHeader()->setDefaultSectionSize(FontLineHeight(font));
    m_HeaderCtrl.SetLayoutFont(font);
    updateGeometries();
    viewport()->update();
}

int CMyListCtrl::GetRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void CMyListCtrl::SetExtendedStyle(std::uint32_t style) {
    m_extendedStyle = style;
    viewport()->update();
}

int CMyListCtrl::InsertColumn(int column, const QString& heading, int format, int width) {
    if (column < 0) return -1;
    column = std::min(column, GetColumnCount());
    m_model->InsertColumn(column, {heading, format});
    m_HeaderCtrl.resizeSection(column, std::max(0, width));
    return column;
}

bool CMyListCtrl::DeleteColumn(int column) {
    if (column < 0 || column >= GetColumnCount()) return false;
    m_model->RemoveColumn(column);
    return true;
}

int CMyListCtrl::GetColumnCount() const {
    return m_model->columnCount();
}

int CMyListCtrl::TextWidth(const QString& text) const {
    // Whole pixels up: a cell one fraction too narrow cuts its text short with "...".
    const QFontMetricsF metrics(m_listFont);
    qreal widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return static_cast<int>(std::ceil(widest));
}

void CMyListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount()) return;
    if (width >= 0) {
        m_HeaderCtrl.resizeSection(column, width);
        return;
    }
    int fit = RowsFit(column, 0, GetItemCount());
    const int grid = m_extendedStyle & LVS_EX_GRIDLINES ? 1 : 0;
    if (width == LVSCW_AUTOSIZE_USEHEADER) {
        const QFontMetrics metrics(m_HeaderCtrl.GetCaptionFont());
        for (const QString& line : m_model->ColumnAt(column).heading.split(u'\n'))
            fit = std::max(fit, metrics.horizontalAdvance(line) + 2 * kTextMargin + grid);
        if (column == GetColumnCount() - 1) {
            int others = 0;
            for (int i = 0; i < column; ++i) others += m_HeaderCtrl.sectionSize(i);
            fit = std::max(fit, AvailableWidth() - others);
        }
    }
    m_HeaderCtrl.resizeSection(column, fit);
}

void CMyListCtrl::WidenColumnToRows(int column, int firstRow, int endRow) {
    if (column < 0 || column >= GetColumnCount()) return;
    const int fit = RowsFit(column, std::max(firstRow, 0), std::min(endRow, GetItemCount()));
    if (fit > m_HeaderCtrl.sectionSize(column)) m_HeaderCtrl.resizeSection(column, fit);
}

int CMyListCtrl::RowsFit(int column, int firstRow, int endRow) const {
    // A grid line takes the last pixel of every cell.
    const int grid = m_extendedStyle & LVS_EX_GRIDLINES ? 1 : 0;
    int fit = 0;
    for (int row = firstRow; row < endRow; ++row)
        fit = std::max(fit, TextWidth(m_model->RowAt(row).texts.At(column)) + 2 * kTextMargin + grid);
    return fit;
}

int CMyListCtrl::AvailableWidth() const {
    int width = viewport()->width();
    // Rows taller than the view bring the vertical scroll bar only when Qt next lays the view
    // out; a column that took its room now would bring a horizontal one too.
    if (!verticalScrollBar()->isVisible() && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
        GetItemCount() * verticalHeader()->defaultSectionSize() > viewport()->height())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return width;
}

int CMyListCtrl::GetColumnWidth(int column) const {
    if (column < 0 || column >= GetColumnCount()) return 0;
    return m_HeaderCtrl.sectionSize(column);
}

int CMyListCtrl::InsertItem(int row, const QString& text) {
    if (row < 0) return -1;
    row = std::min(row, GetItemCount());
    m_model->InsertRow(row, text);
    emit itemInserted(row);
    return row;
}

bool CMyListCtrl::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount()) return false;
    m_model->RemoveRow(row);
    return true;
}

void CMyListCtrl::DeleteAllItems() {
    if (m_model->RemoveAllRows()) ScheduleFreeing();
}

void CMyListCtrl::ScheduleFreeing() {
    if (m_freeScheduled) return;
    m_freeScheduled = true;
    QTimer::singleShot(0, this, [this] { FreeSomeRows(); });
}

void CMyListCtrl::FreeSomeRows() {
    m_freeScheduled = false;
    const size_t rowsLeft = m_model->FreeSomeRows(kRowsFreedPerTurn);
    const size_t colorsLeft = DropSome(m_cellColorsToFree, kRowsFreedPerTurn);
    if (rowsLeft > 0 || colorsLeft > 0) ScheduleFreeing();
}

int CMyListCtrl::GetItemCount() const {
    return m_model->rowCount();
}

bool CMyListCtrl::SetItemText(int row, int column, const QString& text) {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return false;
    m_model->SetText(row, column, text);
    return true;
}

QString CMyListCtrl::GetItemText(int row, int column) const {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return {};
    return m_model->RowAt(row).texts.At(column);
}

bool CMyListCtrl::SetItemData(int row, void* data) {
    if (row < 0 || row >= GetItemCount()) return false;
    m_model->RowAt(row).data = data;
    return true;
}

void* CMyListCtrl::GetItemData(int row) const {
    if (row < 0 || row >= GetItemCount()) return nullptr;
    return m_model->RowAt(row).data;
}

bool CMyListCtrl::SetItemState(int row, unsigned state, unsigned mask) {
    if (row < -1 || row >= GetItemCount()) return false;
    QItemSelectionModel& selection = *selectionModel();
    if (mask & LVIS_SELECTED) {
        if (row == -1) {
            if ((state & LVIS_SELECTED) && GetItemCount() > 0)
                selection.select(
                    QItemSelection(m_model->index(0, 0), m_model->index(GetItemCount() - 1, 0)),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
            else
                selection.clearSelection();
        } else {
            const auto select = selectionMode() == QAbstractItemView::SingleSelection
                                    ? QItemSelectionModel::ClearAndSelect
                                    : QItemSelectionModel::Select;
            selection.select(m_model->index(row, 0),
                             ((state & LVIS_SELECTED) ? select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
        }
    }
    if (mask & LVIS_FOCUSED) {
        const int current = selection.currentIndex().row();
        if (state & LVIS_FOCUSED) {
            if (row >= 0)
                selection.setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
        } else if (row == -1 || row == current) {
            selection.setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        }
    }
    return true;
}

unsigned CMyListCtrl::GetItemState(int row, unsigned mask) const {
    if (row < 0 || row >= GetItemCount()) return 0;
    unsigned state = 0;
    if (selectionModel()->isRowSelected(row, {})) state |= LVIS_SELECTED;
    if (selectionModel()->currentIndex().row() == row) state |= LVIS_FOCUSED;
    return state & mask;
}

int CMyListCtrl::GetSelectionMark() const {
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CMyListCtrl::SetSelectionMark(int row) {
    if (row < 0 || row >= GetItemCount())
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    else
        selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

void CMyListCtrl::EnsureVisible(int row) {
    if (row >= 0 && row < GetItemCount()) scrollTo(m_model->index(row, 0));
}

void CMyListCtrl::SetRedraw(bool redraw) {
    setUpdatesEnabled(redraw);
}

void CMyListCtrl::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || m_inDoubleClick) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    emit itemClicked(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

void CMyListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The view answers a double click off the rows as a press; that press is not a new click.
    m_inDoubleClick = true;
    QTableView::mouseDoubleClickEvent(event);
    m_inDoubleClick = false;
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    emit itemDoubleClicked(index.isValid() ? index.row() : -1,
                           index.isValid() ? index.column() : -1);
}

void CMyListCtrl::PaintCell(QPainter& painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QRect cell = option.rect;
    const bool grid = m_extendedStyle & LVS_EX_GRIDLINES;
    if (grid) cell.adjust(0, 0, -1, -1);

    const bool selected = (option.state & QStyle::State_Selected) &&
                          ((m_extendedStyle & LVS_EX_FULLROWSELECT) || index.column() == 0);
    QColor text;
    QColor background;
    if (selected) {
        const auto group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        background = option.palette.color(group, QPalette::Highlight);
        text = option.palette.color(group, QPalette::HighlightedText);
    } else {
        const CellColors colors = GetCellColors(index.row(), index.column());
        background = FromColorRef(colors.bk);
        text = FromColorRef(colors.text);
    }

    painter.save();
    painter.fillRect(cell, background);
    if (grid) {
        painter.setPen(FromColorRef(kGridColor));
        painter.drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter.drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }

    // Lines of a cell are centred as a block; a line too long for the column ends in "...".
    const QStringList lines = m_model->RowAt(index.row()).texts.At(index.column()).split(u'\n');
    const QFontMetrics metrics(m_listFont);
    const QRect textRect = cell.adjusted(kTextMargin, 0, -kTextMargin, 0);
    const int lineHeight = metrics.height();
    int y = cell.top() + (cell.height() - static_cast<int>(lines.size()) * lineHeight) / 2;
    const Qt::Alignment alignment = AlignmentOf(m_model->ColumnAt(index.column()).format);
    painter.setClipRect(cell);
    painter.setFont(m_listFont);
    painter.setPen(text);
    for (const QString& line : lines) {
        painter.drawText(QRect(textRect.left(), y, textRect.width(), lineHeight),
                         alignment | Qt::AlignTop,
                         metrics.elidedText(line, Qt::ElideRight, textRect.width()));
        y += lineHeight;
    }
    painter.restore();
}
