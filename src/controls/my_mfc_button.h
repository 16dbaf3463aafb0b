#pragma once
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "controls/colorref.h"

// The button of every screen: a borderless face in a colour, an image and/or text, and a
// hover look. The look is either a pair of pictures (normal and hover) or, when no hover
// picture is set, a pair of face and text colours. When the mouse rests on the button for the
// hover time it takes the hover look; when the mouse leaves it takes the normal look again. A
// selected button (the current tab of a panel) keeps the hover look until it is deselected.
//
// Colours set with the setters are stored only; they show with the next change of look or with
// ApplyNormalColors.
class CMyMfcButton : public QPushButton {
    Q_OBJECT
  public:
    enum class Mode {
        Screens,   // Zentoba Plus: hover after 10 ms at rest
        Launcher,  // Zentoba Launcher: hover after 1 ms at rest
    };
    enum class Align { Left, Center, Right };

    explicit CMyMfcButton(QWidget* parent = nullptr, Mode mode = Mode::Screens);
    explicit CMyMfcButton(const QString& text, QWidget* parent = nullptr,
                          Mode mode = Mode::Screens);

    CMyMfcButton& SetFaceColorNormal(COLORREF color);
    CMyMfcButton& SetFaceColorHover(COLORREF color);
    CMyMfcButton& SetTextColorNormal(COLORREF color);
    CMyMfcButton& SetTextColorHover(COLORREF color);
    // The pictures of the two looks; with a hover picture the button changes pictures instead
    // of colours.
    void SetNormalImage(const QPixmap& image);
    void SetHoverImage(const QPixmap& image);

    // Shows the normal face and text colours now.
    void ApplyNormalColors();
    // Selected shows the hover look and keeps it; deselected shows the normal look.
    void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    // Without hover the look does not change when the mouse rests on the button.
    void EnableHover(bool enable) { m_bHoverEnabled = enable; }
    int GetHoverTime() const;

    // What the button shows now: face and text colour (none: the desktop's button colours),
    // the image beside the text.
    void SetFaceColor(COLORREF color, bool redraw = true);
    std::optional<COLORREF> GetFaceColor() const { return m_clrFace; }
    void SetTextColor(COLORREF color);
    std::optional<COLORREF> GetTextColor() const { return m_clrText; }
    void SetImage(const QPixmap& image);
    const QPixmap& GetImage() const { return m_image; }
    // A transparent button shows its parent's background instead of a face.
    void SetTransparent(bool transparent);
    void SetAlign(Align align);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void OnMouseHover();
    void OnMouseLeave();
    void ShowNormalLook();
    void ShowHoverLook();
    bool RequestHoverAndLeave(QPoint position);

    Mode m_mode;
    bool m_bTracking = false;
    COLORREF m_clrFaceNormal = 0;
    COLORREF m_clrFaceHover = 0;
    COLORREF m_clrTextNormal = 0;
    COLORREF m_clrTextHover = 0;
    QPixmap m_bmpNormal;
    QPixmap m_bmpHover;
    bool m_bSelected = false;
    bool m_bHoverEnabled = true;

    std::optional<COLORREF> m_clrFace;
    std::optional<COLORREF> m_clrText;
    QPixmap m_image;
    bool m_bTransparent = false;
    Align m_align = Align::Center;

    // The rest that makes a hover: the mouse stays within a small square around where it
    // came to rest for the hover time.
    QTimer m_hoverTimer;
    QPoint m_hoverAnchor;
};
