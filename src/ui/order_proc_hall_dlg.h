#pragma once
#include <cstdint>
#include <string>

#include "ui/order_hall_page.h"

// The in-progress list laid out for service in the store: one row per record of the open-order
// map (an order with two delivery rows is listed twice) placed less than a day ago in a state
// of the filter, with store, order app, table, payment, state, a one-line menu and the amount;
// a search by customer phone; the hall order detail on a double click on the state or menu
// cell.
//
// The in-progress container keeps it hidden behind a tab button it never shows, and nothing
// asks it to redraw: it fills on its own search, search clearing and double click. It reads
// order_check but never sets it (the detail's first look does).
class COrderProcHallDlg : public HallListPage {
    Q_OBJECT
  public:
    static constexpr char kStateFilter[] = "OMD";

    explicit COrderProcHallDlg(QWidget* parent = nullptr);

    // Adds or rewrites the rows of every listable record (the flag is not used).
    void FillProcHallRow(bool redraw, const std::string& filter);
    // The refill (WM_ORDER_REDRAW, which nothing sends here); both parameters ignored, 0.
    std::intptr_t RedrawProcHallListCtl(std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // The hall detail of the row, for a double click on its state or menu cell; a row whose
    // order the detail completed or cancelled goes.
    void OnDblclkList(int row, int column);

  protected:
    void Fill() override { FillProcHallRow(false, kStateFilter); }
};
