/*
 * Draws labelled texts, line-split texts and menu lines onto a PrintSurface, moving rect.top down
 * after each so the next item starts below it. Every text passes through BlankControlChars first.
 * The menu detail comes from ReadMenuPrintLines, with one DrawMenuLineGdi call per line.
 */
#include "printing/print_surface.h"

#include "printing/menu_lines.h"
#include "printing/print_text.h"

void DrawLabeledTextGdi(const std::string& label, const std::string& value, PrintRect& rect,
                        PrintSurface& dc) {
    const std::string text = BlankControlChars(label + value);
    const PrintTextSize size = dc.MeasureText(text);
    dc.DrawText(text, rect, kPrintLeft | kPrintWordBreak);
    // Estimates the wrapped lines from the one-line width: a 1100 px text counts 1100/512+1 = 3
    // lines, and one at or under 512 px counts one.
    if (size.width > kPrintPageWidth)
        rect.top += size.height * (size.width / kPrintPageWidth + 1) + 10;
    else
        rect.top += size.height + 10;
}

void DrawTextLinesGdi(const std::string& text, PrintRect& rect, PrintSurface& dc) {
    for (const std::string& line : SplitPrintLines(text)) DrawLabeledTextGdi("", line, rect, dc);
}

void DrawMenuLineGdi(const std::string& rawName, CheckedAmount count, CheckedAmount price,
                     PrintRect& rect, PrintSurface& dc) {
    const std::string name = BlankControlChars(rawName);
    rect.left = 0;
    rect.right = 300;
    const PrintTextSize size = dc.MeasureText(name);
    // A name over 300 px takes the full page width and pushes its numbers to the next row, as an
    // error text does.
    const bool wide = size.width > 300;
    const bool error = !count.Ok() || !price.Ok();
    int lines = 1;
    if (wide) {
        rect.right = kPrintPageWidth;
        lines = size.width / kPrintPageWidth + 1;
    }
    dc.DrawText(name, rect, kPrintLeft | kPrintWordBreak);
    // The top moves before the numbers are drawn, so they land below the name; after this the top
    // moves a second time.
    if (wide || error) rect.top += size.height * lines + 10;

    rect.left = error ? 0 : 300;
    rect.right = 350;
    dc.DrawText(PadLeft(FormatCheckedCount(count), 5), rect, kPrintRight);
    rect.left = error ? 350 : 450;
    rect.right = kPrintPageWidth;
    dc.DrawText(PadLeft(FormatCheckedAmount(price), 13), rect, kPrintRight);
    rect.top += size.height * lines + 10;
}

void DrawMenuDetailGdi(const OrderRecord& order, PrintRect& rect, PrintSurface& dc) {
    for (const MenuPrintLine& line : ReadMenuPrintLines(order))
        DrawMenuLineGdi(line.name, line.count, line.price, rect, dc);
}
