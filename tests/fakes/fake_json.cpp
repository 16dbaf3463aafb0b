#include "fakes/fake_json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdlib>
#include <memory>

Json::Value ParseJsonBody(const std::string& body) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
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
    const auto colon = hostHeader.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(hostHeader.c_str() + colon + 1);
}

std::string HostName(const std::string& hostHeader) {
    return hostHeader.substr(0, hostHeader.rfind(':'));
}
