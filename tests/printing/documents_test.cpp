// Kitchen tickets and receipts as ESC/POS bytes, spelled out from the documents' layout.
#include <gtest/gtest.h>

#include "printing/document_texts.h"
#include "printing/kitchen_ticket.h"
#include "printing/receipt.h"
#include "printing_test_support.h"

namespace {

using namespace escpos;

// Six CR LF pairs: the blank run that every expected document in this file ends with, just before
// kCut.
std::string Feed() {
    return kCrLf + kCrLf + kCrLf + kCrLf + kCrLf + kCrLf;
}

// A take-out order (kind "2") with one menu and one option. The option line repeats the menu
// count, so its price is 500 × 1 × 2 = 1,000, next to the menu's 3,000 × 2 = 6,000. Paytype "1"
// prints as "<결제완료/카드>" after the app name.
OrderRecord TakeOutOrder() {
    OrderRecord o;
    o.order_delivery_type = "2";
    o.app_order_code = "A12";
    o.order_datetime = "2026-12-12 10:30:00";
    o.menu_detail =
        "<tr><menu>김밥</menu><menucount>2</menucount><menuprice>3000</menuprice>"
        "<option>맛</option><item>매운맛</item><itemamount>1</itemamount><itemprice>500</"
        "itemprice></tr>";
    o.app_nm = "Zentoba";
    o.paytype = "1";
    return o;
}

// A delivery order (kind "1"). Its distance "1234" prints as "1.23 km" and paytype "4" as
// "<만나서결제/현금>". Several tests start from it, then change the kind or clear the memos.
OrderRecord DeliveryOrder() {
    OrderRecord o;
    o.order_delivery_type = "1";
    o.app_order_code = "B7";
    o.order_datetime = "2026-12-12 11:00:00";
    o.delivery.distance = "1234";
    o.store_memo = "덜 맵게";
    o.dlvy_memo = "문 앞에 두세요";
    o.menu_detail =
        "<tr><menu>피자</menu><menucount>1</menucount><menuprice>20000</menuprice></tr>";
    o.app_nm = "Zentoba";
    o.paytype = "4";
    return o;
}

// A menu line is a 22-column name field, then a count right-aligned in 4, then a price with
// thousands separators right-aligned in 16, so 42 columns in all. A Hangul syllable counts as two
// columns: 4 + 18 here, and 10 + "20,000" for the price.
const std::string kPizzaLine =
    Mode(0) + K("피자") + Spaces(18) + "   1" + Spaces(10) + "20,000" + kNormal + kCrLf;

// Title size 3 with bold gives Mode(0x38), order number size 1 gives Mode(0x20), and a bold date
// gives Mode(0x08). Across these expectations, sizes 1, 2 and 3 map to 0x20, 0x10 and 0x30, and
// bold adds 0x08.
TEST(KitchenTicket, TakeOut) {
    PrinterRecord printer;
    printer.font_sz_ch_title = 3;
    printer.font_bd_ch_title = 1;
    printer.font_sz_ch_order_no = 1;
    printer.font_bd_ch_date = 1;
    // After the take-out date line comes "kCrLf + kNormal + kCrLf", an empty line that the
    // table-order ticket leaves out.
    const std::string expected =
        kInit + Align(1) + Mode(0x38) + K("포장전표") + kNormal + kCrLf + kCrLf +  //
        Align(0) + Mode(0x20) + "No: A12" + kNormal + kCrLf +                      //
        Mode(0) +  // the distance/table style: a take-out has neither
        kNormal + Mode(0x08) + K("포장: 2026-12-12 10:30:00") + kCrLf + kNormal + kCrLf +     //
        Rule('=') +                                                                           //
        Mode(0) + K("김밥") + Spaces(18) + "   2" + Spaces(11) + "6,000" + kNormal + kCrLf +  //
        Mode(0) + K("맛 + 매운맛") + Spaces(11) + "   2" + Spaces(11) + "1,000" + kNormal +
        kCrLf +              //
        Rule('=') + kCrLf +  //
        Align(1) + Mode(0) + K("Zentoba <결제완료/카드>") + kNormal + kCrLf + Feed() + kCut;
    EXPECT_EQ(BuildKitchenTicketEscPos(TakeOutOrder(), nullptr, &printer), expected);
}

// The distance line uses dist_tb size 1 (0x20) and ends without kNormal, so its reset comes at the
// start of the date line. The app line has size 1 plus bold, which gives 0x28.
TEST(KitchenTicket, DeliveryWithDistanceAndMemos) {
    PrinterRecord printer;
    printer.font_sz_ch_dist_tb = 1;
    printer.font_bd_rc_store_memo = 1;  // the ticket's memos and app line use the receipt's sizes
    printer.font_sz_rc_dlvy_memo = 2;
    printer.font_sz_rc_app = 1;
    printer.font_bd_rc_app = 1;
    const std::string expected =
        kInit + Align(1) + Mode(0) + K("배달전표") + kNormal + kCrLf + kCrLf +          //
        Align(0) + Mode(0) + "No: B7" + kNormal + kCrLf +                               //
        Mode(0x20) + K("거리: 1.23 km") + kCrLf +                                       //
        kNormal + Mode(0) + K("배달: 2026-12-12 11:00:00") + kCrLf + kNormal + kCrLf +  //
        Mode(0x08) + K("요청 사항: 덜 맵게") + kNormal + kCrLf +                        //
        Mode(0x10) + K("기사님 요청: 문 앞에 두세요") + kNormal + kCrLf +               //
        Rule('=') + kPizzaLine + Rule('=') + kCrLf +                                    //
        Align(1) + Mode(0x28) + K("Zentoba <만나서결제/현금>") + kNormal + kCrLf + Feed() + kCut;
    EXPECT_EQ(BuildKitchenTicketEscPos(DeliveryOrder(), nullptr, &printer), expected);
}

// Kind "5" titles the ticket 매장전표 and shows the table name where a delivery shows the distance,
// here bold (0x08). The date line is the bare order time with no prefix, and the cleared memos
// leave no memo lines.
TEST(KitchenTicket, TableOrderHasNoEmptyLineAfterTheTime) {
    OrderRecord order = DeliveryOrder();
    order.order_delivery_type = "5";
    order.table_nm = "3번";
    order.store_memo.clear();
    order.dlvy_memo.clear();
    PrinterRecord printer;
    printer.font_bd_ch_dist_tb = 1;
    const std::string expected =
        kInit + Align(1) + Mode(0) + K("매장전표") + kNormal + kCrLf + kCrLf +  //
        Align(0) + Mode(0) + "No: B7" + kNormal + kCrLf +                       //
        Mode(0x08) + K("테이블: 3번") + kCrLf +                                 //
        kNormal + Mode(0) + "2026-12-12 11:00:00" + kNormal + kCrLf +           //
        Rule('=') + kPizzaLine + Rule('=') + kCrLf +                            //
        Align(1) + Mode(0) + K("Zentoba <만나서결제/현금>") + kNormal + kCrLf + Feed() + kCut;
    EXPECT_EQ(BuildKitchenTicketEscPos(order, nullptr, &printer), expected);
}

// A default PrinterRecord makes every Mode 0. Kinds 3 and 4 print the reservation date, and kind 3
// also the people count. Their dateLine ends in kCrLf, so the match also requires the empty line
// after it. Kind 9 gets an empty title and the bare order time.
TEST(KitchenTicket, TitlesAndDateLinesByKind) {
    struct Case {
        const char* kind;
        std::string title, dateLine;
    } cases[] = {
        {"3", K("방문예약전표"), K("방문예약: 2026-12-24 19:00 (4명)") + kCrLf},
        {"4", K("배달예약전표"), K("배달예약: 2026-12-24 19:00") + kCrLf},
        {"9", "", "2026-12-12 11:00:00"},
    };
    for (const Case& c : cases) {
        OrderRecord order = DeliveryOrder();
        order.order_delivery_type = c.kind;
        order.order_reservation_date = "2026-12-24 19:00";
        // The people count is set from the character '4' and prints as "(4명)".
        order.order_reservation_people = '4';
        PrinterRecord printer;
        std::string bytes = BuildKitchenTicketEscPos(order, nullptr, &printer);
        const std::string top = kInit + Align(1) + Mode(0) + c.title + kNormal + kCrLf;
        // Only the title and one date line are compared per kind; streaming c.kind labels a
        // failure with the kind that caused it.
        EXPECT_EQ(bytes.substr(0, top.size()), top) << c.kind;
        EXPECT_NE(bytes.find(kNormal + Mode(0) + c.dateLine + kNormal + kCrLf), std::string::npos)
            << c.kind;
    }
}

// With a layout and a null printer, the default layout gives the title Mode(0x30). The distance
// prints as 2.02 km although the order holds 1234. The reservation line joins the distance block
// under dist_tb bold, and the date line holds the order time alone at date size 2 (0x10). The
// delivery memo is prefixed "배달: " instead of "기사님 요청: ".
TEST(KitchenTicket, SampleShowsFixedDistanceAndTimeAlone) {
    OrderRecord order = DeliveryOrder();
    order.order_delivery_type = "4";
    order.order_reservation_date = "2026-12-24 19:00";
    order.store_memo.clear();
    PrintLayout layout;  // title 확대, the rest normal
    layout.dist_tb.bold = 1;
    layout.date.size = 2;
    layout.dlvy_memo.bold = 1;
    const std::string expected =
        kInit + Align(1) + Mode(0x30) + K("배달예약전표") + kNormal + kCrLf + kCrLf +        //
        Align(0) + Mode(0) + "No: B7" + kNormal + kCrLf +                                    //
        Mode(0x08) + K("거리: 2.02 km") + kCrLf + K("배달예약: 2026-12-24 19:00") + kCrLf +  //
        kNormal + Mode(0x10) + "2026-12-12 11:00:00" + kNormal + kCrLf +                     //
        Mode(0x08) + K("배달: 문 앞에 두세요") + kNormal + kCrLf +                           //
        Rule('=') + kPizzaLine + Rule('=') + kCrLf +                                         //
        Align(1) + Mode(0) + K("Zentoba <만나서결제/현금>") + kNormal + kCrLf + Feed() + kCut;
    EXPECT_EQ(BuildKitchenTicketEscPos(order, &layout, nullptr), expected);
}

// get_zentoba_addr is set alongside the jibun parts, but the expected address is built from the
// jibun parts. dc_price "-1000" prints as a "전체할인" line of 1,000 without its sign, and dlvy_price
// as "배달팁". 18,000 − 1,000 + 3,000 = 20,000 agrees with order_total_price. disposable_check 1
// gives "(수저포크 X)".
OrderRecord ReceiptOrder() {
    OrderRecord o;
    o.order_delivery_type = "1";
    o.app_order_code = "C3";
    o.order_datetime = "2026-12-12 18:00:00";
    o.cust_phone = "050-1234-5678";
    o.delivery.jibun_addr1 = "서울시";
    o.delivery.jibun_addr2 = "강남구";
    o.delivery.jibun_addr3 = "역삼동";
    o.delivery.jibun_addr_num = "123-4";
    o.delivery.addr_detail = "101호";
    o.delivery.road_addr = "테헤란로";
    o.delivery.road_addr_num = "10";
    o.delivery.get_zentoba_addr = "not printed";
    o.store_memo = "덜 맵게";
    o.disposable_check = 1;
    o.dlvy_memo = "벨 누르지 마세요";
    o.menu_detail =
        "<tr><menu>치킨</menu><menucount>1</menucount><menuprice>18000</menuprice></tr>";
    o.dc_price = "-1000";
    o.dlvy_price = "3000";
    o.delivery.order_total_price = "20000";
    o.app_nm = "Zentoba";
    o.paytype = "2";
    return o;
}

// In the expectations these become the business block: name, biz_no, "대표자: " with the owner, the
// jibun parts plus detail joined by spaces, then the phone.
CompanyRecord Store() {
    CompanyRecord s;
    s.comp_nm = "Vorlan치킨";
    s.biz_no = "123-12-12345";
    s.owner_nm = "홍길동";
    s.jibun_addr1 = "서울시";
    s.jibun_addr2 = "마포구";
    s.jibun_addr_num = "45";
    s.addr_detail = "1층";
    s.shop_phone = "070-1234-1234";
    return s;
}

// Counting Hangul as two columns, both rules are 42 wide: 16 + 10 + 16 and 16 + 12 + 14. The
// heading centres the 8-column "주문내역" with (42 − 8) / 2 = 17 spaces.
const std::string kCustomerRule =
    std::string(16, '-') + K("[고객정보]") + std::string(16, '-') + kCrLf;
const std::string kBusinessRule =
    std::string(16, '-') + K("[사업자정보]") + std::string(14, '-') + kCrLf;
const std::string kOrderHeading = Rule('=') + Spaces(17) + K("주문내역") + kCrLf + Rule('-');

// The receipt runs in this order: title, head text, date, customer block, business block, order
// lines, total, tail, origin, store memo with its cutlery mark, delivery memo, then the app line.
// The total line carries no Mode at all, so sum_price bold shows nowhere either. Address size 2
// gives 0x10; the road address follows at Mode(0), indented six spaces, in parentheses.
TEST(Receipt, DeliveryWithCustomerAndBusinessBlocksAndAllTexts) {
    PrinterRecord printer;
    printer.is_head_use = 1;
    printer.head_text = "맛있게 드세요";
    printer.is_storeinfo_use = 1;
    printer.is_tail_use = 1;
    printer.tail_text = "감사합니다";
    printer.is_origin_use = 1;
    printer.origin_text = "닭: 국내산";
    printer.font_sz_rc_title = 3;
    printer.font_bd_rc_title = 1;
    printer.font_bd_rc_date = 1;
    printer.font_sz_rc_order_no = 1;
    printer.font_sz_rc_cust_old_addr = 2;
    printer.font_sz_rc_sum_price = 3;  // the total ignores it
    printer.font_bd_rc_sum_price = 1;
    printer.font_bd_rc_origin = 1;
    printer.font_bd_rc_store_memo = 1;
    const std::string expected =
        kInit + Align(1) + Mode(0x38) + K("배달계산서") + kNormal + kCrLf + kCrLf + Align(0) +    //
        Mode(0) + K("맛있게 드세요") + kNormal + kCrLf + kCrLf +                                  //
        Mode(0x08) + K("배달: 2026-12-12 18:00:00") + kCrLf + kNormal + kCrLf +                   //
        kCustomerRule +                                                                           //
        Mode(0x20) + "No: C3" + kNormal + kCrLf +                                                 //
        Mode(0) + K("전화: 050-1234-5678") + kNormal + kCrLf +                                    //
        Mode(0x10) + K("주소: 서울시 강남구 역삼동 123-4 101호") + kNormal + kCrLf +              //
        Mode(0) + K("      (테헤란로 10)") + kNormal + kCrLf +                                    //
        kBusinessRule +                                                                           //
        Mode(0) + K("Vorlan치킨") + kNormal + kCrLf +                                             //
        Mode(0) + "123-12-12345" + kNormal + kCrLf +                                              //
        Mode(0) + K("대표자: 홍길동") + kNormal + kCrLf +                                         //
        Mode(0) + K("서울시 마포구 45 1층") + kNormal + kCrLf +                                   //
        Mode(0) + "070-1234-1234" + kNormal + kCrLf +                                             //
        kOrderHeading +                                                                           //
        Mode(0) + K("치킨") + Spaces(18) + "   1" + Spaces(10) + "18,000" + kNormal + kCrLf +     //
        Mode(0) + K("전체할인") + Spaces(14) + "   1" + Spaces(11) + "1,000" + kNormal + kCrLf +  //
        Mode(0) + K("배달팁") + Spaces(16) + "   1" + Spaces(11) + "3,000" + kNormal + kCrLf +    //
        Rule('=') +                                                                               //
        K("합계") + Spaces(32) + "20,000" + kNormal + kCrLf +                                     //
        Rule('=') + kCrLf +                                                                       //
        Mode(0) + K("감사합니다") + kNormal + kCrLf + kCrLf +                                     //
        Mode(0x08) + K("닭: 국내산") + kNormal + kCrLf + kCrLf +                                  //
        Mode(0x08) + K("매장: 덜 맵게(수저포크 X)") + kNormal + kCrLf +                           //
        Mode(0) + K("기사님 요청: 벨 누르지 마세요") + kNormal + kCrLf + kCrLf +                  //
        Align(1) + Mode(0) + K("Zentoba <결제완료/휴대폰>") + kNormal + kCrLf + Feed() + kCut;
    EXPECT_EQ(BuildReceiptEscPos(ReceiptOrder(), Store(), nullptr, &printer), expected);
}

// A customer's memo holding printer commands: ESC p opens the cash drawer, GS ( E rewrites the
// printer's stored settings (its serial speed here); a menu name holds ESC @.
const std::string kDrawerKick = "\x1bp0\x19\x7f";
// The explicit length 11 is needed because the bytes include a NUL, and building from the pointer
// alone would stop there. "9600" is a separate literal because its digits are hex digits and would
// otherwise be read into the \x01 escape.
const std::string kSetSerialSpeed(
    "\x1d(E\x06\x00\x0b\x01"
    "9600",
    11);

// Starts from ReceiptOrder and puts control bytes into both memos and into a menu name.
OrderRecord HostileOrder() {
    OrderRecord o = ReceiptOrder();
    o.store_memo = "덜 맵게" + kDrawerKick;
    o.dlvy_memo = "벨" + kSetSerialSpeed;
    o.menu_detail =
        "<tr><menu>치킨\x1b@</menu><menucount>1</menucount><menuprice>18000</menuprice></tr>";
    return o;
}

// The commands a document writes itself, taken out: what is left must hold no control byte
// but the line ends.
void ExpectOnlyOwnCommands(std::string doc) {
    for (const std::string& command : {kInit, kCut, Align(0), Align(1), Mode(0), Mode(0x08),
                                       Mode(0x10), Mode(0x18), Mode(0x20), Mode(0x28)})
        for (std::size_t at; (at = doc.find(command)) != std::string::npos;)
            doc.erase(at, command.size());
    // CR LF pairs are skipped as one unit, while a lone CR or LF counts as a control byte. Bytes
    // of 0x80 and above pass, so multibyte text does not trip the check.
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const auto b = static_cast<unsigned char>(doc[i]);
        if (b == '\r' && i + 1 < doc.size() && doc[i + 1] == '\n') {
            ++i;
            continue;
        }
        EXPECT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b) << " at " << i;
    }
}

// Each control byte, NUL and DEL included, prints as one space. ESC p 0 0x19 0x7F becomes " p0  ",
// and the GS command becomes " (E" plus four blanks. The blanked menu name still fills the
// 22-column field: 4 + 2 + 16.
TEST(HostileTexts, MemoCommandsPrintAsBlanksOnTheTicket) {
    PrinterRecord printer;
    printer.font_bd_rc_store_memo = 1;
    printer.font_sz_rc_dlvy_memo = 2;
    const std::string ticket = BuildKitchenTicketEscPos(HostileOrder(), nullptr, &printer);
    EXPECT_NE(ticket.find(Mode(0x08) + K("요청 사항: 덜 맵게") + " p0  " + kNormal + kCrLf),
              std::string::npos);
    EXPECT_NE(ticket.find(Mode(0x10) + K("기사님 요청: 벨") + " (E    9600" + kNormal + kCrLf),
              std::string::npos);
    EXPECT_NE(ticket.find(Mode(0) + K("치킨") + " @" + Spaces(16) + "   1"), std::string::npos);
    ExpectOnlyOwnCommands(ticket);
}

// The head text is blanked the same way, and the phone's ESC becomes a space. The origin text's CR
// LF stays a line break inside one bold span. The store memo is Mode(0) here because no bold is
// set.
TEST(HostileTexts, MemoCommandsPrintAsBlanksOnTheReceiptAndOriginLinesStayLines) {
    PrinterRecord printer;
    printer.is_head_use = 1;
    printer.head_text = "맛있게\x1bp0\x19\x7f드세요";
    printer.is_origin_use = 1;
    printer.origin_text = "닭: 국내산\r\n쌀: 국내산";
    printer.font_bd_rc_origin = 1;
    OrderRecord order = HostileOrder();
    // Split so the hex escape does not take in "B1", whose characters are hex digits.
    order.cust_phone =
        "050\x1b"
        "B1";  // ESC B n: the buzzer
    const std::string receipt = BuildReceiptEscPos(order, Store(), nullptr, &printer);
    EXPECT_NE(receipt.find(Mode(0) + K("맛있게") + " p0  " + K("드세요") + kNormal + kCrLf + kCrLf),
              std::string::npos);
    EXPECT_NE(receipt.find(Mode(0) + K("전화: 050 B1") + kNormal + kCrLf), std::string::npos);
    EXPECT_NE(
        receipt.find(Mode(0) + K("매장: 덜 맵게") + " p0  " + K("(수저포크 X)") + kNormal + kCrLf),
        std::string::npos);
    EXPECT_NE(receipt.find(Mode(0) + K("기사님 요청: 벨") + " (E    9600" + kNormal + kCrLf),
              std::string::npos);
    // The origin text prints as two lines in its style, then the receipt's empty line.
    EXPECT_NE(receipt.find(Mode(0x08) + K("닭: 국내산") + kCrLf + K("쌀: 국내산") + kNormal +
                           kCrLf + kCrLf),
              std::string::npos);
    ExpectOnlyOwnCommands(receipt);
}

// No address lines print for take-out, although the order holds an address. The cleared discount
// and tip add no lines. With an empty memo the cutlery mark still prints, as O for
// disposable_check 0. Without a delivery memo, no empty line comes before the app line.
TEST(Receipt, TakeOutWithoutBlocksStillShowsTheCutleryMark) {
    OrderRecord order = ReceiptOrder();
    order.order_delivery_type = "2";
    order.store_memo.clear();
    order.disposable_check = 0;
    order.dlvy_memo.clear();
    order.dc_price.clear();
    order.dlvy_price.clear();
    order.delivery.order_total_price = "18000";
    PrinterRecord printer;
    const std::string expected =
        kInit + Align(1) + Mode(0) + K("포장계산서") + kNormal + kCrLf + kCrLf + Align(0) +    //
        Mode(0) + K("포장: 2026-12-12 18:00:00") + kCrLf + kNormal + kCrLf +                   //
        kCustomerRule +                                                                        //
        Mode(0) + "No: C3" + kNormal + kCrLf +                                                 //
        Mode(0) + K("전화: 050-1234-5678") + kNormal + kCrLf +                                 //
        kOrderHeading +                                                                        //
        Mode(0) + K("치킨") + Spaces(18) + "   1" + Spaces(10) + "18,000" + kNormal + kCrLf +  //
        Rule('=') + K("합계") + Spaces(32) + "18,000" + kNormal + kCrLf + Rule('=') + kCrLf +  //
        Mode(0) + K("매장: (수저포크 O)") + kNormal + kCrLf +                                  //
        Align(1) + Mode(0) + K("Zentoba <결제완료/휴대폰>") + kNormal + kCrLf + Feed() + kCut;
    EXPECT_EQ(BuildReceiptEscPos(order, Store(), nullptr, &printer), expected);
}

// Both the option amount, 999,999,999,999,999 × 1 × 2,000,000 (about 2 × 10^21), and the 20-digit
// total exceed the largest signed 64-bit value, about 9.22 × 10^18.
TEST(Receipt, AmountsBeyondWhatCanBeComputedPrintAsErrors) {
    OrderRecord order = ReceiptOrder();
    order.menu_detail =
        "<tr><menu>단체 도시락</menu><menucount>2000000</menucount><menuprice>6000</menuprice>"
        "<option>추가</option><item>특대</item><itemamount>1</itemamount>"
        "<itemprice>999999999999999</itemprice></tr>";
    order.delivery.order_total_price = "99999999999999999999";
    PrinterRecord printer;
    const std::string receipt = BuildReceiptEscPos(order, Store(), nullptr, &printer);
    // The seven-digit count overruns its 4-column field, while the price field stays 16 wide: 7
    // blanks plus the 9 columns of "금액 오류". The total line matches it: 4 + 29 + 9 = 42.
    EXPECT_NE(receipt.find(Mode(0) + K("추가 + 특대") + Spaces(11) + "2000000" + Spaces(7) +
                           K("금액 오류") + kNormal + kCrLf),
              std::string::npos);
    EXPECT_NE(receipt.find(K("합계") + Spaces(29) + K("금액 오류") + kNormal + kCrLf),
              std::string::npos);
}

// With the head on but its text empty, a Mode(0x20) line with nothing in it prints, then an empty
// line. The table line joins the customer block after the phone at size 3 (0x30).
TEST(Receipt, TableOrderAndEmptyHeadText) {
    OrderRecord order = ReceiptOrder();
    order.order_delivery_type = "5";
    order.table_nm = "T1";
    PrinterRecord printer;
    printer.is_head_use = 1;  // switched on with no text: an empty line and one more
    printer.font_sz_rc_head = 1;
    printer.font_sz_rc_dist_tb = 3;
    std::string bytes = BuildReceiptEscPos(order, Store(), nullptr, &printer);
    const std::string top = kInit + Align(1) + Mode(0) + K("매장계산서") + kNormal + kCrLf + kCrLf +
                            Align(0) + Mode(0x20) + kNormal + kCrLf + kCrLf +  //
                            Mode(0) + "2026-12-12 18:00:00" + kNormal + kCrLf + kCustomerRule +
                            Mode(0) + "No: C3" + kNormal + kCrLf + Mode(0) +
                            K("전화: 050-1234-5678") + kNormal + kCrLf + Mode(0x30) +
                            K("테이블: T1") + kNormal + kCrLf + kOrderHeading;
    EXPECT_EQ(bytes.substr(0, top.size()), top);
    // No address line prints for a table order.
    EXPECT_EQ(bytes.find(K("주소: ")), std::string::npos);
}

// With a layout, the head and origin texts come from g_receiptHeadText and g_receiptOriginText.
TEST(Receipt, SampleUsesThePageTexts) {
    g_receiptHeadText = "[머리말]";
    g_receiptOriginText = "[원산지]";
    PrintLayout layout;
    layout.is_head_use = 1;
    layout.is_storeinfo_use = 0;
    layout.is_origin_use = 1;
    // Store memo size 1 moves the memo into the customer block at 0x20, without the cutlery mark.
    // With storeinfo off there is no business block, and no tail prints before the origin.
    layout.store_memo.size = 1;
    OrderRecord order = ReceiptOrder();
    std::string bytes = BuildReceiptEscPos(order, Store(), &layout, nullptr);
    // Cleared right after the build so that later documents read empty globals.
    g_receiptHeadText.clear();
    g_receiptOriginText.clear();
    const std::string top =
        kInit + Align(1) + Mode(0x30) + K("배달계산서") + kNormal + kCrLf + kCrLf + Align(0) +
        Mode(0) + K("[머리말]") + kNormal + kCrLf + kCrLf +  //
        Mode(0) + "2026-12-12 18:00:00" + kNormal + kCrLf + kCustomerRule + Mode(0) + "No: C3" +
        kNormal + kCrLf + Mode(0) + K("전화: 050-1234-5678") + kNormal + kCrLf + Mode(0) +
        K("주소: 서울시 강남구 역삼동 123-4 101호") + kNormal + kCrLf + Mode(0) +
        K("      (테헤란로 10)") + kNormal + kCrLf +
        // the memo joins the customer, without the cutlery mark
        Mode(0x20) + K("매장: 덜 맵게") + kNormal + kCrLf + kOrderHeading;
    EXPECT_EQ(bytes.substr(0, top.size()), top);
    const std::string end = Rule('=') + kCrLf + Mode(0) + K("[원산지]") + kNormal + kCrLf + kCrLf +
                            Mode(0) + K("기사님 요청: 벨 누르지 마세요") + kNormal + kCrLf + kCrLf +
                            Align(1);
    EXPECT_NE(bytes.find(end), std::string::npos);
    EXPECT_EQ(bytes.find(K("수저포크")), std::string::npos);
}

// CustomerAddress joins the non-empty jibun parts with single spaces. The road address is "(" +
// road_addr + " " + road_addr_num + ")", keeping the space when the number is empty. Without jibun
// parts the platform address is trimmed and the detail appended. With sample true the platform
// fields are ignored.
TEST(DocumentTexts, CustomerAddresses) {
    struct Case {
        const char* what;
        // The captureless lambdas below convert to this function pointer.
        void (*fill)(OrderDeliveryPart&);
        bool sample;
        std::string address, road;
    } cases[] = {
        {"jibun parts",
         [](OrderDeliveryPart& d) {
             d.jibun_addr1 = "서울시";
             d.jibun_addr4 = "리";
             d.road_addr = "로";
         },
         false, "서울시 리", "(로 )"},
        {"platform address without a jibun address",
         [](OrderDeliveryPart& d) {
             d.get_zentoba_addr = " 서울 강남구 역삼동 1 ";
             d.get_zentoba_road = "테헤란로 1";
         },
         false, "서울 강남구 역삼동 1", "(테헤란로 1)"},
        {"platform address with a detail",
         [](OrderDeliveryPart& d) {
             d.get_zentoba_addr = "서울 역삼동 1";
             d.addr_detail = "2층";
         },
         false, "서울 역삼동 1 2층", ""},
        {"the sample keeps to the jibun parts",
         [](OrderDeliveryPart& d) {
             d.get_zentoba_addr = "서울 역삼동 1";
             d.get_zentoba_road = "테헤란로 1";
             d.addr_detail = "2층";
         },
         true, "2층", ""},
    };
    for (const Case& c : cases) {
        OrderRecord order;
        c.fill(order.delivery);
        EXPECT_EQ(CustomerAddress(order, c.sample), c.address) << c.what;
        EXPECT_EQ(CustomerRoadAddress(order, c.sample), c.road) << c.what;
    }
}

}  // namespace
