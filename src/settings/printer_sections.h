#pragma once
#include <array>
#include <string>

#include "core/printer_record.h"
#include "printing/print_layout.h"

// The sections of the kitchen ticket (전표) and the receipt (계산서) as the printer page offers
// them in its section box, with the layout section and the printer record's fields each one
// edits. The ticket's payment line has no fields of its own: it keeps the layout's start values.

enum PrintOutput : int { kOutputTicket = 0, kOutputReceipt = 1 };

struct PrintSection {
    const char* name;
    PrintLayoutSection PrintLayout::*layout;
    int PrinterRecord::*size;
    int PrinterRecord::*bold;
};

inline constexpr std::array<PrintSection, 6> kTicketSections{{
    {"제목", &PrintLayout::title, &PrinterRecord::font_sz_ch_title,
     &PrinterRecord::font_bd_ch_title},
    {"주문번호", &PrintLayout::order_no, &PrinterRecord::font_sz_ch_order_no,
     &PrinterRecord::font_bd_ch_order_no},
    {"거리/테이블", &PrintLayout::dist_tb, &PrinterRecord::font_sz_ch_dist_tb,
     &PrinterRecord::font_bd_ch_dist_tb},
    {"주문일", &PrintLayout::date, &PrinterRecord::font_sz_ch_date,
     &PrinterRecord::font_bd_ch_date},
    {"메인메뉴", &PrintLayout::main_menu, &PrinterRecord::font_sz_ch_main_menu,
     &PrinterRecord::font_bd_ch_main_menu},
    {"옵션메뉴", &PrintLayout::opt_menu, &PrinterRecord::font_sz_ch_opt_menu,
     &PrinterRecord::font_bd_ch_opt_menu},
}};

inline constexpr std::array<PrintSection, 16> kReceiptSections{{
    {"제목", &PrintLayout::title, &PrinterRecord::font_sz_rc_title,
     &PrinterRecord::font_bd_rc_title},
    {"머리말", &PrintLayout::head, &PrinterRecord::font_sz_rc_head,
     &PrinterRecord::font_bd_rc_head},
    {"주문번호", &PrintLayout::order_no, &PrinterRecord::font_sz_rc_order_no,
     &PrinterRecord::font_bd_rc_order_no},
    {"거리/테이블", &PrintLayout::dist_tb, &PrinterRecord::font_sz_rc_dist_tb,
     &PrinterRecord::font_bd_rc_dist_tb},
    {"주문일", &PrintLayout::date, &PrinterRecord::font_sz_rc_date,
     &PrinterRecord::font_bd_rc_date},
    {"고객연락처", &PrintLayout::cust_tel, &PrinterRecord::font_sz_rc_cust_tel,
     &PrinterRecord::font_bd_rc_cust_tel},
    {"고객주소", &PrintLayout::cust_old_addr, &PrinterRecord::font_sz_rc_cust_old_addr,
     &PrinterRecord::font_bd_rc_cust_old_addr},
    {"도로명주소", &PrintLayout::cust_new_addr, &PrinterRecord::font_sz_rc_cust_new_addr,
     &PrinterRecord::font_bd_rc_cust_new_addr},
    {"매장메모", &PrintLayout::store_memo, &PrinterRecord::font_sz_rc_store_memo,
     &PrinterRecord::font_bd_rc_store_memo},
    {"배달메모", &PrintLayout::dlvy_memo, &PrinterRecord::font_sz_rc_dlvy_memo,
     &PrinterRecord::font_bd_rc_dlvy_memo},
    {"메인메뉴", &PrintLayout::main_menu, &PrinterRecord::font_sz_rc_main_menu,
     &PrinterRecord::font_bd_rc_main_menu},
    {"옵션메뉴", &PrintLayout::opt_menu, &PrinterRecord::font_sz_rc_opt_menu,
     &PrinterRecord::font_bd_rc_opt_menu},
    {"합계금액", &PrintLayout::sum_price, &PrinterRecord::font_sz_rc_sum_price,
     &PrinterRecord::font_bd_rc_sum_price},
    {"꼬리말", &PrintLayout::tail, &PrinterRecord::font_sz_rc_tail,
     &PrinterRecord::font_bd_rc_tail},
    {"원산지", &PrintLayout::origin, &PrinterRecord::font_sz_rc_origin,
     &PrinterRecord::font_bd_rc_origin},
    {"결제방법", &PrintLayout::app, &PrinterRecord::font_sz_rc_app, &PrinterRecord::font_bd_rc_app},
}};

// The sizes of the size box: 0 "보통", 1 "가로확대", 2 "세로확대", 3 "확대".
std::string FontSizeName(int size);             // "보통" for any other code
int FontSizeFromName(const std::string& name);  // 0 for any other name

// A printer's sizes, bold flags and switches into the working layouts, and back.
void LayoutsFromPrinter(const PrinterRecord& printer, PrintLayout& ticket, PrintLayout& receipt);
void PrinterFromLayouts(const PrintLayout& ticket, const PrintLayout& receipt,
                        PrinterRecord& printer);
// What 전체적용 gives another printer: copies, port, speed, every size and bold flag and the
// four switches; the store and the comment texts stay.
void CopyPrintSettings(const PrinterRecord& from, PrinterRecord& to);
