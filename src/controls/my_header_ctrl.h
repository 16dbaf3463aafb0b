#pragma once
#include <QFont>
#include <QHeaderView>
#include <QString>

#include "controls/colorref.h"

// The column header of a CMyListCtrl: one flat background, every caption centred in its
// column in the header's own 15-pixel font, a caption of several lines (split at "\n") centred
// as a block. Captions come from the list's columns; clicks arrive as sectionClicked.
class CMyHeaderCtrl : public QHeaderView {
    Q_OBJECT
  public:
    explicit CMyHeaderCtrl(QWidget* parent = nullptr);

    void SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_clrText; }
    void SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_clrBk; }

    // The font the header is laid out with; the list passes on the font it is given, so the
    // header is as high as the list's rows. Captions keep the header's own font.
    void SetLayoutFont(const QFont& font);
    const QFont& GetCaptionFont() const { return m_captionFont; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void DrawItemText(QPainter& painter, QRect rect, const QString& caption) const;

    COLORREF m_clrText;
    COLORREF m_clrBk;
    QFont m_captionFont;
    QFont m_layoutFont;
};

// Lines of a caption: none when empty, else one more than its line feeds; a line feed in the
// very first place ends the count there.
int CountCaptionLines(const QString& caption);
// The top at which a caption of `lines` lines of `lineHeight` pixels starts so that it sits
// in the middle of the rectangle from top to bottom.
int CaptionTop(int top, int bottom, int lines, int lineHeight);
