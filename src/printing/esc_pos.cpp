/*
 * Turns UTF-8 document text into ESC/POS bytes for receipt printers. EscPosModeByte and
 * AppendEscPosTextStyle set the print mode, EscPosTextBytes converts to CP949 and blanks control
 * bytes, and the line functions wrap text in a style, reset to normal with ESC ! 0 and end each
 * line with CR LF. AppendEscPosMenuLine lays one menu line out in fixed CP949 byte columns, and
 * AppendEscPosMenuDetail feeds it every line read from the order's menu detail. Each function
 * appends to the caller's buffer, so the order of calls is the order of print.
 */
#include "printing/esc_pos.h"

#include "os/cp949.h"
#include "printing/menu_lines.h"
#include "printing/print_text.h"

namespace {

std::string PadRight(std::string text, size_t width) {
    // A text that is already as long as width or longer is returned unchanged, never cut.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

void AppendNormal(std::string& out) {
    AppendEscPosTextStyle(0, 0, out);
}

}  // namespace

unsigned char EscPosModeByte(int size, int bold) {
    unsigned char n = 0x00;
    switch (size) {
        case 1:
            // Size 1 sets 0x20 (double width), 2 sets 0x10 (double height) and 3 sets both; size 3
            // with bold gives 0x38.
            n = 0x20;
            break;
        case 2:
            n = 0x10;
            break;
        case 3:
            n = 0x30;
            break;
        default:
            break;
    }
    if (bold != 0) n |= 0x08;
    return n;
}

void AppendEscPosAlign(int alignment, std::string& out) {
    out +=
        "\x1b"
        "a";
    // The alignment goes out as a raw byte, not as a digit character: 1 becomes 0x01.
    out += static_cast<char>(alignment);
}

void AppendEscPosTextStyle(int size, int bold, std::string& out) {
    out += "\x1b!";
    out += static_cast<char>(EscPosModeByte(size, bold));
}

std::string EscPosTextBytes(const std::string& text) {
    // Conversion comes before blanking, so the bytes checked for control values are those of the
    // CP949 text that is sent.
    return BlankControlBytes(Utf8ToCp949(text));
}

void AppendEscPosText(const std::string& text, std::string& out) {
    out += EscPosTextBytes(text);
}

void AppendEscPosLabeledLine(int size, int bold, const std::string& label, const std::string& value,
                             std::string& out) {
    AppendEscPosTextStyle(size, bold, out);
    AppendEscPosText(label + value, out);
    // Resetting before the CR LF keeps the line end and the text that follows in normal mode.
    AppendNormal(out);
    out += kEscPosCrLf;
}

void AppendEscPosTextLines(int size, int bold, const std::string& text, std::string& out) {
    AppendEscPosTextStyle(size, bold, out);
    bool first = true;
    for (const std::string& line : SplitPrintLines(text)) {
        // Breaks go only between lines, and the final CR LF after the reset closes the last one:
        // two lines give line, CR LF, line, ESC ! 0, CR LF.
        if (!first) out += kEscPosCrLf;
        first = false;
        AppendEscPosText(line, out);
    }
    AppendNormal(out);
    out += kEscPosCrLf;
}

void AppendEscPosMenuLine(int size, int bold, const std::string& name, CheckedAmount count,
                          CheckedAmount price, std::string& out) {
    // Widths are measured on the CP949 bytes, so a Hangul syllable takes two columns.
    const std::string bytes = EscPosTextBytes(name);
    // Double width is the size's lowest bit.
    const bool wide = (size & 1) != 0;
    const size_t lineWidth = wide ? 21 : 42;
    const size_t nameWidth = wide ? 9 : 22;
    const size_t countWidth = 4;
    const size_t splitCountWidth = wide ? 13 : 26;
    const size_t priceWidth = wide ? 8 : 16;
    const size_t longName = wide ? 8 : 22;  // a longer name takes a line of its own

    const std::string countText = EscPosTextBytes(FormatCheckedCount(count));
    // A price of 0 gives an empty text, which the branch below leaves out.
    const std::string priceText = price == 0 ? "" : EscPosTextBytes(FormatCheckedAmount(price));
    // Only the error text is ever moved for want of room: amounts keep their columns.
    auto tooWide = [](CheckedAmount amount, const std::string& text, size_t width) {
        // A valid amount never moves, even when its text is wider than its column; PadLeft then
        // simply adds no padding.
        return !amount.Ok() && text.size() > width;
    };
    // Each break returns to normal mode before the CR LF and then restores the line's style.
    auto newLine = [&] {
        AppendNormal(out);
        out += kEscPosCrLf;
        AppendEscPosTextStyle(size, bold, out);
    };

    AppendEscPosTextStyle(size, bold, out);
    // In normal width a name of 12 Hangul syllables takes 24 bytes, more than 22, so it prints
    // alone and the count follows right-aligned in 26 columns on the next line, leaving 16 for the
    // price.
    if (bytes.size() > longName || tooWide(count, countText, countWidth)) {
        out += bytes;
        newLine();
        out += PadLeft(countText, splitCountWidth);
    } else {
        out += PadRight(bytes, nameWidth);
        out += PadLeft(countText, countWidth);
    }
    if (tooWide(price, priceText, priceWidth)) {
        newLine();
        // The moved price is right-aligned across the whole line width.
        out += PadLeft(priceText, lineWidth);
    } else if (!priceText.empty()) {
        out += PadLeft(priceText, priceWidth);
    }
    AppendNormal(out);
    out += kEscPosCrLf;
}

void AppendEscPosMenuDetail(int mainSize, int mainBold, int optionSize, int optionBold,
                            const OrderRecord& order, std::string& out) {
    for (const MenuPrintLine& line : ReadMenuPrintLines(order)) {
        // Option lines take the option style; menus, discounts and the tip take the main style.
        if (line.option)
            AppendEscPosMenuLine(optionSize, optionBold, line.name, line.count, line.price, out);
        else
            AppendEscPosMenuLine(mainSize, mainBold, line.name, line.count, line.price, out);
    }
}
