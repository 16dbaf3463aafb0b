#pragma once
#include <json/value.h>

#include <string>

// JSON of the loopback agencies: what they read of a request body and how they write a reply.

// The body as JSON, null when it is none.
Json::Value ParseJsonBody(const std::string& body);
// A string member of an object, "" when the holder is no object or the member no string.
std::string JsonStringOf(const Json::Value& holder, const std::string& name);
// One line, UTF-8 as it is (no \u escapes).
std::string WriteJsonLine(const Json::Value& value);
// The port of a Host header ("host:48089" -> 48089), 0 without one; and the name before it.
int HostPort(const std::string& hostHeader);
std::string HostName(const std::string& hostHeader);

// A form-encoded text decoded as the agencies' servers read a form value or a query value:
// "+" a blank, "%xx" a byte.
std::string FormDecoded(const std::string& text);
// A part of a URL's path decoded as a server reads it: "%xx" a byte, "+" a plus.
std::string PathDecoded(const std::string& text);
// The value of `name` among the name=value pairs of a form body or a query, decoded; "" when
// absent.
std::string FormValueOf(const std::string& pairs, const std::string& name);
// {"header": {codeName: code, messageName: message}, "body": body} in one line; a null body is
// left out. The header of the agencies that answer with a code and a message.
std::string HeaderReplyText(const char* codeName, const std::string& code, const char* messageName,
                            const std::string& message, const Json::Value& body);
