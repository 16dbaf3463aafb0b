#include "controls/font.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char* const kKoreanFamily = "Noto Sans CJK KR";

QStringList ResolveFamilies(const std::string& face) {
    if (face == "맑은 고딕" || face == "굴림" || face == "Noto Sans" || face.empty())
        return {kKoreanFamily};
    return {QString::fromStdString(face), kKoreanFamily};
}

// Lines come in whole pixels, so not every line height exists; the pixel size whose line is
// nearest to the one asked for wins, the smaller one on a tie.
int PixelSizeForLineHeight(QFont font, int lineHeight) {
    font.setPixelSize(100);
    const double perPixel = std::max(1, FontLineHeight(font)) / 100.0;
    const int guess = std::max(1, static_cast<int>(std::lround(lineHeight / perPixel)));
    int best = guess;
    int bestDistance = -1;
    for (int size = std::max(1, guess - 2); size <= guess + 2; ++size) {
        font.setPixelSize(size);
        const int distance = std::abs(FontLineHeight(font) - lineHeight);
        if (bestDistance < 0 || distance < bestDistance) {
            best = size;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

QFont MakeFont(const std::string& face, int height, int weight) {
    QFont font;
    font.setFamilies(ResolveFamilies(face));
    font.setWeight(static_cast<QFont::Weight>(weight == 0 ? 400 : std::clamp(weight, 1, 1000)));
    if (height > 0)
        font.setPixelSize(PixelSizeForLineHeight(font, height));
    else if (height < 0)
        font.setPixelSize(-height);
    return font;
}

int FontLineHeight(const QFont& font) {
    return QFontMetrics(font).height();
}
