// An order's "goods" as the platform sends them, made into the menu-detail text and read back
// by the order screens (both variants), the print lines and both printed documents.
#include <json/value.h>

#include "core/json.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "menu_readers.h"
#include "platform/menu_detail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    Json::Value order;
    if (ParseJson(input.Text(), order) != 0 || !order.isObject()) return 0;
    std::string menuDetail;
    try {
        menuDetail = MenuDetailText(order);
        ReadWholeNumber(order, "sb_cnt");
    } catch (const JsonDecodeError&) {
        return 0;
    }
    ReadMenuDetailEverywhere(menuDetail);
    return 0;
}
