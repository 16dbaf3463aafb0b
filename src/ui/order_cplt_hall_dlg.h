#pragma once
#include <cstdint>
#include <string>

#include "ui/order_hall_page.h"

// The completed-orders page for service in the store, with the hall list's columns, a search
// by customer phone and the hall order detail on a click on the state or menu cell. It is
// dormant: the completed container keeps it hidden, and its rebuild adds no rows (nothing in
// the program fills it), so its search, header clicks and in-place refresh work on an empty
// list. It is bound to the open-order map.
class COrderCpltHallDlg : public HallListPage {
    Q_OBJECT
  public:
    static constexpr char kStateFilter[] = "CE";

    explicit COrderCpltHallDlg(QWidget* parent = nullptr);

    // WM_ORDER_REDRAW (nothing sends it here; the page's own click after a change does): the
    // rebuild, or while a search is shown its rows rewritten from their records; 0.
    std::intptr_t OnOrderRedraw(std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // A click on the state or menu cell of a row opens the hall detail.
    void OnClickList(int row, int column);

  protected:
    void Fill() override { FillList(kStateFilter); }

  private:
    // The rows of the records in a state of the letters. Nothing in this program fills the
    // page, so none are written; a row written here would carry its record as item data and
    // its index in the record's list_index, as the in-place refresh expects.
    void FillList(const std::string& statuses);
};
