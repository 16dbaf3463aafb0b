#include "controls/res_picture.h"

#include "os/program_dir.h"

QString ResPicturePath(const char* name) {
    return QString::fromStdString(GetProgramDirectory() + "/res/" + name);
}

QPixmap LoadResPicture(const char* name) {
    QPixmap picture;
    picture.load(ResPicturePath(name));
    return picture;
}
