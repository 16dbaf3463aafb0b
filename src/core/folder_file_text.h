#pragma once
#include <string>

#include "os/folder_file.h"

// What the one opener (os/folder_file.h) found at a file, as staff are told it in a box, in the
// parentheses under the file's path: "파일 자리에 FIFO(이름 있는 파이프)가 있습니다", "파일이 너무
// 큽니다: 3.0GB, 한도 1.0MB", "파일이 없습니다", "파일을 읽을 수 없습니다: <the system's reason>".
// The log lines keep the opener's own words (FolderFile::What(), Reason()).
std::string StandsText(const FolderFile& file);
