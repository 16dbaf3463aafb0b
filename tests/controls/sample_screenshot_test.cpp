/*
 * Draws a sample page of the order-screen controls and saves it as a PNG for a person to look at:
 * a search button, a tab button shown selected, an image-only close button, a launcher-mode button
 * drawn transparent, and a ten-column order list with coloured cells. The test skips itself unless
 * ZENTOBA_SCREENSHOT_DIR names a folder, and the only thing it checks is that the picture could be
 * saved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QWidget>
#include <cstdlib>

#include "controls/font.h"
#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"

namespace {

// A sample of the controls as the order screens set them up, written as a picture for a person
// to look at: ZENTOBA_SCREENSHOT_DIR names the folder; without it nothing is drawn.
TEST(ControlsSample, WritesAPictureWhenAsked) {
    const char* folder = std::getenv("ZENTOBA_SCREENSHOT_DIR");
    // GTEST_SKIP returns from the test body, so nothing below runs; an empty value counts the same
    // as an unset one.
    if (!folder || !*folder) GTEST_SKIP() << "ZENTOBA_SCREENSHOT_DIR not set";

    QWidget page;
    page.resize(900, 420);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, FromColorRef(RGB(250, 250, 250)));
    page.setPalette(palette);
    // Without setAutoFillBackground the Window colour set in the palette is not painted behind the
    // controls, and the grabbed picture would not show it.
    page.setAutoFillBackground(true);

    CMyMfcButton search(QString::fromUtf8("검 색"), &page);
    search.setGeometry(20, 20, 60, 20);
    search.setFont(MakeFont("맑은 고딕", 16, 400));
    // Each setter returns the button, so the four colours chain in one statement; the hover pair
    // is only stored here.
    search.SetFaceColorNormal(RGB(68, 68, 68))
        .SetFaceColorHover(RGB(255, 229, 125))
        .SetTextColorNormal(RGB(255, 255, 255))
        .SetTextColorHover(RGB(255, 255, 255));
    search.ApplyNormalColors();

    CMyMfcButton tab(QString::fromUtf8("배달"), &page);
    tab.setGeometry(100, 20, 80, 20);
    tab.setFont(MakeFont("맑은 고딕", 16, 400));
    tab.SetFaceColorNormal(RGB(68, 68, 68))
        .SetFaceColorHover(RGB(255, 229, 125))
        .SetTextColorNormal(RGB(250, 250, 250))
        .SetTextColorHover(RGB(68, 68, 68));
    // The tab gets no ApplyNormalColors call; SetSelected(true) is what decides how it is drawn,
    // as the chosen tab of its row.
    tab.SetSelected(true);

    // The close button's face is a 20×20 transparent pixmap holding a white cross, two antialiased
    // 2 px lines from (5,5) to (15,15) and from (15,5) to (5,15).
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it finishes painting on the pixmap before
        // SetImage receives it; a pixmap still being painted should not be handed on.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(5, 5, 15, 15);
        painter.drawLine(15, 5, 5, 15);
    }
    CMyMfcButton close(&page);
    close.setGeometry(200, 10, 38, 40);
    // These colours are given as raw COLORREF numbers rather than through RGB().
    close.SetFaceColorNormal(0x1A1A1A).SetFaceColorHover(0x3232E6);
    close.ApplyNormalColors();
    close.SetImage(picture);

    CMyMfcButton find(QString::fromUtf8("아이디 찾기"), &page, CMyMfcButton::Mode::Launcher);
    find.setGeometry(260, 20, 80, 20);
    find.setFont(MakeFont("Noto Sans", 15, 700));
    find.SetFaceColorNormal(0xE6E6E6).SetFaceColorHover(0xA0A0A0).SetTextColorNormal(0xA0A0A0);
    find.ApplyNormalColors();
    find.SetTransparent(true);

    CMyListCtrl list(&page);
    list.setGeometry(20, 60, 860, 340);
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    const struct {
        const char* caption;
        int width;
        int format;
    } columns[] = {
        {"접수시간\n(경과시간)", 70, LVCFMT_CENTER},
        {"주문종류", 60, LVCFMT_CENTER},
        {"상호", 120, LVCFMT_CENTER},
        {"접수상태", 60, LVCFMT_CENTER},
        {"결제", 160, LVCFMT_CENTER},
        {"배달상태\n(경과시간)", 70, LVCFMT_CENTER},
        {"고객주소", 200, LVCFMT_LEFT},
        {"고객연락처", 100, LVCFMT_CENTER},
        {"주문금액", 80, LVCFMT_RIGHT},
        {"대행료", 80, LVCFMT_RIGHT},
    };
    // The bound 10 matches the ten entries of columns and the ten texts of each row below; a "\n"
    // in a caption puts it on two lines.
    for (int i = 0; i < 10; ++i)
        list.InsertColumn(i, QString::fromUtf8(columns[i].caption), columns[i].format,
                          columns[i].width);
    list.SetFont(MakeFont("맑은 고딕", 50, 400));
    list.GetHeader().SetTextColor(RGB(255, 255, 255));
    list.GetHeader().SetBkColor(RGB(0, 0, 0));

    const char* rows[][10] = {
        {"12:05\n(00:12)", "배달", "행복분식", "접수\n대기", "만나서 카드결제", "배달요청",
         "서울 강남구 역삼동 123-4 2층", "050-1234-5678", "23,000", "3,500"},
        {"11:48\n(00:29)", "배달", "행복분식", "접수", "선결제", "배차\n(00:10)",
         "서울 강남구 역삼동 55", "050-2222-3333", "18,500", "3,000"},
        {"11:30\n(00:47)", "포장", "행복분식", "배달", "만나서 현금결제", "포장", "",
         "010-9999-0000", "9,000", "0"},
    };
    constexpr COLORREF text = RGB(45, 45, 45);
    // InsertItem adds each row with an empty first text, and SetItemText then fills all ten cells,
    // column 0 included.
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, {});
        for (int column = 0; column < 10; ++column)
            list.SetItemText(row, column, QString::fromUtf8(rows[row][column]));
    }
    // The call on cell (0,0) is overwritten at once: the loop after it recolours every cell of row
    // 0, column 0 too, with white text on the same background.
    list.SetCellColor(0, 0, text, RGB(255, 100, 100));
    for (int column = 0; column < 10; ++column)
        list.SetCellColor(0, column, RGB(255, 255, 255), RGB(255, 100, 100));
    // Rows 1 and 2 colour single cells only: the time cell of row 1 and the status cells in
    // columns 3 and 5.
    list.SetCellColor(1, 0, text, RGB(255, 255, 255));
    list.SetCellColor(1, 3, text, RGB(255, 255, 0));
    list.SetCellColor(1, 5, text, RGB(186, 255, 113));
    list.SetCellColor(2, 3, text, RGB(186, 255, 113));

    const QString path = QDir(QString::fromUtf8(folder)).filePath("zentoba-controls-sample.png");
    // grab renders the page offscreen without showing a window; the test fails if the file cannot
    // be written, and the printed path tells where to find it.
    ASSERT_TRUE(page.grab().save(path));
    std::printf("sample written to %s\n", qPrintable(path));
}

}  // namespace
