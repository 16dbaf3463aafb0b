#pragma once
#include <string>

#include "os/folder_file.h"
#include "os/private_files.h"

// What the one opener (os/folder_file.h) found at a file, as staff are told it in a box, in the
// parentheses under the file's path: "파일 자리에 FIFO(이름 있는 파이프)가 있습니다", "파일이 너무
// 큽니다: 3.0GB, 한도 1.0MB", "파일이 없습니다", "파일을 읽을 수 없습니다: <the system's reason>".
// The log lines keep the opener's own words (FolderFile::What(), Reason()).
std::string StandsText(const FolderFile& file);

// A system error met at a file or folder (errno), as staff are told it: "파일이나 폴더가 없습니다",
// "권한이 없습니다", "디스크 공간이 부족합니다", …; one without words of its own is "시스템 오류: "
// and the system's reason.
std::string FileErrorText(int error);

// What stopped the making of a folder or file: what stands in the way (StandsText) or the
// system's error (FileErrorText).
std::string FileFailureText(const FileFailure& failure);
