/*
 * Copies another layout's sample ranges into this one. The sizes, bold flags and use flags of this
 * layout stay as they are.
 */
#include "printing/print_layout.h"

void PrintLayout::CopyRanges(const PrintLayout& other) {
    // Member pointers let one loop copy the start and end of all sixteen sections; store_info has
    // another type and gets its own loop.
    PrintLayoutSection PrintLayout::*sections[] = {
        &PrintLayout::title,         &PrintLayout::head,          &PrintLayout::order_no,
        &PrintLayout::date,          &PrintLayout::cust_tel,      &PrintLayout::dist_tb,
        &PrintLayout::cust_old_addr, &PrintLayout::cust_new_addr, &PrintLayout::store_memo,
        &PrintLayout::dlvy_memo,     &PrintLayout::main_menu,     &PrintLayout::opt_menu,
        &PrintLayout::sum_price,     &PrintLayout::tail,          &PrintLayout::origin,
        &PrintLayout::app,
    };
    for (auto section : sections) {
        (this->*section).start = (other.*section).start;
        (this->*section).end = (other.*section).end;
    }
    // Three is the length of store_info; the unused field of each entry is not copied.
    for (int i = 0; i < 3; ++i) {
        store_info[i].start = other.store_info[i].start;
        store_info[i].end = other.store_info[i].end;
    }
}
