#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <vector>

#include "controls/font.h"
#include "controls/my_list_ctrl.h"
#include "pixels.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(186, 255, 113);
constexpr COLORREF kRed = RGB(255, 100, 100);
constexpr COLORREF kGreyText = RGB(45, 45, 45);

// Four rows "r0".."r3" of four columns, each cell "r<row>c<column>" after the first.
class ListCtrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_list.resize(460, 260);
        for (int column = 0; column < 4; ++column)
            m_list.InsertColumn(column, QString("C%1").arg(column), LVCFMT_LEFT, 100);
        for (int row = 0; row < 4; ++row) {
            m_list.InsertItem(row, QString("r%1").arg(row));
            for (int column = 1; column < 4; ++column)
                m_list.SetItemText(row, column, QString("r%1c%2").arg(row).arg(column));
        }
        m_list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }

    QRect CellRect(int row, int column) {
        return m_list.visualRect(m_list.model()->index(row, column));
    }
    // The cell's background (a corner, where no text reaches) and its text colour, as painted.
    QColor PaintedBackground(int row, int column) {
        const QRect cell = CellRect(row, column);
        return m_list.viewport()->grab().toImage().pixelColor(cell.left() + 1, cell.top() + 1);
    }
    QColor PaintedText(int row, int column) {
        const QImage image = m_list.viewport()->grab().toImage();
        const QRect cell = CellRect(row, column);
        return InkOf(image, cell, image.pixelColor(cell.left() + 1, cell.top() + 1));
    }
    QPoint CellCentre(int row, int column) { return CellRect(row, column).center(); }
    // The second press of a double click and its release (QTest's double click alone leaves
    // the button down for every later test).
    void DoubleClick(QPoint position) {
        QTest::mouseDClick(m_list.viewport(), Qt::LeftButton, {}, position);
        QTest::mouseRelease(m_list.viewport(), Qt::LeftButton, {}, position);
    }

    CMyListCtrl m_list;
};

TEST_F(ListCtrlTest, CellsWithoutColoursAreBlackOnWhite) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << "cell " << row << "," << column);
            EXPECT_EQ(PaintedBackground(row, column), FromColorRef(kWhite));
            EXPECT_TRUE(NearColor(PaintedText(row, column), kBlack));
        }
}

TEST_F(ListCtrlTest, SetCellColorRecoloursThatCellAloneAndAgainReplaces) {
    m_list.SetCellColor(2, 3, kWhite, kRed);
    EXPECT_EQ(PaintedBackground(2, 3), FromColorRef(kRed));
    EXPECT_TRUE(NearColor(PaintedText(2, 3), kWhite));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (row != 2 || column != 3) {
                EXPECT_EQ(PaintedBackground(row, column), FromColorRef(kWhite))
                    << "cell " << row << "," << column;
            }

    m_list.SetCellColor(2, 3, kGreyText, kYellow);
    EXPECT_EQ(PaintedBackground(2, 3), FromColorRef(kYellow));
    EXPECT_TRUE(NearColor(PaintedText(2, 3), kGreyText));
}

TEST_F(ListCtrlTest, DefaultColoursApplyToCellsWithoutTheirOwn) {
    m_list.SetCellColor(0, 0, kBlack, kYellow);
    m_list.SetDefaultTextColor(kWhite);
    m_list.SetDefaultBkColor(kBlack);
    EXPECT_EQ(PaintedBackground(1, 1), FromColorRef(kBlack));
    EXPECT_TRUE(NearColor(PaintedText(1, 1), kWhite));
    EXPECT_EQ(PaintedBackground(0, 0), FromColorRef(kYellow));
}

struct ClearCase {
    const char* name;
    int row;
    int shift;
    std::vector<int> rowsColoured;  // rows coloured before, each with its own background
    std::vector<int> shownFrom;     // per row 0..3 afterwards: whose colours it shows, -1 none
};

class ClearRowColorsTest : public ListCtrlTest, public ::testing::WithParamInterface<ClearCase> {};

// Row r is coloured with background RGB(10 * (r + 1), 0, 0) in columns 0 and 2.
TEST_P(ClearRowColorsTest, MovesOrKeepsTheColoursOfTheRowsAfter) {
    const ClearCase& c = GetParam();
    for (int row : c.rowsColoured)
        for (int column : {0, 2})
            m_list.SetCellColor(row, column, kBlack, RGB(10 * (row + 1), 0, 0));
    m_list.ClearRowColors(c.row, c.shift);
    for (int row = 0; row < 4; ++row)
        for (int column : {0, 2}) {
            const COLORREF expected =
                c.shownFrom[row] < 0 ? kWhite : RGB(10 * (c.shownFrom[row] + 1), 0, 0);
            EXPECT_EQ(m_list.GetCellColors(row, column).bk, expected) << "row " << row;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearRowColorsTest,
    ::testing::Values(ClearCase{"ShiftMovesNextRowsUp", 1, 1, {0, 1, 2, 3}, {0, 2, 3, -1}},
                      ClearCase{"NoShiftKeepsNextRows", 1, 0, {0, 1, 2, 3}, {0, -1, 2, 3}},
                      ClearCase{"RowWithoutColoursChangesNothing", 1, 1, {0, 2, 3}, {0, -1, 2, 3}},
                      ClearCase{"LastRow", 3, 1, {0, 1, 2, 3}, {0, 1, 2, -1}},
                      ClearCase{"MinusOneClearsEveryRow", -1, 1, {0, 1, 2, 3}, {-1, -1, -1, -1}},
                      ClearCase{"MinusOneWithoutShift", -1, 0, {1, 3}, {-1, -1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListCtrlTest, ColoursFollowTheRowsWhenDeletedRowIsClearedWithShift) {
    for (int row = 0; row < 4; ++row)
        m_list.SetCellColor(row, 1, kBlack, RGB(10 * (row + 1), 0, 0));
    // The colours stay with the row numbers until the screen moves them.
    ASSERT_TRUE(m_list.DeleteItem(1));
    EXPECT_EQ(m_list.GetItemText(1, 0), "r2");
    EXPECT_EQ(m_list.GetCellColors(1, 1).bk, RGB(20, 0, 0));

    m_list.ClearRowColors(1, 1);
    EXPECT_EQ(PaintedBackground(1, 1), FromColorRef(RGB(30, 0, 0)));
    EXPECT_EQ(PaintedBackground(2, 1), FromColorRef(RGB(40, 0, 0)));
    EXPECT_EQ(PaintedBackground(0, 1), FromColorRef(RGB(10, 0, 0)));
}

TEST(ListCtrlSelection, EmptyListHasNoSelection) {
    CMyListCtrl list;
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(list.GetSelectedText(), "");
    EXPECT_EQ(list.GetSelectionMark(), -1);
    list.InsertColumn(0, "A", LVCFMT_LEFT, 50);
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(list.GetSelectedText(), "");
}

// A row keeps its cells' texts end to end in one string: every change of one cell, or of the
// columns, leaves each other cell's text as it was.
TEST(ListCtrlRowTexts, EachCellKeepsItsTextThroughEveryChangeOfItsRow) {
    CMyListCtrl list;
    std::vector<QString> expected;
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(list.GetColumnCount(), static_cast<int>(expected.size()));
        for (int column = 0; column < list.GetColumnCount(); ++column)
            EXPECT_EQ(list.GetItemText(0, column), expected[static_cast<size_t>(column)])
                << "column " << column;
    };
    for (int column = 0; column < 4; ++column) list.InsertColumn(column, "C", LVCFMT_LEFT, 50);
    list.InsertItem(0, "first");
    expected = {"first", "", "", ""};
    check("a new row");

    const struct {
        int column;
        const char* text;
    } sets[] = {
        {3, "서울특별시 강남구 테헤란로 152 (역삼동, 강남역 센트럴 푸르지오 시티)"},
        {1, "12:30\n(15분)"},
        {2, ""},
        {1, "a"},         // shorter
        {0, ""},          // the first cell emptied
        {2, "배달 완료"},  // an empty cell filled between others
        {3, "x"},
    };
    for (const auto& set : sets) {
        const QString text = QString::fromUtf8(set.text);
        ASSERT_TRUE(list.SetItemText(0, set.column, text));
        expected[static_cast<size_t>(set.column)] = text;
        check(set.text);
    }
    list.InsertColumn(0, "N", LVCFMT_LEFT, 50);
    expected.insert(expected.begin(), QString());
    check("a column before the others");
    list.InsertColumn(5, "N", LVCFMT_LEFT, 50);
    expected.push_back(QString());
    check("a column after the others");
    list.SetItemText(0, 5, "끝");
    expected[5] = "끝";
    check("the last cell");
    list.DeleteColumn(3);
    expected.erase(expected.begin() + 3);
    check("a column between others deleted");
    list.DeleteColumn(0);
    expected.erase(expected.begin());
    check("the first column deleted");
}

TEST_F(ListCtrlTest, SelectedTextIsTheSecondColumnOfTheFirstSelectedRow) {
    EXPECT_EQ(m_list.GetSelectedIndex(), -1);
    EXPECT_EQ(m_list.GetSelectedText(), "");

    m_list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(m_list.GetSelectedIndex(), 2);
    EXPECT_EQ(m_list.GetSelectedText(), "r2c1");
    EXPECT_EQ(m_list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);

    // Single selection: selecting another row leaves one selected.
    m_list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_list.GetItemState(2, LVIS_SELECTED), 0u);
    EXPECT_EQ(m_list.GetSelectedIndex(), 3);

    m_list.setSelectionMode(QAbstractItemView::MultiSelection);
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_list.GetSelectedIndex(), 1);
    EXPECT_EQ(m_list.GetSelectedText(), "r1c1");

    m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(m_list.GetSelectedIndex(), -1);
    EXPECT_EQ(m_list.GetSelectedText(), "");
    EXPECT_EQ(m_list.GetItemState(2, LVIS_FOCUSED), 0u);
}

TEST_F(ListCtrlTest, ClicksSelectAndReportTheRowOrNone) {
    QSignalSpy clicked(&m_list, &CMyListCtrl::itemClicked);
    QSignalSpy doubleClicked(&m_list, &CMyListCtrl::itemDoubleClicked);
    QSignalSpy selection(&m_list, &CMyListCtrl::selectedItemChanged);

    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
    EXPECT_EQ(m_list.GetSelectedIndex(), 1);
    EXPECT_EQ(m_list.GetSelectedText(), "r1c1");
    EXPECT_EQ(m_list.GetSelectionMark(), 1);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0), (QVariantList{1, 2}));
    ASSERT_FALSE(selection.isEmpty());
    EXPECT_EQ(selection.last().at(0).toInt(), 1);

    DoubleClick(CellCentre(3, 0));
    ASSERT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(doubleClicked.at(0), (QVariantList{3, 0}));

    // Below the last row: no item, and the selection goes. (A double click is a click
    // followed by the double click proper.)
    const QPoint below(10, CellRect(3, 0).bottom() + 20);
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(clicked.last(), (QVariantList{-1, -1}));
    EXPECT_EQ(m_list.GetSelectedIndex(), -1);
    EXPECT_EQ(selection.last().at(0).toInt(), -1);
    const int clicks = clicked.count();
    DoubleClick(below);
    ASSERT_EQ(doubleClicked.count(), 2);
    EXPECT_EQ(doubleClicked.at(1), (QVariantList{-1, -1}));
    EXPECT_EQ(clicked.count(), clicks);
}

TEST_F(ListCtrlTest, RowsAndHeaderAreOneLineOfTheListFontHigh) {
    const QFont cellFont = m_list.GetCellFont();
    EXPECT_EQ(FontLineHeight(cellFont), 17);
    EXPECT_EQ(m_list.GetRowHeight(), 17);

    for (int height : {30, 36, 50}) {
        SCOPED_TRACE(height);
        const QFont font = MakeFont("맑은 고딕", height, 400);
        m_list.SetFont(font);
        EXPECT_NEAR(m_list.GetRowHeight(), height, 1);
        EXPECT_EQ(m_list.GetRowHeight(), FontLineHeight(font));
        EXPECT_EQ(CellRect(2, 1).height(), m_list.GetRowHeight());
        EXPECT_EQ(m_list.horizontalHeader()->height(), m_list.GetRowHeight());
        // The cells keep their own font.
        EXPECT_EQ(m_list.GetCellFont(), cellFont);
    }
}

TEST_F(ListCtrlTest, RowsHoldTextsAndDataByIndex) {
    int records[3] = {};
    EXPECT_EQ(m_list.GetItemCount(), 4);
    EXPECT_EQ(m_list.InsertItem(99, "end"), 4);
    EXPECT_EQ(m_list.InsertItem(-1, "none"), -1);
    EXPECT_EQ(m_list.GetItemText(4, 0), "end");
    EXPECT_EQ(m_list.GetItemText(4, 1), "");

    ASSERT_TRUE(m_list.SetItemData(1, &records[0]));
    ASSERT_TRUE(m_list.SetItemData(2, &records[1]));
    EXPECT_EQ(m_list.InsertItem(0, "top"), 0);
    EXPECT_EQ(m_list.GetItemData(2), &records[0]);
    EXPECT_EQ(m_list.GetItemData(3), &records[1]);
    EXPECT_EQ(m_list.GetItemData(0), nullptr);
    EXPECT_EQ(m_list.GetItemData(42), nullptr);

    EXPECT_FALSE(m_list.SetItemText(9, 0, "x"));
    EXPECT_FALSE(m_list.SetItemText(0, 4, "x"));
    EXPECT_EQ(m_list.GetItemText(0, 7), "");
    EXPECT_FALSE(m_list.DeleteItem(6));

    // A column inserted between others moves their texts right.
    EXPECT_EQ(m_list.InsertColumn(1, "New", LVCFMT_CENTER, 40), 1);
    EXPECT_EQ(m_list.GetColumnCount(), 5);
    EXPECT_EQ(m_list.GetItemText(1, 1), "");
    EXPECT_EQ(m_list.GetItemText(1, 2), "r0c1");
    EXPECT_EQ(m_list.GetColumnWidth(1), 40);
    EXPECT_EQ(m_list.model()->headerData(1, Qt::Horizontal).toString(), "New");

    m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.DeleteAllItems();
    EXPECT_EQ(m_list.GetItemCount(), 0);
    EXPECT_EQ(m_list.GetSelectedIndex(), -1);
    EXPECT_EQ(m_list.GetSelectionMark(), -1);
}

TEST_F(ListCtrlTest, AutoSizeFitsTextsAndWithHeaderTheCaptionToo) {
    m_list.SetItemText(1, 1, QString::fromUtf8("서울특별시 강남구 테헤란로 123"));
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    const int textWidth =
        QFontMetrics(m_list.GetCellFont())
            .horizontalAdvance(QString::fromUtf8("서울특별시 강남구 테헤란로 123"));
    EXPECT_GT(m_list.GetColumnWidth(1), textWidth);
    EXPECT_LT(m_list.GetColumnWidth(1), textWidth + 20);

    // Column 0's texts are narrower than its caption.
    m_list.InsertColumn(0, QString::fromUtf8("아주 긴 제목의 열"), LVCFMT_LEFT, 10);
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE);
    const int byTexts = m_list.GetColumnWidth(0);
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GT(m_list.GetColumnWidth(0), byTexts);

    // The last column also takes what is left at the right.
    m_list.SetColumnWidth(4, LVSCW_AUTOSIZE_USEHEADER);
    int sum = 0;
    for (int column = 0; column < 5; ++column) sum += m_list.GetColumnWidth(column);
    EXPECT_GE(sum, m_list.viewport()->width());
}

// Rows added beyond the view's height bring the vertical scroll bar only when Qt next lays the
// view out: a last column sized to the rest of the width before that leaves the bar its room,
// so no horizontal scroll bar comes for the column's last pixels.
TEST_F(ListCtrlTest, LastColumnLeavesRoomForTheComingScrollBar) {
    QApplication::processEvents();
    ASSERT_FALSE(m_list.verticalScrollBar()->isVisible());
    for (int row = 4; row < 30; ++row) m_list.InsertItem(row, QString("r%1").arg(row));
    for (int column = 0; column < 4; ++column)
        m_list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    QApplication::processEvents();
    EXPECT_TRUE(m_list.verticalScrollBar()->isVisible());
    EXPECT_FALSE(m_list.horizontalScrollBar()->isVisible());
    int sum = 0;
    for (int column = 0; column < 4; ++column) sum += m_list.GetColumnWidth(column);
    EXPECT_EQ(sum, m_list.viewport()->width());
}

TEST_F(ListCtrlTest, AutoSizeLeavesRoomForTheGridLine) {
    m_list.SetItemText(1, 1, QString::fromUtf8("배달의민족"));
    m_list.SetExtendedStyle(0);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    const int plain = m_list.GetColumnWidth(1);
    // With grid lines the cell's last pixel is the line: the text needs one more to stay whole.
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    EXPECT_EQ(m_list.GetColumnWidth(1), plain + 1);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_EQ(m_list.GetColumnWidth(1), plain + 1);
    // What the cell has for its text (the width less a margin of 6 on each side and the grid
    // line) holds the whole text, fractions of a pixel included.
    const QFontMetrics metrics(m_list.GetCellFont());
    for (const char* text : {"배달의민족", "050-7777-1003", "아메리카노2(샷 추가2)"}) {
        m_list.SetItemText(1, 1, QString::fromUtf8(text));
        m_list.SetColumnWidth(1, LVSCW_AUTOSIZE);
        EXPECT_EQ(metrics
                      .elidedText(QString::fromUtf8(text), Qt::ElideRight,
                                  m_list.GetColumnWidth(1) - 2 * 6 - 1)
                      .toStdString(),
                  text);
    }
}

TEST_F(ListCtrlTest, SelectedRowIsHighlightedOverItsCellColours) {
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.SetCellColor(1, 2, kBlack, kYellow);
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_list.setFocus();
    const QColor highlight = m_list.palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(PaintedBackground(1, 2), highlight);
    EXPECT_EQ(PaintedBackground(1, 3), highlight);
    m_list.SetItemState(1, 0, LVIS_SELECTED);
    EXPECT_EQ(PaintedBackground(1, 2), FromColorRef(kYellow));
}

// ---- Scrolling across ----

// Ways a view comes to show its rightmost column, and what happens to the list afterwards. A
// refill of as many rows changes nothing; one whose rows bring the vertical scroll bar, or a
// list made wider and narrow again, gives the bar more range: the view stays at its right end
// and the header with it.
TEST_F(ListCtrlTest, ScrolledFullyRightStaysThereWithTheHeader) {
    enum class Scroll { Bar, Keys, ScrollTo };
    enum class Then { Nothing, Refill, RefillWithMoreRows, WidenAndNarrow };
    const struct {
        Scroll scroll;
        Then then;
    } cases[] = {{Scroll::Bar, Then::Nothing},
                 {Scroll::Keys, Then::Nothing},
                 {Scroll::ScrollTo, Then::Nothing},
                 {Scroll::Bar, Then::Refill},
                 {Scroll::Keys, Then::Refill},
                 {Scroll::Bar, Then::RefillWithMoreRows},
                 {Scroll::ScrollTo, Then::RefillWithMoreRows},
                 {Scroll::Bar, Then::WidenAndNarrow}};
    auto refill = [&](int rows) {
        m_list.SetRedraw(false);
        m_list.DeleteAllItems();
        m_list.ClearRowColors(-1, 1);
        for (int row = 0; row < rows; ++row) m_list.InsertItem(row, QString("r%1").arg(row));
        m_list.SetRedraw(true);
        QApplication::processEvents();
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(static_cast<int>(c.scroll)) + "/" +
                                 std::to_string(static_cast<int>(c.then));
        m_list.resize(460, 260);
        refill(4);
        for (int column = 0; column < 4; ++column) m_list.SetColumnWidth(column, 200);
        QApplication::processEvents();
        QScrollBar& bar = *m_list.horizontalScrollBar();
        bar.setValue(0);
        ASSERT_GT(bar.maximum(), 0) << name;
        switch (c.scroll) {
            case Scroll::Bar:
                bar.setValue(bar.maximum());
                break;
            case Scroll::Keys:
                m_list.setFocus();
                m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                for (int i = 0; i < 4; ++i) QTest::keyClick(&m_list, Qt::Key_Right);
                break;
            case Scroll::ScrollTo:
                m_list.scrollTo(m_list.model()->index(0, 3));
                break;
        }
        QApplication::processEvents();
        ASSERT_EQ(bar.value(), bar.maximum()) << name;
        switch (c.then) {
            case Then::Nothing:
                break;
            case Then::Refill:
                refill(4);
                break;
            case Then::RefillWithMoreRows:
                ASSERT_FALSE(m_list.verticalScrollBar()->isVisible()) << name;
                refill(40);
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    return m_list.verticalScrollBar()->isVisible();
                })) << name;
                QApplication::processEvents();
                break;
            case Then::WidenAndNarrow:
                m_list.resize(700, 260);
                QApplication::processEvents();
                m_list.resize(460, 260);
                QApplication::processEvents();
                break;
        }
        EXPECT_EQ(bar.value(), bar.maximum()) << name;
        EXPECT_EQ(m_list.GetHeader().offset(), bar.value()) << name;
        // The last column ends at the view's right edge.
        EXPECT_EQ(m_list.columnViewportPosition(3) + m_list.GetColumnWidth(3),
                  m_list.viewport()->width())
            << name;
    }
}

TEST_F(ListCtrlTest, ViewAtTheLeftStaysThereWhenTheRangeGrows) {
    for (int column = 0; column < 4; ++column) m_list.SetColumnWidth(column, 200);
    QApplication::processEvents();
    QScrollBar& bar = *m_list.horizontalScrollBar();
    ASSERT_EQ(bar.value(), 0);
    for (int row = 4; row < 40; ++row) m_list.InsertItem(row, QString("r%1").arg(row));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_list.verticalScrollBar()->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(m_list.GetHeader().offset(), 0);
}

// The thumb is what stands out of the bar: darker than the track, so at the right end of a
// view scrolled fully right it is the thumb that shows there, not the track at the left.
TEST_F(ListCtrlTest, ScrollBarThumbIsDarkerThanItsTrack) {
    for (int column = 0; column < 4; ++column) m_list.SetColumnWidth(column, 200);
    QApplication::processEvents();
    QScrollBar& bar = *m_list.horizontalScrollBar();
    bar.setValue(bar.maximum());
    QApplication::processEvents();
    ASSERT_TRUE(bar.isVisible());
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Horizontal;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    const QRect thumb = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarSlider, &bar);
    const QRect track = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarSubPage, &bar);
    ASSERT_GT(thumb.left(), track.left());
    const QImage image = bar.grab().toImage();
    const QColor thumbColour = image.pixelColor(thumb.center());
    const QColor trackColour = image.pixelColor(track.center());
    EXPECT_LT(qGray(thumbColour.rgb()) + 20, qGray(trackColour.rgb()))
        << "thumb " << thumbColour.name().toStdString() << ", track "
        << trackColour.name().toStdString();
}

// ---- Clearing a large list ----

// A list of a month's history empties at once; its rows and colours are freed over the turns
// that follow, and rows added meanwhile show their own texts and colours only.
TEST(ListCtrlClear, ALargeListEmptiesAtOnceAndFreesItsRowsLater) {
    for (const int rows : {500, 5000}) {
        CMyListCtrl list;
        for (int column = 0; column < 20; ++column)
            list.InsertColumn(column, QString("C%1").arg(column), LVCFMT_LEFT, 60);
        for (int row = 0; row < rows; ++row) {
            list.InsertItem(row, QString("old %1").arg(row));
            for (int column = 1; column < 20; ++column)
                list.SetItemText(row, column, QString("old %1/%2").arg(row).arg(column));
            list.SetCellColor(row, 4, kBlack, kYellow);
        }
        list.DeleteAllItems();
        list.ClearRowColors(-1, 1);
        EXPECT_EQ(list.GetItemCount(), 0) << rows;
        // A few hundred rows cost nothing to free at once.
        EXPECT_EQ(list.FreeingRows(), rows > 1000) << rows;

        list.InsertItem(0, "new 0");
        list.InsertItem(1, "new 1");
        list.SetItemText(1, 4, "new 1/4");
        list.SetCellColor(1, 4, kBlack, kGreen);
        auto shows = [&] {
            EXPECT_EQ(list.GetItemCount(), 2) << rows;
            EXPECT_EQ(list.GetItemText(0, 0).toStdString(), "new 0") << rows;
            EXPECT_EQ(list.GetItemText(0, 4).toStdString(), "") << rows;
            EXPECT_EQ(list.GetCellColors(0, 4).bk, kWhite) << rows;
            EXPECT_EQ(list.GetItemText(1, 4).toStdString(), "new 1/4") << rows;
            EXPECT_EQ(list.GetCellColors(1, 4).bk, kGreen) << rows;
        };
        shows();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list.FreeingRows(); })) << rows;
        shows();
    }
}

}  // namespace
