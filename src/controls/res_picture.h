#pragma once
#include <QPixmap>
#include <string>

// The pictures the programs ship in res/ of the program folder, wherever the program was
// started from. A picture that is missing or unreadable loads as a null pixmap: the screen then
// shows its colours or text instead. Each is read through the one opener of the folder's files
// (os/folder_file.h): a FIFO, a device or a folder in a picture's place is never opened nor
// waited for, and a file past kPictureFileBound is never read; what a link leads to counts.
QPixmap LoadResPicture(const char* name);
// The same for a picture file named by its path.
QPixmap LoadPictureFile(const std::string& path);
