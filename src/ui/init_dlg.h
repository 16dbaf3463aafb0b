#pragma once
#include <QPixmap>
#include <QWidget>

// The splash shown from early start-up until the main window reports that start-up is
// complete: the picture res/zentoba_init.jpg, centred on the screen, in its own size. Without
// the picture it has no size and shows nothing.
class CInitDlg : public QWidget {
    Q_OBJECT
  public:
    CInitDlg();

    // Loads the picture, sizes and centres the window and shows it.
    void Create();
    bool HasPicture() const { return !m_picture.isNull(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap m_picture;
};
