// The start-up benchmark's baseline: a plain Qt window of Zentoba Plus's size with one label of
// Korean text in the program's font, so that it too loads the CJK font. Linked with Qt Widgets
// alone; it reports the end of its first paint through the same probe as Zentoba Plus.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include "controls/first_paint_probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The family and weight Zentoba Plus gives its application font.
    QFont font;
    font.setFamilies({"Noto Sans CJK KR"});
    font.setWeight(QFont::Normal);
    app.setFont(font);
    QWidget window;
    window.resize(1000, 660);
    QLabel label("진행 중인 주문이 없습니다", &window);
    label.move(220, 140);
    FirstPaintProbe::Arm(&window);
    window.show();
    return app.exec();
}
