/*
 * Turns the outcome of a file check into a Korean message for the user. StandsText chooses by the
 * file's kind and, for NotAFile, by what occupies the file's place. FileErrorText maps common
 * errno values and falls back to the system's own text. FileFailureText picks between the two by
 * whether an errno was recorded.
 */
#include "core/folder_file_text.h"

#include <cerrno>
#include <cstring>

#include "core/text.h"

std::string StandsText(const FolderFile& file) {
    switch (file.kind) {
        case FolderFile::Missing:
            return "파일이 없습니다";
        case FolderFile::Read:
            return "일반 파일입니다";
        case FolderFile::TooLarge:
            // Both the size found and the bound are shown, each formatted by FileSizeText.
            return "파일이 너무 큽니다: " + FileSizeText(file.size) + ", 한도 " +
                   FileSizeText(file.bound);
        case FolderFile::Unreadable:
            return "파일을 읽을 수 없습니다: " + file.What();
        case FolderFile::NotAFile:
            // NotAFile has no text of its own; it falls through to the switch on what stands in
            // the file's place.
            break;
    }
    switch (file.stands) {
        case Stands::Link:
            return "파일 자리에 링크가 있습니다";
        case Stands::Fifo:
            return "파일 자리에 FIFO(이름 있는 파이프)가 있습니다";
        case Stands::Folder:
            return "파일 자리에 폴더가 있습니다";
        case Stands::Socket:
            return "파일 자리에 소켓이 있습니다";
        case Stands::Device:
            return "파일 자리에 장치 파일이 있습니다";
        case Stands::Replaced:
            return "여는 사이에 다른 것으로 바뀌었습니다";
        // Any stands value not listed here gets the general "not a regular file" message.
        default:
            return "일반 파일이 아닙니다";
    }
}

std::string FileErrorText(int error) {
    switch (error) {
        case ENOENT:
            return "파일이나 폴더가 없습니다";
        case ENOTDIR:
            return "폴더 자리에 폴더가 아닌 것이 있습니다";
        case ELOOP:
            return "파일 자리에 링크가 있습니다";
        case EISDIR:
            return "파일 자리에 폴더가 있습니다";
        case EACCES:
        // Both errno values share the permission message; ENOSPC and EDQUOT below likewise share
        // one.
        case EPERM:
            return "권한이 없습니다";
        case ENOSPC:
        case EDQUOT:
            return "디스크 공간이 부족합니다";
        case EROFS:
            return "읽기 전용 디스크입니다";
        case ENOEXEC:
            return "이 컴퓨터에서 실행할 수 있는 프로그램이 아닙니다";
        case EIO:
            return "디스크를 읽거나 쓰지 못했습니다";
        default: {
            char buffer[256];
            return std::string("시스템 오류: ") + strerror_r(error, buffer, sizeof buffer);
        }
    }
}

std::string FileFailureText(const FileFailure& failure) {
    // An error of 0 means no errno was recorded, so the message comes from what was found in the
    // file's place.
    return failure.error == 0 ? StandsText(failure.found) : FileErrorText(failure.error);
}
