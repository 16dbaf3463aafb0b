#pragma once
#include <QFont>
#include <string>

// A font as the screens describe it. "맑은 고딕", "굴림" and "Noto Sans" are drawn with Noto Sans
// CJK KR; any other face is asked for by its name, with Noto Sans CJK KR behind it for the
// glyphs it lacks. The height is in pixels: positive, the height of a line of text (the font's
// ascent plus descent); negative, the height of the characters themselves (the em); 0 leaves
// the size to the application. The weight runs from 100 to 900, 400 normal and 700 bold; 0
// means normal.
QFont MakeFont(const std::string& face, int height, int weight);

// The height of one line of text in the font, in pixels: what a row of a list or its header
// is made as high as.
int FontLineHeight(const QFont& font);
