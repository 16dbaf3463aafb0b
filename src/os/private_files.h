#pragma once
#include <string>

#include "os/folder_file.h"

// Files and folders that hold what only the person at this account may read: customers'
// phones and addresses, the agencies' passwords and keys (the user folders, their databases,
// the report window "info"). Folders are 0700 and files 0600 from the moment they exist, and
// none is ever reached through a link. Each failure gives the system's reason.

// What stopped the making of a folder or a file, for a box in staff's words: the path it
// stopped at, and what stands there (`found`, as the opener sees it) when that is in the way,
// else the system's error (`error`, errno).
struct FileFailure {
    std::string path;
    FolderFile found;
    int error = 0;
};

// Creates the folder (one level, its parent must exist) with mode 0700. True when it exists
// afterwards as a folder, not a link; else reason holds the system's reason alone.
bool MakePrivateFolder(const std::string& path, std::string* reason = nullptr,
                       FileFailure* failure = nullptr);

// Copies `source` to `target` as a new file of mode 0600 unless `target` exists already; true
// when `target` exists afterwards as a file. A copy cut short is removed again. The reason
// names the file or files ("<source> -> <target>: <system's reason>").
bool CopyToPrivateFile(const std::string& source, const std::string& target,
                       std::string* reason = nullptr, FileFailure* failure = nullptr);

// Opens the file at `path` to be written in place (nothing truncated), creating it with `mode`
// when missing; only a regular file with one name is ever written. What else stands there (a
// link, a FIFO, a folder, a device) is looked at, not opened, and the open neither follows a link
// nor waits; the open file is checked on its own descriptor. A file with a second name (a hard
// link, whose other name may stand outside the program folder) is never written: it is moved
// aside by its name, AsideName(path, "linked", stamp), its bytes and mode as they were, and the
// file made anew; `movedAside` then holds where it went, for the caller to tell once. The
// descriptor (closed on exec; the caller closes it), or -1 with the reason ("<path>: a FIFO").
int OpenFileToWriteInPlace(const std::string& path, unsigned mode, const std::string& stamp,
                           std::string* reason = nullptr, std::string* movedAside = nullptr);

// Writes `bytes` over the file from its first byte without truncating it, creating it with
// mode 0600 when missing (empty bytes just create it); opened by OpenFileToWriteInPlace, so a
// file with a second name is moved aside (`movedAside`) and the bytes go into a new one.
bool WritePrivateFileFromStart(const std::string& path, const std::string& bytes,
                               const std::string& stamp, std::string* reason = nullptr,
                               std::string* movedAside = nullptr);

// Puts `bytes` in place of the file whole, or leaves it as it was: written to "<path>.new", a
// file made new for it (mode 0600 from its first byte; whatever stood under that name, a
// leftover or a link, is removed first and never written through), forced to the disk and
// renamed over the file. A failure (a full disk, a folder that cannot be written) removes the
// new file again and names the file and the system's reason.
bool ReplacePrivateFile(const std::string& path, const std::string& bytes,
                        std::string* reason = nullptr);

// The name a file at `path` is moved aside under: "<path>.<what>-<stamp>", with "-2", "-3" …
// after it when that name is taken (by anything, a dangling link included).
std::string AsideName(const std::string& path, const std::string& what, const std::string& stamp);

// Moves whatever stands at `path` (a file, a link, a FIFO, a folder, a device) aside under
// AsideName by a rename, which needs neither read permission nor free space, never follows a
// link and never opens what it moves. Its new name, or empty with the reason ("<path> -> <new
// name>: <system's reason>").
std::string MoveAsideByName(const std::string& path, const std::string& what,
                            const std::string& stamp, std::string* reason = nullptr);

// Takes every permission of group and others off a file or folder of this user; a link, a file
// with another name besides (a hard link: the other name may stand outside the program folder)
// or someone else's file is left alone. True when the mode was changed.
bool TightenToOwner(const std::string& path);
// The same through a descriptor the caller opened without following a link.
bool TightenToOwner(int fd);
