#pragma once

// The printer page's unsaved layout of one output (kitchen ticket or receipt), which the
// sample print renders instead of a stored PrinterRecord. Each section keeps its character
// range in the page's live sample besides its size and bold flag.
struct PrintLayoutSection {
    int start = 0;
    int end = 0;
    int size = 0;  // 0 "보통", 1 "가로확대", 2 "세로확대", 3 "확대"
    int bold = 0;
};

// A line of the sample's business block: only its range is kept.
struct PrintLayoutRange {
    int start = 0;
    int end = 0;
    int unused = 0;
};

struct PrintLayout {
    PrintLayoutSection title{0, 0, 3, 0};
    int is_head_use = 0;
    PrintLayoutSection head;
    PrintLayoutSection order_no;
    PrintLayoutSection date;
    PrintLayoutSection cust_tel;
    PrintLayoutSection dist_tb;
    PrintLayoutSection cust_old_addr;
    PrintLayoutSection cust_new_addr;
    PrintLayoutSection store_memo;
    PrintLayoutSection dlvy_memo;
    int is_storeinfo_use = 1;
    PrintLayoutRange store_info[3];
    PrintLayoutSection main_menu;
    PrintLayoutSection opt_menu;
    PrintLayoutSection sum_price;
    int is_tail_use = 0;
    PrintLayoutSection tail;
    int is_origin_use = 0;
    PrintLayoutSection origin;
    PrintLayoutSection app;

    // Takes only the start and end of every section and business line of `other`.
    void CopyRanges(const PrintLayout& other);
};
