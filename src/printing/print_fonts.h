#pragma once
#include <string>

// A font of the system-printer documents as the printer page sets it: height in device
// pixels (the character cell, ascent plus descent), weight 100-900 and face name. "굴림" and
// the other faces of the Windows programs resolve to Noto Sans CJK KR.
struct PrintFontStyle {
    int height = 0;
    int weight = 400;
    std::string face;
};

// The title and body fonts of tickets and receipts on system printers.
extern PrintFontStyle g_printTitleFont;
extern PrintFontStyle g_printBodyFont;
