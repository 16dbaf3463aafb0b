#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <filesystem>

#include "core/settings.h"
#include "os/cp949.h"
#include "printing/kitchen_ticket.h"
#include "printing/print_order.h"
#include "printing/print_thread.h"
#include "printing/receipt.h"
#include "printing/serial_printer.h"
#include "settings/manage_printer_dlg.h"
#include "settings/sample_print.h"
#include "settings_fixture.h"
#include "support/gui_pump.h"
#include "support/printer_pty.h"

namespace fs = std::filesystem;

namespace {

class PrinterPageTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // This machine's serial devices stay out of the test: only the test's own are offered.
        tree.dev = folder.File("dev");
        tree.sys_class_tty = folder.File("sys/class/tty");
        fs::create_directories(tree.dev + "/serial/by-id");
        fs::create_directories(tree.sys_class_tty);
        folder.SetSetting("serial", "COM9", printer.Device());
        Sql("INSERT INTO s_comp (comp_id, comp_nm, comp_enable) VALUES (1, '분식나라', 1), "
            "(2, '골목분식', 1), (3, '쉬는 가게', 0);"
            "INSERT INTO s_prt (comp_id, default_ch_cnt, default_rc_cnt, com_no, baudrate, "
            "font_sz_ch_title, font_sz_rc_title, is_storeinfo_use, is_origin_use, origin_text, "
            "head_text) VALUES (1, 1, 2, 'COM9', '9600', 3, 3, 1, 1, '쌀: 국내산', '어서 오세요'),"
            "(2, 0, 1, '', '9600', 3, 3, 1, 0, '', ''),"
            "(3, 0, 1, 'COM7', '19200', 3, 3, 1, 0, '', '');");
        OpenSettings();
        Page().SetSerialDeviceTree(tree);
        manage->ReloadAll();
        manage->ChangeTab(4);
        g_receiptHeadText.clear();
        g_receiptTailText.clear();
        g_receiptOriginText.clear();
        // The main window's print thread, which the sample print goes through.
        GetPrintThread().Start();
    }
    void TearDown() override {
        GetPrintThread().Stop();
        g_receiptHeadText.clear();
        g_receiptTailText.clear();
        g_receiptOriginText.clear();
        SettingsFixture::TearDown();
    }
    CManagePrinterDlg& Page() { return manage->PrinterPage(); }
    QComboBox& Box(const char* name) { return *Page().findChild<QComboBox*>(name); }
    QCheckBox& Check(const char* name) { return *Page().findChild<QCheckBox*>(name); }
    QPlainTextEdit& Comment(int comment) {
        return *Page().findChild<QPlainTextEdit*>(QString("comment%1").arg(comment));
    }
    void Choose(const char* box, const char* text) {
        QComboBox& combo = Box(box);
        ASSERT_GE(FindExactEntry(combo, text), 0) << box << " " << text;
        combo.setCurrentIndex(FindExactEntry(combo, text));
    }
    void Select(int row) {
        Page().List().SetItemState(-1, 0, LVIS_SELECTED);
        if (row >= 0) Page().List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    void Click(int row) {
        Select(row);
        Page().OnNMClickList();
    }
    static std::vector<std::string> Entries(const QComboBox& box) {
        std::vector<std::string> entries;
        for (int i = 0; i < box.count(); ++i) entries.push_back(box.itemText(i).toStdString());
        return entries;
    }
    std::vector<std::string> Row(int row) {
        std::vector<std::string> texts;
        for (int column = 0; column < 6; ++column)
            texts.push_back(Page().List().GetItemText(row, column).toStdString());
        return texts;
    }
    // The sample's line that holds text: its point size, colour and weight.
    struct Look {
        double points;
        QColor color;
        bool bold;
    };
    Look LookOf(const QString& text) {
        QTextDocument* document = Page().Sample().document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (!block.text().contains(text)) continue;
            const QTextCharFormat format = block.begin().fragment().charFormat();
            return {format.fontPointSize(), format.foreground().color(),
                    format.fontWeight() >= QFont::Bold};
        }
        ADD_FAILURE() << "no line with " << text.toStdString();
        return {};
    }

    PrinterPty printer;
    SerialDeviceTree tree;
};

// The printers of enabled stores one a row; the port box offers the serial port present under
// its COM name; the first sample is the ticket.
TEST_F(PrinterPageTest, ListsThePrintersOfEnabledStores) {
    EXPECT_EQ(manage->VisiblePage(), &Page());
    ASSERT_EQ(Page().List().GetItemCount(), 2);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "분식나라", "1장", "2장", "COM9", "9600"}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "골목분식", "0장", "1장", "", "9600"}));
    const std::vector<std::string> ports = Entries(Box("port"));
    ASSERT_GE(ports.size(), 2u);
    EXPECT_EQ(ports[0], " ");
    EXPECT_EQ(ports[1], "COM9");
    EXPECT_EQ(Entries(Box("store")), (std::vector<std::string>{" ", "골목분식", "분식나라"}));
    EXPECT_EQ(Entries(Box("speed")),
              (std::vector<std::string>{"4800", "9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(Entries(Box("output")), (std::vector<std::string>{"전표", "계산서"}));
    EXPECT_EQ(Entries(Box("comment")), (std::vector<std::string>{"머리말", "꼬리말", "원산지"}));
    EXPECT_EQ(Box("comment").currentText().toStdString(), "원산지");
    EXPECT_NE(Page().Sample().toPlainText().indexOf("Zentoba - 선결제"), -1);
    EXPECT_TRUE(LookOf("배달전표").bold);
    Shot(*manage, "settings_printer_page");
}

// A click fills the port panel and the layout from the printer; the sample follows its sizes.
TEST_F(PrinterPageTest, ClickShowsThePrinter) {
    Click(0);
    EXPECT_EQ(Box("store").currentText().toStdString(), "분식나라");
    EXPECT_EQ(Box("ticketCount").currentText().toStdString(), "1장");
    EXPECT_EQ(Box("receiptCount").currentText().toStdString(), "2장");
    EXPECT_EQ(Box("port").currentText().toStdString(), "COM9");
    EXPECT_EQ(Box("speed").currentText().toStdString(), "9600");
    EXPECT_EQ(Comment(0).toPlainText().toStdString(), "어서 오세요");
    EXPECT_EQ(Comment(2).toPlainText().toStdString(), "쌀: 국내산");
    EXPECT_TRUE(Check("showComment").isChecked());  // the origin's switch
    EXPECT_TRUE(Check("storeInfo").isChecked());
    EXPECT_EQ(Entries(Box("section")),
              (std::vector<std::string>{"제목", "주문번호", "거리/테이블", "주문일", "메인메뉴",
                                        "옵션메뉴"}));
    // The title is marked: enlarged and red.
    EXPECT_EQ(Box("fontSize").currentText().toStdString(), "확대");
    EXPECT_EQ(LookOf("배달전표").points, 20.0);
    EXPECT_EQ(LookOf("배달전표").color, QColor(255, 0, 0));
    EXPECT_EQ(LookOf("No: 001").color, QColor(0, 0, 0));

    // A printer whose port is no longer offered leaves the port box blank.
    Sql("UPDATE s_prt SET com_no = 'COM4' WHERE comp_id = 2;");
    mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
    Click(1);
    EXPECT_EQ(Box("port").currentText().toStdString(), " ");
    Shot(*manage, "settings_printer_page_clicked");
}

// Enlarging the ticket's main menu enlarges and marks only its line; choosing another section
// first sets every line back to black and normal weight.
TEST_F(PrinterPageTest, SampleFollowsTheSectionBeingEdited) {
    Click(1);
    Choose("section", "메인메뉴");
    Page().OnCbnSelchangeSection();
    Choose("fontSize", "확대");
    Page().OnCbnSelchangeFontSize();
    Check("bold").setChecked(true);
    Page().OnBnClickedBold();
    EXPECT_EQ(LookOf("매운불닭(중)").points, 20.0);
    EXPECT_EQ(LookOf("매운불닭(중)").color, QColor(255, 0, 0));
    EXPECT_TRUE(LookOf("매운불닭(중)").bold);
    EXPECT_EQ(LookOf("+뼈제거").points, 10.0);
    EXPECT_EQ(LookOf("+뼈제거").color, QColor(0, 0, 0));
    EXPECT_EQ(Page().TicketLayout().main_menu.size, 3);
    EXPECT_EQ(Page().TicketLayout().main_menu.bold, 1);

    Choose("section", "옵션메뉴");
    Page().OnCbnSelchangeSection();
    EXPECT_EQ(LookOf("매운불닭(중)").color, QColor(0, 0, 0));
    EXPECT_FALSE(LookOf("매운불닭(중)").bold);
    EXPECT_EQ(LookOf("매운불닭(중)").points, 20.0);
    EXPECT_EQ(LookOf("+뼈제거").color, QColor(255, 0, 0));
    EXPECT_EQ(Box("fontSize").currentText().toStdString(), "보통");
    EXPECT_FALSE(Check("bold").isChecked());
}

// The receipt's sample shows the switched-on comments, an empty one by its placeholder, and
// the store's business block while 매장정보 is ticked.
TEST_F(PrinterPageTest, ReceiptSampleShowsTheComments) {
    Click(1);
    Choose("output", "계산서");
    Page().OnCbnSelchangeOutput();
    EXPECT_EQ(Box("section").count(), 16);
    EXPECT_EQ(Page().Sample().toPlainText().indexOf("[머리말]"), -1);
    Choose("comment", "머리말");
    Page().OnCbnSelchangeComment();
    EXPECT_FALSE(Comment(0).isHidden());
    EXPECT_TRUE(Comment(2).isHidden());
    Check("showComment").setChecked(true);
    Page().OnBnClickedShowComment();
    EXPECT_NE(Page().Sample().toPlainText().indexOf("[머리말]\n"), -1);
    EXPECT_EQ(LookOf("[머리말]").color, QColor(0, 0, 0));
    Choose("section", "머리말");
    Page().OnCbnSelchangeSection();
    EXPECT_EQ(LookOf("[머리말]").color, QColor(255, 0, 0));
    EXPECT_NE(Page().Sample().toPlainText().indexOf("[사업자정보]"), -1);
    Check("storeInfo").setChecked(false);
    Page().OnBnClickedStoreInfo();
    EXPECT_EQ(Page().Sample().toPlainText().indexOf("[사업자정보]"), -1);
    Comment(0).setPlainText("Kim's 분식");
    EXPECT_EQ(g_receiptHeadText, "Kim's 분식");
    Page().OnBnClickedShowComment();
    EXPECT_NE(Page().Sample().toPlainText().indexOf("Kim's 분식\n"), -1);
    Shot(*manage, "settings_printer_page_receipt");
}

// The receipt's sample stays inside the sample box: lines break at its edge (inside a word
// where one is longer than the box) and the tab stops are half an inch apart, so the order
// heading and the menu lines keep to one line each.
TEST_F(PrinterPageTest, ReceiptSampleStaysInsideItsBox) {
    Click(0);
    Choose("output", "계산서");
    Page().OnCbnSelchangeOutput();
    QTextEdit& sample = Page().Sample();
    QApplication::processEvents();
    EXPECT_LE(sample.document()->size().width(), sample.viewport()->width());
    QTextDocument* document = sample.document();
    for (const char* text : {"주문내역", "매운불닭(중)", "합계"}) {
        const QTextBlock block = document->find(QString::fromUtf8(text)).block();
        ASSERT_TRUE(block.isValid()) << text;
        EXPECT_EQ(block.layout()->lineCount(), 1) << text;
    }
}

// The save's checks in their order; then the new printer is written with its copies, port,
// speed, layout and comment texts, apostrophes included, and only then said to be saved.
TEST_F(PrinterPageTest, SaveChecksInOrderAndWritesANewPrinter) {
    Select(-1);
    Page().OnBnClickedSave();
    Page().OnBnClickedAdd();
    ASSERT_EQ(Page().List().GetItemCount(), 3);
    // 추가 selects the new row: what is typed next is saved on it.
    EXPECT_EQ(Page().List().GetSelectedIndex(), 2);
    Page().OnBnClickedSave();
    Choose("store", "골목분식");
    Page().OnBnClickedSave();
    Choose("ticketCount", "1장");
    Page().OnBnClickedSave();
    Choose("receiptCount", "2장");
    Page().OnBnClickedSave();
    Choose("port", "COM9");
    Box("speed").setCurrentIndex(-1);
    Page().OnBnClickedSave();
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{
                  "리스트에서 저장할 위치를 선택해주세요.", "가맹점 상호를 선택해주세요.",
                  "전표 매수를 선택해주세요.", "계산서 매수를 선택해주세요.",
                  "프린터 포트를 설정해주세요.", "전송속도를 설정해주세요."}));
    EXPECT_EQ(mainWindow.announcements, 0);

    Choose("speed", "19200");
    Page().OnCbnSelchangeOutput();  // the sample, and with it the sections, are drawn now
    Comment(0).setPlainText("O'Neil's\n김밥");
    Comment(1).setPlainText("또 오세요");
    Choose("section", "옵션메뉴");
    Page().OnCbnSelchangeSection();
    Choose("fontSize", "세로확대");
    Page().OnCbnSelchangeFontSize();
    Page().OnBnClickedSave();
    EXPECT_EQ(prompter.Texts().back(), "프린터 설정이 저장되었습니다.");
    EXPECT_EQ(mainWindow.announcements, 1);
    // Told once the stores and the printers were let go (the reload takes locks before them).
    EXPECT_EQ(mainWindow.announcedHoldingStores + mainWindow.announcedHoldingPrinters, 0);
    EXPECT_EQ(Sql("SELECT comp_id, default_ch_cnt, default_rc_cnt, com_no, baudrate, "
                  "font_sz_ch_opt_menu, head_text, tail_text FROM s_prt WHERE prt_id = 4;"),
              "2|1|2|COM9|19200|2|O'Neil's\n김밥|또 오세요\n");
    // The reload shows both printers of 골목분식, in the order they were added.
    ASSERT_EQ(Page().List().GetItemCount(), 3);
    EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "골목분식", "0장", "1장", "", "9600"}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"3", "골목분식", "1장", "2장", "COM9", "19200"}));
}

// A row that would be a second printer of a store on the same port is asked about first: 아니오
// saves nothing, 예 saves it; saving a printer's own row again, or the same port for another
// store, asks nothing.
TEST_F(PrinterPageTest, SecondPrinterOnAStoresPortIsAskedAbout) {
    const std::string question =
        "같은 가맹점에 같은 프린터 포트로 등록된 프린터가 이미 있습니다.\n저장하면 출력물이 두 "
        "번씩 인쇄됩니다. 저장하시겠습니까?";
    Click(0);
    Page().OnBnClickedSave();
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"프린터 설정이 저장되었습니다."}));
    const std::string before = Sql("SELECT * FROM s_prt ORDER BY prt_id;");

    // 골목분식's printer moved onto 분식나라's port, and a new row for 분식나라 on it.
    Click(1);
    Choose("store", "분식나라");
    Choose("port", "COM9");
    prompter.SetNextAnswer(IDNO);
    Page().OnBnClickedSave();
    Page().OnBnClickedAdd();
    Choose("store", "분식나라");
    Choose("ticketCount", "1장");
    Choose("receiptCount", "1장");
    Choose("port", "COM9");
    Choose("speed", "9600");
    prompter.SetNextAnswer(IDNO);
    Page().OnBnClickedSave();
    ASSERT_EQ(prompter.Boxes().size(), 3u);
    for (std::size_t box : {1u, 2u}) {
        EXPECT_EQ(prompter.Boxes()[box].text, question);
        EXPECT_EQ(prompter.Boxes()[box].type, MB_YESNO | MB_ICONQUESTION);
    }
    EXPECT_EQ(Sql("SELECT * FROM s_prt ORDER BY prt_id;"), before);
    EXPECT_EQ(mainWindow.announcements, 1);

    prompter.SetNextAnswer(IDYES);
    Page().OnBnClickedSave();
    EXPECT_EQ(prompter.Texts().back(), "프린터 설정이 저장되었습니다.");
    EXPECT_EQ(Sql("SELECT comp_id, com_no FROM s_prt ORDER BY prt_id;"),
              "1|COM9\n2|\n3|COM7\n1|COM9\n");

    // The same port for another store is its own printer (골목분식 now lists after both of
    // 분식나라's).
    const std::size_t shown = prompter.Texts().size();
    Click(2);
    ASSERT_EQ(Box("store").currentText().toStdString(), "골목분식");
    Choose("port", "COM9");
    Page().OnBnClickedSave();
    EXPECT_EQ(prompter.Texts().size(), shown + 1);
    EXPECT_EQ(prompter.Texts().back(), "프린터 설정이 저장되었습니다.");
}

// At the page's size every column lies inside the list, none narrower than its caption: the
// store's name gives up the room.
TEST_F(PrinterPageTest, ColumnsFitTheListAtThePagesSize) {
    manage->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manage.get()));
    CMyListCtrl& list = Page().List();
    int right = 0;
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        SCOPED_TRACE(column);
        const int width = list.GetColumnWidth(column);
        const QString caption = list.model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(width,
                  QFontMetrics(list.GetHeader().GetCaptionFont()).horizontalAdvance(caption));
        right += width;
    }
    EXPECT_LE(right, list.viewport()->width());
    EXPECT_GE(list.GetColumnWidth(1), 60);
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(manage->grab().save("/tmp/zentoba-printer-page.png"));
}

// A save whose write does not go through says so and never that it was saved.
TEST_F(PrinterPageTest, FailedSaveIsNeverSaidSaved) {
    Click(0);
    Database closed;
    g_pSettingsDb = &closed;
    Page().OnBnClickedSave();
    g_pSettingsDb = &db;
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_NE(prompter.Texts()[0].find("변경한 설정을 저장하지 못했습니다."), std::string::npos);
    EXPECT_TRUE(LogHas("[CManagePrinterDlg] ModifyPrintDao fail.[-2]"));
}

// 전체적용 gives the chosen printer's stored settings to every printer of an enabled store, its
// comment texts excepted; a disabled store's printer keeps its own.
TEST_F(PrinterPageTest, ApplyAllCopiesTheStoredSettings) {
    Select(-1);
    Page().OnBnClickedApplyAll();
    Page().OnBnClickedAdd();
    Select(2);
    Page().OnBnClickedApplyAll();
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"전체 적용할 항목을 선택해주세요.",
                                                          "프린터 정보가 없습니다."}));
    Click(0);
    // Unsaved edits of the chosen row are not what is applied.
    Choose("port", " ");
    Select(0);
    Page().OnBnClickedApplyAll();
    EXPECT_EQ(prompter.Texts().back(), "프린터 설정이 저장되었습니다.");
    EXPECT_EQ(mainWindow.announcedHoldingStores + mainWindow.announcedHoldingPrinters, 0);
    EXPECT_EQ(Sql("SELECT comp_id, default_ch_cnt, default_rc_cnt, com_no, baudrate, "
                  "is_origin_use, origin_text, head_text FROM s_prt ORDER BY prt_id;"),
              "1|1|2|COM9|9600|1|쌀: 국내산|어서 오세요\n"
              "2|1|2|COM9|9600|1||\n"
              "3|0|1|COM7|19200|0||\n");
}

// Deleting takes the printer away at once, from the table too, and announces nothing.
TEST_F(PrinterPageTest, DeleteRemovesThePrinter) {
    Click(0);
    Page().OnBnClickedDelete();
    EXPECT_EQ(Sql("SELECT comp_id FROM s_prt ORDER BY prt_id;"), "2\n3\n");
    ASSERT_EQ(Page().List().GetItemCount(), 1);
    EXPECT_EQ(Row(0)[0], "1");
    EXPECT_EQ(printers.count(1), 0u);
    EXPECT_EQ(mainWindow.announcements, 0);
}

// A printer of the print system takes no font settings yet: the page says so and locks them.
TEST_F(PrinterPageTest, SystemPrinterLocksTheFontSettings) {
    Box("port").addItem("주방 프린터");
    Choose("port", "주방 프린터");
    Page().OnCbnSelchangePort();
    EXPECT_EQ(
        prompter.Texts(),
        (std::vector<std::string>{"프린터 드라이버 사용 시, 폰트 설정은 추후 지원될 예정입니다."}));
    EXPECT_FALSE(Box("section").isEnabled());
    EXPECT_FALSE(Box("fontSize").isEnabled());
    EXPECT_FALSE(Check("bold").isEnabled());
    Choose("port", "COM9");
    Page().OnCbnSelchangePort();
    EXPECT_TRUE(Box("section").isEnabled());
    EXPECT_EQ(prompter.Texts().size(), 1u);
}

// ---- Default printers, the origin texts and the sample print ---------------------------------

class DefaultPrinterTest : public PrinterPageTest {
  protected:
    void SetUp() override {
        PrinterPageTest::SetUp();
        // Two enabled stores without printers besides 분식나라, which has one.
        Sql("DELETE FROM s_prt WHERE comp_id IN (2, 3);"
            "INSERT INTO s_comp (comp_id, comp_nm, comp_enable) VALUES (4, '떡볶이집', 1);");
        mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
        for (auto& store : companies) store->origin_text = store->comp_nm + " 원산지: 국내산";
    }
};

// One default printer for each enabled store without one; the notice comes a second later, once.
TEST_F(DefaultPrinterTest, CreatedForEnabledStoresWithoutPrinters) {
    // The platform's store sync keeps disabled stores in the list too.
    auto disabled = std::make_unique<CompanyRecord>();
    disabled->comp_id = 3;
    disabled->comp_nm = "쉬는 가게";
    disabled->comp_enable = 0;
    companies.push_back(std::move(disabled));

    EXPECT_EQ(Page().CreateDefaultPrinterSettings(companies), 0);
    EXPECT_EQ(Sql("SELECT comp_id, default_ch_cnt, default_rc_cnt, com_no, baudrate, "
                  "font_sz_ch_title, font_sz_rc_title, font_sz_rc_main_menu, is_storeinfo_use, "
                  "is_head_use, is_tail_use, is_origin_use, origin_text FROM s_prt ORDER BY "
                  "prt_id;"),
              "1|1|2|COM9|9600|3|3||1|||1|쌀: 국내산\n"  // as it was
              "2|0|2||9600|3|3|0|1|0|0|1|골목분식 원산지: 국내산\n"
              "4|0|2||9600|3|3|0|1|0|0|1|떡볶이집 원산지: 국내산\n");
    EXPECT_TRUE(prompter.Texts().empty());
    mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
    ASSERT_EQ(Page().List().GetItemCount(), 3);
    EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "골목분식", "0장", "2장", "", "9600"}));

    ASSERT_TRUE(PumpUntil([&] { return !prompter.Texts().empty(); }));
    EXPECT_EQ(
        prompter.Texts(),
        (std::vector<std::string>{
            "프로그램 초기설정이 완료되었습니다.\n프린터 포트를 시험출력하여 확인해주세요."}));
    // Another call has nothing to create, and the notice is not shown again.
    EXPECT_EQ(Page().CreateDefaultPrinterSettings(companies), 0);
    EXPECT_EQ(Sql("SELECT count(*) FROM s_prt;"), "3\n");
    PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(prompter.Texts().size(), 1u);
}

// With every enabled store printing already nothing is created and nothing is said.
TEST_F(DefaultPrinterTest, NothingToCreateSaysNothing) {
    companies.remove_if([](const auto& store) { return store->comp_id != 1; });
    EXPECT_EQ(Page().CreateDefaultPrinterSettings(companies), 0);
    EXPECT_FALSE(Page().FirstRun());
    PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_TRUE(prompter.Texts().empty());
}

// The stores' origin texts go into their printers, an empty one too; nothing else changes.
TEST_F(DefaultPrinterTest, OriginTextsFollowTheStores) {
    companies.front()->origin_text.clear();
    Sql("UPDATE s_prt SET head_text = 'Kim''s' WHERE comp_id = 1;");
    mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
    companies.front()->origin_text = "";
    EXPECT_EQ(Page().SyncOriginTexts(companies), 0);
    EXPECT_EQ(Sql("SELECT origin_text, head_text, com_no FROM s_prt;"), "|Kim's|COM9\n");
}

// The sample goes out on the COM port chosen, at the speed chosen, in the unsaved layout, with
// the head text's placeholder, followed by one zero byte.
TEST_F(PrinterPageTest, SamplePrintOnTheChosenComPort) {
    Click(1);
    Choose("port", "COM9");
    Choose("speed", "9600");
    Choose("output", "계산서");
    Page().OnCbnSelchangeOutput();
    Choose("comment", "머리말");
    Page().OnCbnSelchangeComment();
    Check("showComment").setChecked(true);
    Page().OnBnClickedShowComment();
    Page().OnBnClickedSamplePrint();
    Settle();
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
    EXPECT_EQ(g_receiptHeadText, "[머리말]");
    const std::string expected =
        BuildReceiptEscPos(SampleOrder(0), SampleStore(), &Page().ReceiptLayout(), nullptr) +
        std::string(1, '\0');
    EXPECT_EQ(printer.Received(), expected);
    EXPECT_NE(expected.find(Utf8ToCp949("[머리말]")), std::string::npos);
    // Nothing was saved.
    EXPECT_EQ(Sql("SELECT com_no, ifnull(is_head_use, 0) FROM s_prt WHERE comp_id = 2;"), "|0\n");
}

// The sample asked for while an order's ticket goes out on the same port waits for its turn on
// the print thread and comes out after it, with the page behind its busy face meanwhile.
TEST_F(PrinterPageTest, SamplePrintDuringAnOrdersPrintWaitsItsTurn) {
    SetLogLevel('d');
    g_serialPrinter.SetWriteTimeout(std::chrono::minutes(5));
    printer.OpenFlowControl();
    printer.HoldOutput();
    OrderRecord order = SampleOrder(1);
    order.comp_nm = "분식나라";
    order.order_status = "M";
    order.print_state = 1;
    PrinterRecord row;
    row.comp_nm = "분식나라";
    row.com_no = "COM9";
    row.baudrate = "9600";
    row.default_ch_cnt = 1;
    GetPrintThread().Queue("PRINT order", [&] { PrintOrderSerial(order, SampleStore(), row); });
    ASSERT_TRUE(
        PumpGuiUntil([&] { return folder.ReadLog().find("WriteFile start") != std::string::npos; },
                     std::chrono::seconds(20)));

    Choose("port", "COM9");
    Choose("speed", "9600");
    // The printer takes the line again once the sample waits behind the ticket.
    bool busyWhileWaiting = false;
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (GetPrintThread().Queued() != 1) return;
        busyWhileWaiting = !Page().isEnabled();
        release.stop();
        printer.ReleaseOutput();
    });
    release.start(1);
    Page().OnBnClickedSamplePrint();
    Settle();
    g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(5000));

    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_TRUE(Page().isEnabled());
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
    EXPECT_EQ(printer.Received(),
              BuildKitchenTicketEscPos(order, nullptr, &row) + std::string(1, '\0') +
                  BuildKitchenTicketEscPos(SampleOrder(0), &Page().TicketLayout(), nullptr) +
                  std::string(1, '\0'));
}

// A USB printer that no [serial] name means yet is offered under a free COM name; printing on it
// writes the mapping, and the sample reaches it.
TEST_F(PrinterPageTest, UnmappedUsbPrinterIsTakenWhenUsed) {
    PrinterPty usb;
    fs::create_symlink(usb.Device(), tree.dev + "/ttyUSB0");
    manage->ReloadAll();
    ASSERT_GE(FindExactEntry(Box("port"), "COM1"), 0);
    EXPECT_EQ(GetSetting("serial", "COM1"), "");
    Choose("port", "COM1");
    Choose("speed", "9600");
    Page().OnBnClickedSamplePrint();
    Settle();
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
    EXPECT_EQ(GetSetting("serial", "COM1"), tree.dev + "/ttyUSB0");
    const std::string received = usb.Received();
    EXPECT_EQ(received, BuildKitchenTicketEscPos(SampleOrder(0), &Page().TicketLayout(), nullptr) +
                            std::string(1, '\0'));
}

TEST_F(PrinterPageTest, SamplePrintSaysWhatIsMissing) {
    Choose("port", " ");
    Page().OnBnClickedSamplePrint();
    Settle();
    folder.SetSetting("serial", "COM8", "/dev/zentoba-no-such-port");
    Box("port").addItem("COM8");
    Choose("port", "COM8");
    Choose("speed", "9600");
    Page().OnBnClickedSamplePrint();
    Settle();
    Box("port").addItem("없는 프린터");
    Choose("port", "없는 프린터");
    Page().OnBnClickedSamplePrint();
    Settle();
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{
                  "프린터를 설정해주세요.",
                  "장치를 찾을수 없습니다.\n프린터 포트: COM8 (/dev/zentoba-no-such-port)",
                  "장치를 연결할 수 없습니다.\n"}));
}

}  // namespace
