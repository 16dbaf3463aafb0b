#pragma once
#include "controls/my_mfc_button.h"
#include "core/order_record.h"
#include "controls/modal_dialog.h"

// What to print again: the kitchen ticket, the bill or both, one sheet each. A choice marks
// the order for a reprint (print_state 3, print_type 1, 2 or 3) and ends with IDOK; the caller
// then sends the print request. Enter ends with IDOK too, without marking anything; 취소 and
// Escape end with IDCANCEL. Made for each use.
class CPrintButtonDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit CPrintButtonDlg(OrderRecord* order, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnBnClickedTicket() { Choose(1); }
    void OnBnClickedBill() { Choose(2); }
    void OnBnClickedBoth() { Choose(3); }

    OrderRecord* m_pOrder;

  protected:
    void OnEnterKey() override { EndDialog(IDOK); }
    void OnEscapeKey() override { EndDialog(IDCANCEL); }

  private:
    void Choose(int printType);

    CMyMfcButton m_btnTicket;
    CMyMfcButton m_btnBill;
    CMyMfcButton m_btnBoth;
    CMyMfcButton m_btnCancel;
};
