/*
 * Turns the "goods" array of a platform order into the tagged menu text. Each member is read
 * through Member, which treats a missing or null member as absent and throws JsonDecodeError when
 * the holder is not an object. Prices keep their text form through PriceText, quantities go
 * through ReadWholeNumber, and every value passes through AppendPlainElement so that angle
 * brackets cannot form tags.
 */
#include "platform/menu_detail.h"

#include <cmath>
#include <limits>

#include "core/json.h"
#include "db/database.h"
#include "platform/maker_programs.h"

namespace {

// A null holder gives nullptr, so a null menu or option reads as empty instead of throwing; find
// only looks the member up and never adds one.
const Json::Value* Member(const Json::Value& holder, const char* name) {
    if (holder.isNull()) return nullptr;
    if (!holder.isObject())
        throw JsonDecodeError("", std::string("holder of \"") + name + "\" is not an object");
    const Json::Value* member = holder.find(name, name + std::char_traits<char>::length(name));
    return member && !member->isNull() ? member : nullptr;
}

bool Has(const Json::Value& holder, const char* name) {
    return Member(holder, name) != nullptr;
}

// A price as text: a string as sent, a number as its decimal digits.
std::string PriceText(const Json::Value& holder, const char* name) {
    const Json::Value* member = Member(holder, name);
    if (!member) return "";
    if (member->isString()) return member->asString();
    // A boolean is refused here and reaches the throw.
    if (member->isNumeric() && !member->isBool()) {
        // Whole numbers are written through to_string, so 12000 stays "12000"; the unsigned branch
        // covers values above the int64 range.
        if (member->isInt64()) return std::to_string(member->asInt64());
        if (member->isUInt64()) return std::to_string(member->asUInt64());
        return member->asString();  // a fraction: jsoncpp's shortest exact form
    }
    throw JsonDecodeError(name, "expected a string or a number");
}

bool IsBasicOption(const std::string& group) {
    return group == "기본" || group == "가격";
}

}  // namespace

int ReadWholeNumber(const Json::Value& holder, const char* name) {
    const Json::Value* member = Member(holder, name);
    if (!member) return 0;
    if (member->isString()) return TextToInt(member->asString());
    if (member->isNumeric() && !member->isBool()) {
        // trunc cuts toward zero (2.9 gives 2, -2.9 gives -2), and values outside int are clamped
        // (3e9 gives INT_MAX) before the cast.
        double value = std::trunc(member->asDouble());
        if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(value);
    }
    throw JsonDecodeError(name, "expected a string or a number");
}

std::string MenuDetailText(const Json::Value& order) {
    std::string text = "<orderlist>";
    for (const Json::Value& menu : Elements(order, "goods")) {
        text += "<tr>";
        AppendPlainElement(text, "menu", OptionalString(menu, "sb_name"));
        AppendPlainElement(text, "menucount", std::to_string(ReadWholeNumber(menu, "sb_cnt")));
        // Records whether any basic option wrote a menuprice; when none did, the closing default
        // still gives the row a menuprice and a package.
        bool hadBasic = false;
        for (const Json::Value& option : Elements(menu, "option")) {
            std::string group = OptionalString(option, "sbl_group_name");
            bool named = Has(option, "sbl_name");
            std::string item = OptionalString(option, "sbl_name");
            bool priced = Has(option, "sbl_price");
            std::string price = PriceText(option, "sbl_price");
            if (IsBasicOption(group)) {
                hadBasic = true;
                // Every basic option writes its own menuprice, and one without a price writes "0".
                AppendPlainElement(text, "menuprice", priced ? price : "0");
                if (named) {
                    AppendPlainElement(text, "option", group);
                    AppendPlainElement(text, "item", item);
                    text += "<itemamount>1</itemamount><itemprice>0</itemprice>";
                }
                text += "<package>N</package>";
            } else {
                AppendPlainElement(text, "option", group);
                if (named) AppendPlainElement(text, "item", item);
                if (priced) {
                    text += "<itemamount>1</itemamount>";
                    AppendPlainElement(text, "itemprice", price);
                }
            }
        }
        if (!hadBasic) text += "<menuprice>0</menuprice><package>N</package>";
        text += "</tr>";
    }
    text += "</orderlist>";
    return text;
}
