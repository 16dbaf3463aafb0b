/*
 * Loads the shipped pictures, and any picture file, into QPixmaps through ReadFolderFile.
 */
#include "controls/res_picture.h"

#include "os/folder_file.h"
#include "os/program_dir.h"

QPixmap LoadResPicture(const char* name) {
    return LoadPictureFile(GetProgramDirectory() + "/res/" + name);
}

QPixmap LoadPictureFile(const std::string& path) {
    const FolderFile file = ReadFolderFile(path, kPictureFileBound, Links::Followed);
    QPixmap picture;
    // Any other kind, or data Qt cannot decode, leaves the default null pixmap.
    if (file.kind == FolderFile::Read)
        picture.loadFromData(reinterpret_cast<const uchar*>(file.text.data()),
                             static_cast<uint>(file.text.size()));
    return picture;
}
