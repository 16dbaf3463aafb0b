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
