#include "core/folder_file_text.h"

#include "core/text.h"

std::string StandsText(const FolderFile& file) {
    switch (file.kind) {
        case FolderFile::Missing:
            return "파일이 없습니다";
        case FolderFile::Read:
            return "일반 파일입니다";
        case FolderFile::TooLarge:
            return "파일이 너무 큽니다: " + FileSizeText(file.size) + ", 한도 " +
                   FileSizeText(file.bound);
        case FolderFile::Unreadable:
            return "파일을 읽을 수 없습니다: " + file.What();
        case FolderFile::NotAFile:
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
        default:
            return "일반 파일이 아닙니다";
    }
}
