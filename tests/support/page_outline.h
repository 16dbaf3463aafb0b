#pragma once
#include <string>

#include "core/log_mask.h"

// What a [RECV] line shows of a reply that is no JSON and no tagged text (a page, a plain
// text): its length and the HTTP status it came with, never the text itself.
inline std::string PageOutline(const std::string& page, int status = 200) {
    return std::to_string(page.size()) + " bytes, HTTP " + std::to_string(status);
}

// What a [RECV] line shows of a test's reply: a page (a text that opens with "<") as its
// outline, the agency's JSON (also a cut one) as ReceivedForLog shows it, its words masked
// (tests/core/log_mask_test.cpp tells how).
inline std::string ShownReply(const std::string& reply, int status = 200) {
    return reply.starts_with('<')
               ? PageOutline(reply, status)
               : ReceivedForLog(reply, status == 200 ? "00" : std::to_string(status));
}
