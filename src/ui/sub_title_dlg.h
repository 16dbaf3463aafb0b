#pragma once
#include <QLabel>
#include <QString>
#include <QWidget>

// The section title above the content area: one line of white text on the panel colour, set
// by the main window on every navigation.
class SubTitleDlg : public QWidget {
    Q_OBJECT
  public:
    explicit SubTitleDlg(QWidget* parent = nullptr);

    void SetTitle(const QString& title) { m_title.setText(title); }
    QString Title() const { return m_title.text(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel m_title;  // static 1011, over the whole strip
};
