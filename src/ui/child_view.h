#pragma once
#include <QWidget>

#include "controls/colorref.h"

// A view inside the main window's content area (a list page or a container of pages): its
// client area filled with one colour, and Enter and Escape swallowed, so a stray key never
// closes or leaves it.
class ChildView : public QWidget {
    Q_OBJECT
  public:
    ChildView(COLORREF background, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    COLORREF m_background;
};
