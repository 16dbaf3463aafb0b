// Every test that ctest lists in a build tree carries a TIMEOUT of at most the bound, so that a
// test that hangs fails with its name instead of holding the whole run: reads what
// `ctest --show-only=json-v1` says of the tree, and names every test without one or over it.
//
// Usage: zentoba-ctest-timeouts-check <ctest> <build tree> <bound in seconds>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <ctest> <build tree> <bound in seconds>\n";
        return 2;
    }
    const double bound = std::atof(argv[3]);
    const std::string command =
        "cd " + Quoted(argv[2]) + " && " + Quoted(argv[1]) + " --show-only=json-v1";
    std::string listing;
    {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        if (!pipe) {
            std::cerr << "cannot run: " << command << "\n";
            return 2;
        }
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
            listing.append(buffer, n);
    }
    Json::Value root;
    std::string errors;
    std::istringstream in(listing);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors) ||
        !root["tests"].isArray()) {
        std::cerr << "no test list from: " << command << "\n" << errors << "\n";
        return 2;
    }

    std::vector<std::string> unbounded;
    for (const Json::Value& test : root["tests"]) {
        double timeout = 0;
        for (const Json::Value& property : test["properties"])
            if (property["name"].isString() && property["name"].asString() == "TIMEOUT" &&
                property["value"].isNumeric())
                timeout = property["value"].asDouble();
        if (timeout <= 0 || timeout > bound)
            unbounded.push_back(
                test["name"].asString() +
                (timeout <= 0 ? ": no TIMEOUT" : ": TIMEOUT " + std::to_string(timeout)));
    }
    std::cout << root["tests"].size() << " tests, " << unbounded.size()
              << " without a TIMEOUT of at most " << bound << " s\n";
    for (const std::string& line : unbounded) std::cout << "  " << line << "\n";
    return root["tests"].empty() || !unbounded.empty() ? 1 : 0;
}
