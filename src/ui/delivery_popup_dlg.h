#pragma once
#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include "controls/my_mfc_button.h"

// The new-order popup: a 400 x 380 topmost window in the middle of the screen with the logo,
// an accept button and a close button, shown while the new-order sound loops. The in-progress
// delivery list owns it and runs it for one order at a time.
//
// Its run ends with IDOK (accept button, Enter) or IDCANCEL (close button, Escape, or a stop
// request noticed by its one-second timer). Every way out stops the sound.
class CDeliveryPopupDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 380;
    static constexpr int kTimerPeriodMs = 1000;

    explicit CDeliveryPopupDlg(QWidget* parent = nullptr);
    ~CDeliveryPopupDlg() override;

    // Shows the popup afresh (pictures reloaded, no stop request pending) and returns how it
    // ended.
    int DoModal();
    // No new order waits any more: stops the sound now; a popup that is shown closes itself
    // at its next tick. A request made while no popup is shown does not close the next one.
    void StopAlarm();

    // Timer 1, once a second while the popup is shown.
    void OnTimer(int id);
    void OnBnClickedAccept();
    void OnBnClickedClose();

    CMyMfcButton& AcceptButton() { return m_btnAccept; }
    CMyMfcButton& CloseButton() { return m_btnClose; }
    const QPixmap& Logo() const { return m_imgLogo; }
    bool IsStopRequested() const { return m_bStopRequested != 0; }
    const QTimer& Timer() const { return m_timer; }

  public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OnInitDialog();
    void SetUpButton(CMyMfcButton& button, const char* picture, QRect place);

    QPixmap m_imgLogo;
    CMyMfcButton m_btnClose;
    CMyMfcButton m_btnAccept;
    int m_bStopRequested = 0;
    QTimer m_timer;
};
