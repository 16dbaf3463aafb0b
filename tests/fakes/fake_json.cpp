/*
 * Helpers shared by the loopback fakes. They parse a request body leniently into null, read string
 * members, and write compact UTF-8 lines. They also split Host headers and percent-decode form and
 * path text. FormValueOf builds on FormDecoded.
 */
#include "fakes/fake_json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cctype>
#include <cstdlib>
#include <memory>

Json::Value ParseJsonBody(const std::string& body) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // An empty or malformed body fails the parse and yields a null value; the error text is
    // discarded.
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors)) return {};
    return root;
}

std::string JsonStringOf(const Json::Value& holder, const std::string& name) {
    if (!holder.isObject()) return "";
    const Json::Value& v = holder[name];
    return v.isString() ? v.asString() : "";
}

std::string WriteJsonLine(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value);
}

int HostPort(const std::string& hostHeader) {
    // The last colon is used. "host" gives 0, and "host:abc" also gives 0 through atoi.
    const auto colon = hostHeader.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(hostHeader.c_str() + colon + 1);
}

std::string HostName(const std::string& hostHeader) {
    // Without a colon rfind gives npos, so the whole header is returned.
    return hostHeader.substr(0, hostHeader.rfind(':'));
}

namespace {

std::string PercentDecoded(const std::string& text, bool plusAsBlank) {
    auto hex = [](char c) {
        // The lambda assumes a hex digit, which the caller has already checked. 'B' is lowered and
        // gives 11.
        return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+' && plusAsBlank) {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // "%41" gives 4*16+1 = 65. A "%" without two hex digits after it, such as a trailing
            // "%4", is copied as it is.
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string FormDecoded(const std::string& text) {
    return PercentDecoded(text, true);
}

std::string PathDecoded(const std::string& text) {
    return PercentDecoded(text, false);
}

std::string FormValueOf(const std::string& pairs, const std::string& name) {
    // The "<=" lets a trailing empty pair after the last "&" be visited; the loop ends when start
    // passes the size.
    for (std::size_t start = 0; start <= pairs.size();) {
        std::size_t end = pairs.find('&', start);
        if (end == std::string::npos) end = pairs.size();
        const std::string pair = pairs.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        // The name is decoded as well, and the first matching pair wins. A pair without "=" gives
        // "".
        if (FormDecoded(pair.substr(0, equals)) == name)
            return equals == std::string::npos ? "" : FormDecoded(pair.substr(equals + 1));
        start = end + 1;
    }
    return "";
}

std::string HeaderReplyText(const char* codeName, const std::string& code, const char* messageName,
                            const std::string& message, const Json::Value& body) {
    Json::Value root(Json::objectValue);
    root["header"][codeName] = code;
    root["header"][messageName] = message;
    if (!body.isNull()) root["body"] = body;
    return WriteJsonLine(root);
}
