#pragma once
#include <QAccessible>
#include <QLabel>
#include <string>

// The characters a label shows, as Qt reads them out to accessibility from what it renders:
// the text itself when it is shown plain, the characters left once it is laid out as rich text
// ("<b>취소</b>" shows "취소").
inline std::string ShownText(QLabel& label) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&label);
    return shown ? shown->text(QAccessible::Name).toStdString() : "<not shown>";
}
