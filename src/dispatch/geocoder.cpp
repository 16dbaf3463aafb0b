#include "dispatch/geocoder.h"

#include <json/value.h>

#include "core/agency_endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"

namespace {

// A string member of an object; false when the holder is null or has no such member (or
// holds null there). Any other type is refused with JsonDecodeError.
bool ReadText(const Json::Value& holder, const char* name, std::string& out) {
    if (holder.isNull()) return false;
    if (!holder.isObject()) throw JsonDecodeError(name, "holder is no object");
    if (!holder.isMember(name) || holder[name].isNull()) return false;
    out = RequireString(holder, name);
    return true;
}

const Json::Value& Member(const Json::Value& holder, const char* name) {
    static const Json::Value none;
    if (!holder.isObject() || !holder.isMember(name)) return none;
    return holder[name];
}

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// The index-th word of a text whose words are separated by single blanks; "" past the end.
std::string Word(const std::string& text, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find(' ', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    return text.substr(start, text.find(' ', start) - start);
}

}  // namespace

int GetGeocode(GeocodeAddress& out, std::string address) {
    LogPrint('d', "Start Get Geocode.");
    if (address.empty()) return -1;

    HttpRequest req;
    SetKakaoAddressSearchEndpoint(req, "?query=" + UrlEncode(address), "");
    std::string response, code, message, transport;
    const EndpointTarget& target = kKakaoAddressSearchTarget;
    const int result =
        req.SendHttpRequest(target.https, target.port, response, code, message, &transport);
    // Where the search went and why it failed, never the address asked for.
    if (result != 0)
        LogPrintW('e', "[GetGeocode] address search " +
                           req.FailureText(target.https, target.port, result, message, transport));
    // No answer is no word on the address: the caller must not take it for one found nowhere.
    if (IsNetworkErrorCode(result)) return result;

    GeocodeAddress found = out;
    try {
        Json::Value root;
        ParseJson(response, root);
        if (!root.isObject() || !root.isMember("documents")) {
            if (result == 0) LogPrint('e', "[GetGeocode] the address search answered no documents");
            return -2;
        }

        std::string region1, region2, region3, mountain, mainNo, subNo;
        std::string roadName, buildingNo, subBuildingNo, buildingName, lat, lan;
        bool hasRegion2 = false;
        const auto documents = Elements(root, "documents");
        if (documents.empty())
            LogPrint('w', "[GetGeocode] the address search found no such address");
        if (!documents.empty() && documents.front().get().isObject()) {
            const Json::Value& doc = documents.front();
            const Json::Value& addr = Member(doc, "address");
            const Json::Value& road = Member(doc, "road_address");
            ReadText(addr, "region_1depth_name", region1);
            hasRegion2 = ReadText(addr, "region_2depth_name", region2);
            ReadText(addr, "region_3depth_name", region3);
            if (region3.empty()) ReadText(addr, "region_3depth_h_name", region3);
            ReadText(addr, "mountain_yn", mountain);
            ReadText(addr, "main_address_no", mainNo);
            ReadText(addr, "sub_address_no", subNo);
            ReadText(road, "road_name", roadName);
            ReadText(road, "main_building_no", buildingNo);
            ReadText(road, "sub_building_no", subBuildingNo);
            ReadText(road, "building_name", buildingName);
            ReadText(addr, "y", lat);
            ReadText(addr, "x", lan);
        }

        found.region1 = region1;
        // A city without districts has no second level: the city stands for it.
        found.region2 = hasRegion2 ? region2 : region1;
        found.region3 = Word(region3, 0);
        found.region3_sub = Word(region3, 1);
        found.jibun_addr_num = (mountain == "Y" ? "산" : "") + mainNo;
        if (!IsBlank(subNo)) found.jibun_addr_num += "-" + subNo;
        found.road_addr = roadName;
        found.road_addr_num = buildingNo;
        if (!IsBlank(subBuildingNo)) found.road_addr_num += "-" + subBuildingNo;
        if (!IsBlank(buildingName)) found.road_addr_num += " " + buildingName;
        found.gps_lat = lat;
        found.gps_lan = lan;
    } catch (const std::exception&) {
        LogPrint('e', "Parsing Geocode Result parse fail.");
        return -1;
    }

    LogPrint('d', "End Get Geocode.");
    out = found;
    return result;
}
