#pragma once
#include <climits>
#include <string>

#include "core/checked_amount.h"
#include "core/order_record.h"

// What the system-printer documents draw on: a page in device pixels with a selected font,
// text measured as one line and text drawn into a rectangle. The printer's implementation
// is QtPrintSurface (qt_print_surface.h); tests record the calls.

struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = INT_MAX;
};

struct PrintTextSize {
    int width = 0;
    int height = 0;
};

// The surface's own font before anything was selected, and the two print fonts
// (g_printTitleFont, g_printBodyFont).
enum class PrintFontId { Default, Title, Body };

enum PrintTextFlags : unsigned {
    kPrintLeft = 0x0,
    kPrintCenter = 0x1,
    kPrintRight = 0x2,
    kPrintWordBreak = 0x10,
};

class PrintSurface {
  public:
    virtual ~PrintSurface() = default;
    virtual void StartPage() = 0;
    virtual void EndPage() = 0;
    // Returns the font selected before.
    virtual PrintFontId SelectFont(PrintFontId font) = 0;
    // Width and height of the text as one line in the selected font.
    virtual PrintTextSize MeasureText(const std::string& text) = 0;
    // Draws the text (UTF-8) in the rectangle; returns the height it took.
    virtual int DrawText(const std::string& text, const PrintRect& rect, unsigned flags) = 0;
};

// The width of a document page, in pixels of the printers' 180 dpi (72 mm of an 80 mm
// receipt roll).
constexpr int kPrintPageWidth = 512;
constexpr int kPrinterDpi = 180;

// The document helpers below draw every control character as a blank
// (printing/print_text.h), as the ESC/POS documents print it.

// Label and value as one text, wrapped at the rectangle; the top moves down by the text's
// line height (times the lines it wraps to at 512 px) plus 10.
void DrawLabeledTextGdi(const std::string& label, const std::string& value, PrintRect& rect,
                        PrintSurface& dc);
// A text that prints line by line (the receipt's head, tail and origin): each of its lines
// (split at CR, LF or CR LF) as a labelled text of its own.
void DrawTextLinesGdi(const std::string& text, PrintRect& rect, PrintSurface& dc);
// One menu line: the name in 0-300 px (a wider name in 0-512 px, with the numbers below it),
// the count right-aligned in 300-350 px, the price in 450-512 px; a price of 0 is drawn too.
// A count or price that cannot be computed is drawn as "금액 오류", wider than those columns:
// the numbers then go below the name, the count right-aligned in 0-350 px and the price in
// 350-512 px.
void DrawMenuLineGdi(const std::string& name, CheckedAmount count, CheckedAmount price,
                     PrintRect& rect, PrintSurface& dc);
// Every menu, option, discount and tip line of the order.
void DrawMenuDetailGdi(const OrderRecord& order, PrintRect& rect, PrintSurface& dc);
