#pragma once
#include <map>
#include <memory>
#include <string>

// One printer of one store: a row of s_prt as read through prt_view (which adds comp_nm).
// Follows the editing convention of the other settings records (settings_records.h):
// `list_index` is the record's row in the printer page, and the table writer acts on and
// clears `is_modified`, `is_new` and `is_deleted`. A new record is all zeros and empty texts.
struct PrinterRecord {
    int prt_id = 0;  // 0 until stored
    int comp_id = 0;
    int list_index = 0;
    std::string comp_nm;
    int default_ch_cnt = 0;  // kitchen tickets per new order
    int default_rc_cnt = 0;  // receipts per new order
    // "COM<n>": an ESC/POS printer on that serial port; any other text names a system
    // printer; empty: nothing is printed on this row.
    std::string com_no;
    std::string baudrate;  // decimal text; unused for a system printer

    // Size (0 normal, 1 double width, 2 double height, 3 both) and bold flag of each section,
    // kitchen ticket (ch_) then receipt (rc_).
    int font_sz_ch_title = 0;
    int font_bd_ch_title = 0;
    int font_sz_ch_order_no = 0;
    int font_bd_ch_order_no = 0;
    int font_sz_ch_dist_tb = 0;
    int font_bd_ch_dist_tb = 0;
    int font_sz_ch_date = 0;
    int font_bd_ch_date = 0;
    int font_sz_ch_main_menu = 0;
    int font_bd_ch_main_menu = 0;
    int font_sz_ch_opt_menu = 0;
    int font_bd_ch_opt_menu = 0;
    int font_sz_rc_title = 0;
    int font_bd_rc_title = 0;
    int font_sz_rc_head = 0;
    int font_bd_rc_head = 0;
    int font_sz_rc_order_no = 0;
    int font_bd_rc_order_no = 0;
    int font_sz_rc_dist_tb = 0;
    int font_bd_rc_dist_tb = 0;
    int font_sz_rc_date = 0;
    int font_bd_rc_date = 0;
    int font_sz_rc_cust_tel = 0;
    int font_bd_rc_cust_tel = 0;
    int font_sz_rc_cust_old_addr = 0;
    int font_bd_rc_cust_old_addr = 0;
    int font_sz_rc_cust_new_addr = 0;
    int font_bd_rc_cust_new_addr = 0;
    int font_sz_rc_store_memo = 0;
    int font_bd_rc_store_memo = 0;
    int font_sz_rc_dlvy_memo = 0;
    int font_bd_rc_dlvy_memo = 0;
    int font_sz_rc_main_menu = 0;
    int font_bd_rc_main_menu = 0;
    int font_sz_rc_opt_menu = 0;
    int font_bd_rc_opt_menu = 0;
    int font_sz_rc_sum_price = 0;
    int font_bd_rc_sum_price = 0;
    int font_sz_rc_tail = 0;
    int font_bd_rc_tail = 0;
    int font_sz_rc_origin = 0;
    int font_bd_rc_origin = 0;
    int font_sz_rc_app = 0;
    int font_bd_rc_app = 0;

    int is_storeinfo_use = 0;  // the receipt carries the store's business block
    int is_head_use = 0;
    std::string head_text;
    int is_tail_use = 0;
    std::string tail_text;
    int is_origin_use = 0;
    std::string origin_text;  // origin-of-ingredients notice

    int is_modified = 0;
    int is_new = 0;
    int is_deleted = 0;
};

// The printers by comp_id. A store may have several: records of one key stay in the order
// they were inserted. The map owns its records.
using PrinterMap = std::multimap<int, std::unique_ptr<PrinterRecord>>;
