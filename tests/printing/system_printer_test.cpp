// Tickets and receipts on system printers: the drawing calls, and real jobs into PDF files.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "os/cp949.h"
#include "printing/kitchen_ticket.h"
#include "printing/print_order.h"
#include "printing/qt_print_surface.h"
#include "printing/receipt.h"
#include "printing/system_printer.h"
#include "printing_test_support.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"

namespace {

// A surface with simple metrics: 10 px per CP949 byte in the body font, 20 in the title font,
// lines 24 and 55 px high; wrapped text takes as many lines as its width needs.
class RecordingSurface : public PrintSurface {
  public:
    // One DrawText call as recorded: its text, the rectangle's left, top and right, the flags, and
    // the font selected at that moment.
    struct Call {
        std::string text;
        int left, top, right;
        unsigned flags;
        PrintFontId font;
        bool operator==(const Call&) const = default;
    };

    void StartPage() override { events.push_back("StartPage"); }
    void EndPage() override { events.push_back("EndPage"); }
    // Returns the font it replaces, so drawing code can select a font and later put the previous
    // one back; the tests check this restoring through the final value of selected.
    PrintFontId SelectFont(PrintFontId font) override {
        PrintFontId previous = selected;
        selected = font;
        return previous;
    }
    // Width counts CP949 bytes, so a Hangul syllable takes two: "김밥" is 40 px in the body font.
    PrintTextSize MeasureText(const std::string& text) override {
        int perByte = selected == PrintFontId::Title ? 20 : 10;
        return {static_cast<int>(Utf8ToCp949(text).size()) * perByte,
                selected == PrintFontId::Title ? 55 : 24};
    }
    // Returns the height the text took: 24 or 55 px per line, times the lines needed when word
    // breaking is set. For example, 620 px in a 512 px rectangle is two lines, or 48 px in the
    // body font; without word break, or with no width, it is one line.
    int DrawText(const std::string& text, const PrintRect& rect, unsigned flags) override {
        calls.push_back({text, rect.left, rect.top, rect.right, flags, selected});
        PrintTextSize size = MeasureText(text);
        int width = rect.right - rect.left;
        int lines = (flags & kPrintWordBreak) && width > 0
                        ? std::max(1, (size.width + width - 1) / width)
                        : 1;
        return size.height * lines;
    }

    PrintFontId selected = PrintFontId::Default;
    std::vector<std::string> events;
    std::vector<Call> calls;
};

// Lets gtest print a Call when a comparison of calls fails.
std::ostream& operator<<(std::ostream& os, const RecordingSurface::Call& c) {
    return os << "{\"" << c.text << "\" " << c.left << "," << c.top << "," << c.right << " flags "
              << c.flags << " font " << int(c.font) << "}";
}

constexpr unsigned kLeftWrap = kPrintLeft | kPrintWordBreak;
constexpr unsigned kCenterWrap = kPrintCenter | kPrintWordBreak;
constexpr PrintFontId kTitle = PrintFontId::Title;
constexpr PrintFontId kBody = PrintFontId::Body;

// A take-out order with a single menu row, two 김밥 at 3000, which the drawings show as a count of 2
// and an amount of 6,000.
OrderRecord TakeOutOrder() {
    OrderRecord o;
    o.order_delivery_type = "2";
    o.app_order_code = "A12";
    o.order_datetime = "2026-12-12 10:30:00";
    o.menu_detail = "<tr><menu>김밥</menu><menucount>2</menucount><menuprice>3000</menuprice></tr>";
    o.app_nm = "Zentoba";
    o.paytype = "1";
    o.comp_nm = "Vorlan치킨";
    o.order_status = "M";
    o.delivery.order_total_price = "6000";
    o.print_state = 1;
    return o;
}

TEST(SystemPrinterDrawing, KitchenTicketPage) {
    RecordingSurface dc;
    dc.selected = PrintFontId::Body;
    PrinterRecord printer;
    DrawKitchenTicketGdi(nullptr, &printer, TakeOutOrder(), dc);
    using C = RecordingSurface::Call;
    const std::string rule(42, '=');
    // Lines step down by their height plus 10 px. The title's 55 px puts the first body line at
    // 65, and body lines follow every 34 px. The menu row uses the columns 0–300, 300–350 and
    // 450–512, with the count and the amount right-aligned and padded with spaces.
    EXPECT_EQ(dc.calls,
              (std::vector<C>{
                  {"주문전표", 0, 0, 512, kCenterWrap, kTitle},  // take-out is a plain order here
                  {"No: A12", 0, 65, 512, kLeftWrap, kBody},
                  {"포장: 2026-12-12 10:30:00", 0, 99, 512, kLeftWrap, kBody},
                  {rule, 0, 133, 512, kLeftWrap, kBody},
                  {"김밥", 0, 167, 300, kLeftWrap, kBody},
                  {"    2", 300, 167, 350, kPrintRight, kBody},
                  {"        6,000", 450, 167, 512, kPrintRight, kBody},
                  // one rule line's height of space, the rule across the page
                  {rule, 0, 235, 512, kLeftWrap, kBody},
                  {"Zentoba <결제완료/카드>", 0, 269, 512, kCenterWrap, kBody},
                  {"_", 0, 303, 512, kCenterWrap, kBody},
              }));
    // The ticket is one page, started once and ended once.
    EXPECT_EQ(dc.events, (std::vector<std::string>{"StartPage", "EndPage"}));
    EXPECT_EQ(dc.selected, PrintFontId::Body) << "the font selected before is selected again";
}

TEST(SystemPrinterDrawing, WideMenuNamesGetTheirOwnLines) {
    RecordingSurface dc;
    dc.selected = kBody;
    PrintRect rect{0, 100, 512};
    // 62 bytes: 620 px, two lines of 512; the numbers go below the name.
    const std::string name = "아주아주아주아주긴이름의메뉴를주문합니다아주아주아주아주긴이름의메뉴";
    ASSERT_EQ(Utf8ToCp949(name).size(), 68u);
    // 68 CP949 bytes are 680 px, so the name is drawn across the whole width and wraps into two 24
    // px lines. The numbers then go at 100 + 48 + 10 = 158, in the usual count and amount columns.
    DrawMenuLineGdi(name, 1, 0, rect, dc);
    using C = RecordingSurface::Call;
    EXPECT_EQ(dc.calls, (std::vector<C>{
                            {name, 0, 100, 512, kLeftWrap, kBody},
                            {"    1", 300, 158, 350, kPrintRight, kBody},
                            {"            0", 450, 158, 512, kPrintRight, kBody},  // 0 is drawn
                        }));
    EXPECT_EQ(rect.top, 158 + 58);

    // A labelled text wider than the page moves down by its wrapped lines.
    PrintRect labelled{0, 0, 512};
    // The label's 11 bytes and the 50 x's make 610 px, which is two 24 px lines, so the top moves
    // to 48 + 10.
    DrawLabeledTextGdi("요청 사항: ", std::string(50, 'x'), labelled, dc);  // 610 px
    EXPECT_EQ(labelled.top, 24 * 2 + 10);
}

TEST(SystemPrinterDrawing, AnAmountErrorGoesBelowTheNameInWiderColumns) {
    RecordingSurface dc;
    dc.selected = kBody;
    PrintRect rect{0, 100, 512};
    // The count 2000000 and the amount error do not fit their usual columns. After the one-line
    // name (11 bytes, 110 px, at top 100) they go on the next line at 134, in the wider columns
    // 0–350 and 350–512, with the count drawn without padding.
    DrawMenuLineGdi("추가 + 특대", 2000000, CheckedAmount::Error(), rect, dc);
    using C = RecordingSurface::Call;
    EXPECT_EQ(dc.calls, (std::vector<C>{
                            {"추가 + 특대", 0, 100, 300, kLeftWrap, kBody},
                            {"2000000", 0, 134, 350, kPrintRight, kBody},
                            {"금액 오류", 350, 134, 512, kPrintRight, kBody},
                        }));
    EXPECT_EQ(rect.top, 134 + 34);

    // On a receipt the platform's total is printed as it was sent, unless it holds more
    // digits than an amount can.
    OrderRecord order = TakeOutOrder();
    // Twenty nines are more digits than an amount holds, so the receipt's total line shows the
    // error text after 25 spaces.
    order.delivery.order_total_price = "99999999999999999999";
    RecordingSurface page;
    PrinterRecord printer;
    DrawReceiptGdi(nullptr, &printer, order, CompanyRecord{}, page);
    bool total = false;
    for (const auto& c : page.calls) total = total || c.text == std::string(25, ' ') + "금액 오류";
    EXPECT_TRUE(total);
}

TEST(SystemPrinterDrawing, ReceiptPage) {
    RecordingSurface dc;
    OrderRecord order = TakeOutOrder();
    order.order_delivery_type = "1";
    order.cust_phone = "050-1234-5678";
    order.delivery.jibun_addr1 = "서울시";
    order.delivery.road_addr = "테헤란로";
    order.delivery.road_addr_num = "10";
    order.store_memo = "덜 맵게";
    order.dlvy_memo = "벨 누르지 마세요";
    CompanyRecord store;
    store.comp_nm = "Vorlan치킨";
    PrinterRecord printer;
    printer.is_head_use = 1;
    printer.head_text = "맛있게 드세요";
    printer.is_storeinfo_use = 1;
    printer.is_tail_use = 1;
    printer.tail_text = "감사합니다";
    printer.is_origin_use = 1;
    printer.origin_text = "닭: 국내산";
    DrawReceiptGdi(nullptr, &printer, order, store, dc);

    std::vector<std::string> texts;
    for (const auto& c : dc.calls) texts.push_back(c.text);
    // The store record sets only its name, so the store lines after it are drawn as empty texts or
    // as a label with nothing after it.
    EXPECT_EQ(texts, (std::vector<std::string>{"배달계산서",
                                               "맛있게 드세요",
                                               "배달: 2026-12-12 10:30:00",
                                               "----------------[고객정보]----------------",
                                               "No: A12",
                                               "전화: 050-1234-5678",
                                               "주소: 서울시",
                                               "      (테헤란로 10)",
                                               "----------------[사업자정보]--------------",
                                               "Vorlan치킨",
                                               "",
                                               "대표자: ",
                                               "",
                                               "",
                                               "주문내역",
                                               std::string(42, '-'),
                                               "김밥",
                                               "    2",
                                               "        6,000",
                                               std::string(42, '='),
                                               "합계",
                                               std::string(33, ' ') + "6,000",
                                               std::string(42, '='),
                                               "감사합니다",
                                               "닭: 국내산",
                                               "매장: 덜 맵게(수저포크 O)",
                                               "기사님 요청: 벨 누르지 마세요",
                                               "Zentoba <결제완료/카드>",
                                               "_"}));
    // Finds the first call that draws exactly this text; a missing text fails the test and yields
    // a zeroed Call, so the checks after it can still run.
    auto at = [&](const std::string& text) {
        for (const auto& c : dc.calls)
            if (c.text == text) return c;
        ADD_FAILURE() << text;
        return RecordingSurface::Call{};
    };
    // The title's height again between the head text and the time.
    EXPECT_EQ(at("맛있게 드세요").top, 65);
    // The head text's 34 px line, then 55 + 10 more, put the time at 164.
    EXPECT_EQ(at("배달: 2026-12-12 10:30:00").top, 65 + 34 + 65);
    // The total: label at the left, amount right-aligned on the same line, across the page.
    const auto label = at("합계");
    const auto amount = at(std::string(33, ' ') + "6,000");
    EXPECT_EQ(label.top, amount.top);
    EXPECT_EQ(amount.flags, kPrintRight);
    EXPECT_EQ(amount.left, 0);
    EXPECT_EQ(amount.right, 512);
    // A printed tail text leaves one line's space before the origin text.
    EXPECT_EQ(at("닭: 국내산").top, at("감사합니다").top + 34 + 34);
    // This test never selects a font first, so the receipt must end on Default, the surface's
    // starting font.
    EXPECT_EQ(dc.selected, PrintFontId::Default);
}

TEST(SystemPrinterDrawing, NoControlCharacterIsDrawnAndOriginLinesStayLines) {
    RecordingSurface dc;
    OrderRecord order = TakeOutOrder();
    // ESC p (cash drawer), GS ( E (printer settings), a C1 control and a menu name with ESC @.
    order.store_memo = "덜 맵게\x1bp0\x19\x7f";
    // The length 9 keeps the \x00 and the bytes after it, which a plain C string would cut off;
    // \xc2\x9b is a two-byte C1 control in UTF-8.
    order.dlvy_memo = std::string("벨\x1d(E\x06\x00\x0b", 9) + "\xc2\x9b";
    order.app_order_code = "A12\n";
    order.menu_detail =
        "<tr><menu>김밥\x1b@</menu><menucount>2</menucount><menuprice>3000</menuprice></tr>";
    PrinterRecord printer;
    printer.is_head_use = 1;
    printer.head_text = "맛있게\t드세요";
    printer.is_origin_use = 1;
    printer.origin_text = "닭: 국내산\r\n쌀: 국내산\n김: 국내산";
    DrawReceiptGdi(nullptr, &printer, order, CompanyRecord{}, dc);
    DrawKitchenTicketGdi(nullptr, &printer, order, dc);

    auto at = [&](const std::string& text) {
        for (const auto& c : dc.calls)
            if (c.text == text) return c;
        ADD_FAILURE() << text;
        return RecordingSurface::Call{};
    };
    // Bytes below 0x20 and DEL are checked directly. The texts below show that each control
    // character, the two-byte C1 one included, became one space while the rest of the text stayed.
    for (const auto& c : dc.calls)
        for (char ch : c.text)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << c;
    at("맛있게 드세요");
    at("No: A12 ");
    at("김밥 @");
    // The store memo appears on the receipt with its added note and on the kitchen ticket after
    // its label, and in both the spaces that replaced control characters stay at its end.
    at("매장: 덜 맵게 p0  (수저포크 O)");
    at("요청 사항: 덜 맵게 p0  ");
    at("기사님 요청: 벨 (E    ");
    // Each line of the origin text is drawn as a line of its own, one below the other.
    EXPECT_EQ(at("쌀: 국내산").top, at("닭: 국내산").top + 34);
    EXPECT_EQ(at("김: 국내산").top, at("쌀: 국내산").top + 34);
}

TEST(SystemPrinterDrawing, TitleIsCentredOnThePrinterPage) {
    // A real Qt surface draws on an image with the printer's page width and dots per inch, one
    // inch being 0.0254 m, so the fonts are sized as they would be on the printer.
    QImage page(kPrintPageWidth, 200, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(kPrinterDpi / 0.0254 + 0.5);
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    page.fill(Qt::white);
    {
        // The painter lives in the enclosing block, so it ends painting before the pixels are
        // read.
        QPainter painter(&page);
        QtPrintSurface surface(painter);
        OrderRecord order = TakeOutOrder();
        order.order_delivery_type = "1";
        PrinterRecord printer;
        DrawKitchenTicketGdi(nullptr, &printer, order, surface);
    }
    // The ink of the title band (above the first body line).
    int left = page.width(), right = -1, bottom = -1;
    // Rows 0–64 are scanned, and any pixel darker than mid-grey counts as ink.
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no title drawn";
    // A centred title leaves equal margins on both sides, within 4 px.
    EXPECT_NEAR(left, page.width() - 1 - right, 4) << left << ".." << right;
    EXPECT_GT(right - left, 100) << "a 55 px heavy title";
    EXPECT_GT(bottom, 30);
}

// A file that cannot be opened reads as an empty string, which the ASSERT in the job test catches.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts page objects; the [^s] keeps the /Pages tree node from being counted as a page.
int PageCount(const std::string& pdf) {
    std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST(SystemPrinterJobs, OneDocumentPerCopyIntoPdf) {
    TempProgramFolder folder;
    const std::string out = folder.File("pdf");
    std::filesystem::create_directories(out);
    // Only "Kitchen PDF" exists for this lookup, and its jobs are written as PDF files into out.
    SetPrinterDeviceLookup([&](const std::string& name, PrinterDevice& device) {
        if (name != "Kitchen PDF") return false;
        device.printer_name = name;
        device.pdf_folder = out;
        return true;
    });

    OrderRecord order = TakeOutOrder();
    CompanyRecord store;
    store.comp_nm = "Vorlan치킨";
    PrinterRecord printer;
    printer.comp_nm = "Vorlan치킨";
    printer.com_no = "Kitchen PDF";
    printer.default_ch_cnt = 2;
    printer.default_rc_cnt = 1;
    // Two kitchen tickets and one receipt give three separate documents, numbered 1 to 3, each of
    // one page; 512 px at 180 dpi is 512 / 180 × 72 = 204.8 pt.
    EXPECT_EQ(PrintOrderSerial(order, store, printer), kPrintJobDone);

    for (int i = 1; i <= 3; ++i) {
        std::string pdf = ReadAll(out + "/MyDocument-" + std::to_string(i) + ".pdf");
        ASSERT_FALSE(pdf.empty()) << i;
        EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
        EXPECT_EQ(PageCount(pdf), 1) << i;
        // FE FF opens a PDF text string in UTF-16BE, so the document name is written in Unicode.
        EXPECT_NE(pdf.find("/Title (\xfe\xff"), std::string::npos) << "document name";
        EXPECT_NE(pdf.find("NotoSansCJK"), std::string::npos)
            << "the print fonts resolve to the CJK face";
        // 512 px at 180 dpi: 204.8 pt wide (the PDF writer rounds it).
        EXPECT_TRUE(std::regex_search(pdf, std::regex("/MediaBox \\[0 0 20(4\\.[78]|5[. ])"))) << i;
    }
    EXPECT_FALSE(std::filesystem::exists(out + "/MyDocument-4.pdf"));

    // A reprint of both with no ticket copies: one receipt.
    order.print_state = 3;
    order.print_type = 3;
    printer.default_ch_cnt = 0;
    printer.default_rc_cnt = 2;
    // The folder is emptied so that the files checked next can only come from this reprint.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    EXPECT_EQ(PrintOrderSerial(order, store, printer), kPrintJobDone);
    EXPECT_TRUE(std::filesystem::exists(out + "/MyDocument-1.pdf"));
    // The receipt count of 2 still gives one document on this reprint.
    EXPECT_FALSE(std::filesystem::exists(out + "/MyDocument-2.pdf"));

    // Unknown printers, and states that print nothing, touch no printer.
    printer.com_no = "Hall PDF";
    EXPECT_EQ(PrintOrderSerial(order, store, printer), kPrintJobNoPrinter);
    // With print_type 0, and below with order status C, nothing is printed, so even the unknown
    // printer gives kPrintJobDone.
    order.print_type = 0;
    EXPECT_EQ(PrintOrderSerial(order, store, printer), kPrintJobDone);
    order.print_state = 1;
    order.order_status = "C";
    EXPECT_EQ(PrintOrderSerial(order, store, printer), kPrintJobDone);
    // The default lookup is put back because the one set here refers to out, which ends with this
    // test.
    SetPrinterDeviceLookup({});
}

TEST(SystemPrinterJobs, UnknownSystemPrinter) {
    TempProgramFolder folder;
    PrinterDevice device;
    // GetPrinterDevice answers false for an unknown name, whether or not a device is given to
    // fill.
    EXPECT_FALSE(GetPrinterDevice("Zentoba No Such Printer", &device));
    EXPECT_FALSE(GetPrinterDevice("Zentoba No Such Printer", nullptr));
    OrderRecord order = TakeOutOrder();
    order.print_state = 1;
    PrinterRecord printer;
    printer.com_no = "com3";  // only an upper-case COM is a serial port
    printer.default_rc_cnt = 1;
    // The lower-case name is looked up as a system printer, and no such printer is found.
    EXPECT_EQ(PrintOrderSerial(order, CompanyRecord{}, printer), kPrintJobNoPrinter);
}

// A system printer that is not there, or that takes no job: the box names the store and the
// printer, and a job that was refused ends at its first copy.
TEST(SystemPrinterJobs, FailedJobsGiveTheirBox) {
    TempProgramFolder folder;
    ScopedLogLevel log('i');
    SetPrinterDeviceLookup([&](const std::string& name, PrinterDevice& device) {
        if (name != "Kitchen PDF") return false;
        device.printer_name = name;
        device.pdf_folder = folder.File("no-such-folder");  // no job can be started there
        return true;
    });
    OrderRecord order = TakeOutOrder();
    order.print_state = 1;
    CompanyRecord store;
    store.comp_nm = "분식나라";
    PrinterRecord printer;
    printer.com_no = "Kitchen PDF";
    printer.default_ch_cnt = 2;
    printer.default_rc_cnt = 1;
    std::string box;
    // The refused job returns kPrintJobNotSent and fills box; the log line is there because of the
    // 'i' level set above.
    EXPECT_EQ(PrintOrderSerial(order, store, printer, &box), kPrintJobNotSent);
    EXPECT_EQ(box,
              "출력물을 프린터로 보내지 못했습니다.\n[분식나라] 프린터(Kitchen PDF)\n프린터의 "
              "전원과 용지를 확인해 주세요.");
    EXPECT_NE(folder.ReadLog().find("[CManagePrinterDlg::PrintOrderSerial] Kitchen PDF: the print "
                                    "system refused the job"),
              std::string::npos);

    printer.com_no = "Hall";
    // The same box is filled again, and its earlier message is replaced by the one for a printer
    // that does not exist.
    EXPECT_EQ(PrintOrderSerial(order, store, printer, &box), kPrintJobNoPrinter);
    EXPECT_EQ(box,
              "장치를 연결할 수 없습니다.\n[분식나라] 프린터(Hall)\n이 이름의 프린터가 없습니다. "
              "출력물 설정의 프린터를 확인해 주세요.");
    SetPrinterDeviceLookup({});
}

}  // namespace
