#pragma once
#include <QLabel>
#include <array>
#include <string>

#include "controls/modal_dialog.h"
#include "controls/my_mfc_button.h"

// The accept time: 30, 40, 50, 60 or 90 minutes or a custom value (CDeliveryTimeSelectDlg),
// each confirmed with a question, handed back as decimal text in m_strWaitTime (never empty
// after IDOK). Both texts keep their values between openings; the delivery detail clears the
// time and sets the order kind before each one. An order that stops taking an accept while the
// picker is up ends it (OrderMovedOn).
class COrderSubmitDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit COrderSubmitDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    // One of the five fixed choices, by its minutes text ("30" ... "90").
    void OnBnClickedTime(const std::string& minutes);
    void OnBnClickedCustomTime();
    void OnBnClickedSubmit();
    void ClearSelection();
    // The order no longer takes an accept (the detail followed another state): the picker's
    // question and the custom time's dialog, with their boxes, close unanswered, and the picker
    // ends with IDCANCEL and no time; nothing more is asked in this run.
    void OrderMovedOn();

    std::string m_strWaitTime;
    std::string m_strOrderKind;  // "1" or "4" the delivery wording, else the take-out one

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool IsDelivery() const { return m_strOrderKind == "1" || m_strOrderKind == "4"; }
    // The question for m_strWaitTime; OK ends the dialog, Cancel forgets the time.
    void ConfirmTime();

    bool m_bOrderMovedOn = false;

    QLabel m_title;
    QLabel m_subtitle;
    // 30분, 40분, 50분, 60분, 90분, 직접선택.
    std::array<CMyMfcButton, 6> m_btnChoice;
    CMyMfcButton m_btnSubmit;
    CMyMfcButton m_btnClose;
};
