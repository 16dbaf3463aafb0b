#include <gtest/gtest.h>

#include <QTest>
#include <optional>

#include "controls/font.h"
#include "controls/my_list_ctrl.h"
#include "pixels.h"

namespace {

TEST(CountCaptionLines, LinesAreLineFeedsPlusOne) {
    const struct {
        const char* caption;
        int lines;
    } cases[] = {
        {"", 0},   {"상호", 1},   {"접수시간\n(경과시간)", 2}, {"a\nb\nc", 3}, {"a\n", 2},
        {"\n", 1}, {"\na\nb", 1},  // a leading line feed ends the count
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountCaptionLines(QString::fromUtf8(c.caption)), c.lines) << c.caption;
}

TEST(CaptionTop, CentresTheBlockOfLines) {
    const struct {
        int top, bottom, lines, lineHeight, expected;
    } cases[] = {
        {0, 50, 2, 15, 10},  {0, 50, 1, 15, 17}, {0, 50, 0, 15, 25},
        {10, 60, 2, 15, 20}, {0, 20, 2, 15, -5},  // taller than the header: starts above it
        {0, 21, 2, 15, -4},                       // integer division rounds toward zero
        {30, 10, 2, 15, 35},                      // upside-down rectangle
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionTop(c.top, c.bottom, c.lines, c.lineHeight), c.expected)
            << c.top << "," << c.bottom << "," << c.lines << "," << c.lineHeight;
}

// Rows of the image, within the columns from left to right, that hold text pixels (brighter
// than the black background), and the text's horizontal extent.
struct Ink {
    std::vector<int> rows;
    int left = -1, right = -1;
};

Ink InkIn(const QImage& image, int left, int right) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = left; x < right; ++x) {
            if (qGray(image.pixel(x, y)) < 128) continue;
            any = true;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (x > ink.right) ink.right = x;
        }
        if (any) ink.rows.push_back(y);
    }
    return ink;
}

// Consecutive runs of rows: the lines of a caption.
std::vector<std::pair<int, int>> Bands(const std::vector<int>& rows) {
    std::vector<std::pair<int, int>> bands;
    for (int y : rows) {
        if (!bands.empty() && bands.back().second + 1 >= y)
            bands.back().second = y;
        else
            bands.push_back({y, y});
    }
    return bands;
}

class HeaderCtrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_list.resize(420, 200);
        m_list.InsertColumn(0, QString::fromUtf8("접수시간\n(경과시간)"), LVCFMT_CENTER, 150);
        m_list.InsertColumn(1, QString::fromUtf8("상호"), LVCFMT_CENTER, 150);
        m_list.SetFont(MakeFont("맑은 고딕", 50, 400));
        m_list.GetHeader().SetTextColor(RGB(255, 255, 255));
        m_list.GetHeader().SetBkColor(RGB(0, 0, 0));
        m_list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }
    QImage Header() { return m_list.GetHeader().viewport()->grab().toImage(); }

    CMyListCtrl m_list;
};

TEST_F(HeaderCtrlTest, TwoLineCaptionIsCentredAsABlock) {
    const QImage image = Header();
    ASSERT_EQ(image.height(), m_list.GetRowHeight());
    const Ink ink = InkIn(image, 0, 150);
    const auto lines = Bands(ink.rows);
    ASSERT_EQ(lines.size(), 2u);
    const int lineHeight = QFontMetrics(m_list.GetHeader().GetCaptionFont()).height();
    // The two lines one line apart, the block in the middle of the header.
    EXPECT_NEAR(lines[1].first - lines[0].first, lineHeight, 2);
    const double middle = (image.height() - 1) / 2.0;
    EXPECT_NEAR((lines.front().first + lines.back().second) / 2.0, middle, 4);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 74.5, 3);

    // Each line centred on its own.
    for (auto [top, bottom] : lines) {
        const QImage line = image.copy(0, top, 150, bottom - top + 1);
        const Ink lineInk = InkIn(line, 0, 150);
        EXPECT_NEAR((lineInk.left + lineInk.right) / 2.0, 74.5, 3);
    }
}

TEST_F(HeaderCtrlTest, OneLineCaptionSitsInTheMiddleInItsColumn) {
    const QImage image = Header();
    const Ink ink = InkIn(image, 150, 300);
    ASSERT_EQ(Bands(ink.rows).size(), 1u);
    EXPECT_NEAR((ink.rows.front() + ink.rows.back()) / 2.0, (image.height() - 1) / 2.0, 4);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 224.5, 3);
}

TEST_F(HeaderCtrlTest, WholeHeaderIsTheBackgroundColour) {
    m_list.GetHeader().SetBkColor(RGB(0, 0, 255));
    const QImage image = Header();
    // Beyond the last column and between the captions: flat, without dividers.
    for (int x : {0, 149, 150, 151, 299, 300, 350, image.width() - 1})
        EXPECT_EQ(image.pixelColor(x, 1), QColor(0, 0, 255)) << x;
}

TEST(HeaderCtrl, MenuColoursUntilTheOwnerSetsItsOwn) {
    CMyHeaderCtrl header;
    EXPECT_EQ(header.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(header.GetBkColor(), RGB(240, 240, 240));
    EXPECT_EQ(FontLineHeight(header.GetCaptionFont()), 15);
}

}  // namespace
