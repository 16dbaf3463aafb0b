#pragma once
#include <QLabel>
#include <QString>

#include "ui/modal_dialog.h"

// The version box "버전 정보": the program's icon, its version line and two lines about the
// maker. Opened from the navigation panel's version button and update indicator; Escape or the
// caption's close button ends it.
class CAboutDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    QString VersionText() const { return m_version.text(); }

  protected:
    void OnEscapeKey() override { EndDialog(IDCANCEL); }

  private:
    QLabel m_icon;
    QLabel m_version;  // 1165
    QLabel m_maker1;   // 1166
    QLabel m_maker2;   // 1167
};

// "Zentoba Plus Version Info : v1.57".
QString AboutVersionLine();
