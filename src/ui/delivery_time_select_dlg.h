#pragma once
#include <QLabel>
#include <string>

#include "controls/my_mfc_button.h"
#include "controls/modal_dialog.h"

// The custom accept time: a number of minutes that goes up and down in steps of 5, never below
// 0 and without an upper limit. Made for each use by the accept-time picker; every step writes
// the minutes into the caller's text, which keeps them after 확인 and after 취소 alike.
class CDeliveryTimeSelectDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit CDeliveryTimeSelectDlg(std::string* result, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnBnClickedUp();
    void OnBnClickedDown();
    // 확인 (and Enter): without minutes it asks whether to leave; IDOK unless staff say No.
    void OnOK();

    int m_nMinutes = 0;
    std::string* m_pResult;

  protected:
    void OnEnterKey() override { OnOK(); }
    void OnEscapeKey() override { EndDialog(IDCANCEL); }
    void paintEvent(QPaintEvent* event) override;

  private:
    void ShowMinutes();

    QLabel m_minutes;
    QLabel m_unit;
    CMyMfcButton m_btnUp;
    CMyMfcButton m_btnDown;
    CMyMfcButton m_btnOk;
    CMyMfcButton m_btnCancel;
};
