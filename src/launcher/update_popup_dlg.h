#pragma once
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <string>

namespace launcher {

// The small black window shown while files are downloaded: the logo, a progress text, and no
// way out by mouse or keyboard. It ends with IDOK once the download has told it of success,
// or, after a failure, with IDCANCEL a second after showing "업데이트에 실패했습니다." (both
// seen at the tick of its one-second timer).
class CUpdatePopupDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int IDC_TEXT = 1035;

    explicit CUpdatePopupDlg(QWidget* parent = nullptr);

    // Clears both flags; done before the download that will set one of them starts.
    void Reset();
    // Runs the popup until the download's outcome: IDOK or IDCANCEL; IDCANCEL without showing
    // it once the program is ending.
    int DoModal();

    // GUI thread only (the download marshals its calls there).
    void SetProgressText(const std::string& text);
    // Any thread.
    void SetSuccess() { m_bSuccess = 1; }
    void SetFailure() { m_bFailure = 1; }

    // What control 1035 holds, as the system writes it ("\r\n" line breaks).
    const std::string& GetText() const { return m_text; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void OnInitDialog();
    void OnTimer();
    void SetText(const std::string& text);

    QLabel m_staticText;
    QTimer m_timer;
    std::string m_text;
    std::atomic<int> m_bSuccess{0};
    std::atomic<int> m_bFailure{0};
};

}  // namespace launcher
