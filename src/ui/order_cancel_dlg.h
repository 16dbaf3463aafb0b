#pragma once
#include <QLabel>
#include <array>
#include <string>

#include "controls/my_mfc_button.h"
#include "controls/modal_dialog.h"

// Why an order is cancelled: six reasons, each with the platform's cancel-type code, which the
// delivery detail puts into the order's cancel_code before it asks for the cancel. Every
// opening starts without a reason, and confirming needs one, so a cancel never goes out with a
// reason chosen for another order, nor without any.
class COrderCancelDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit COrderCancelDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    // The reason button at index 0-5 (in the order of the screen).
    void OnBnClickedReason(int index);
    void OnBnClickedConfirm();

    // The chosen reason's code; "" until one is chosen in this opening.
    std::string m_strCancelCode;

    static constexpr int kReasonCount = 6;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel m_title;
    QLabel m_subtitle;
    std::array<CMyMfcButton, kReasonCount> m_btnReason;
    CMyMfcButton m_btnConfirm;
    CMyMfcButton m_btnClose;
};
