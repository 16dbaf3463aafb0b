#pragma once
#include <QFont>
#include <functional>

#include "printing/print_fonts.h"
#include "printing/print_surface.h"

class QPainter;

// A PrintSurface on a QPainter: a printer job's page or, in tests, an image. Coordinates are
// the device's pixels; the print fonts are sized for the device's resolution.
class QtPrintSurface : public PrintSurface {
  public:
    // `newPage` is called for every page after the first (a printer's next page).
    explicit QtPrintSurface(QPainter& painter, std::function<void()> newPage = {});

    void StartPage() override;
    void EndPage() override;
    PrintFontId SelectFont(PrintFontId font) override;
    PrintTextSize MeasureText(const std::string& text) override;
    int DrawText(const std::string& text, const PrintRect& rect, unsigned flags) override;

  private:
    QPainter& m_painter;
    std::function<void()> m_newPage;
    QFont m_defaultFont;
    PrintFontId m_selected = PrintFontId::Default;
    int m_pages = 0;
};

// The font of a print font style on the painter's device: "굴림" and the other faces of the
// Windows programs become Noto Sans CJK KR, and the height is the character cell (ascent
// plus descent) in device pixels, as a positive font height always meant to those programs.
QFont MakePrintFont(const PrintFontStyle& style, QPainter& painter);
