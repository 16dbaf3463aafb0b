#pragma once
#include <QLabel>
#include <QString>
#include <QWidget>

// The section title above the content area: one line of white text on the panel colour, set
// by the main window on every navigation. At its right end, in red, a notice the window keeps
// there while it holds (no orders arriving), over every section; an empty one hides it. The
// notice starts where the title's text ends, broken over lines and in a smaller size where the
// room left needs it, so that it never lies over the title (완료's totals run far right).
class SubTitleDlg : public QWidget {
    Q_OBJECT
  public:
    explicit SubTitleDlg(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const { return m_title.text(); }
    void SetNotice(const QString& notice);
    QString Notice() const { return m_notice.text(); }
    const QLabel& NoticeLabel() const { return m_notice; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceNotice();

    QLabel m_title;   // static 1011, over the whole strip
    QLabel m_notice;  // over the right part of the strip, right-aligned
};
