/*
 * Checks the controls' colour packing and font building. RGB packs red into the lowest byte, and
 * FromColorRef unpacks such a value into a QColor. MakeFont turns a face, a height and a weight
 * into a QFont with Noto Sans CJK KR behind the face.
 */
#include <gtest/gtest.h>

#include <QFontInfo>

#include "controls/colorref.h"
#include "controls/font.h"

namespace {

TEST(ColorRef, RedIsTheLowestByte) {
    static_assert(RGB(255, 0, 0) == 0x0000FF);
    static_assert(RGB(0, 255, 0) == 0x00FF00);
    static_assert(RGB(0, 0, 255) == 0xFF0000);
    // 255 is 0xFF in the lowest byte, 229 is 0xE5 in the middle and 125 is 0x7D in the highest,
    // giving 0x7DE5FF.
    static_assert(RGB(255, 229, 125) == 0x7DE5FF);
    // The screens' hex colours are written the same way: 0x3232E6 is a red.
    EXPECT_EQ(FromColorRef(0x3232E6), QColor(230, 50, 50));
    EXPECT_EQ(FromColorRef(RGB(45, 45, 45)), QColor(45, 45, 45));
    EXPECT_EQ(FromColorRef(0xFFFFFF), QColor(Qt::white));
}

TEST(MakeFont, KoreanFacesAreDrawnWithNotoSansCjkKr) {
    for (const char* face : {"맑은 고딕", "굴림", "Noto Sans"}) {
        SCOPED_TRACE(face);
        // QFontInfo reports the family the font resolved to, not the one asked for.
        EXPECT_EQ(QFontInfo(MakeFont(face, 17, 400)).family(), "Noto Sans CJK KR");
    }
    // Another face keeps its name first and Noto Sans CJK KR behind it.
    const QFont other = MakeFont("Some Face", 17, 400);
    EXPECT_EQ(other.families(), (QStringList{"Some Face", "Noto Sans CJK KR"}));
}

TEST(MakeFont, PositiveHeightIsTheLineNegativeTheCharacters) {
    for (int height : {14, 15, 16, 17, 18, 20, 24, 26, 30, 35, 36, 50}) {
        SCOPED_TRACE(height);
        // A positive height is matched to the font's line height to within one pixel.
        EXPECT_NEAR(FontLineHeight(MakeFont("맑은 고딕", height, 400)), height, 1);
    }
    // With a negative height, the pixel size takes its magnitude, so the line, with its spacing,
    // comes out taller.
    const QFont characters = MakeFont("맑은 고딕", -20, 400);
    EXPECT_EQ(characters.pixelSize(), 20);
    EXPECT_GT(FontLineHeight(characters), 20);
}

TEST(MakeFont, WeightsAsGiven) {
    EXPECT_EQ(MakeFont("맑은 고딕", 20, 400).weight(), QFont::Normal);
    EXPECT_EQ(MakeFont("맑은 고딕", 20, 700).weight(), QFont::Bold);
    EXPECT_EQ(MakeFont("맑은 고딕", 20, 900).weight(), QFont::Black);
    // A weight of 0 gives Normal.
    EXPECT_EQ(MakeFont("맑은 고딕", 20, 0).weight(), QFont::Normal);
    EXPECT_TRUE(QFontInfo(MakeFont("Noto Sans", 35, 700)).bold());
}

}  // namespace
