/*
 * Looks up a typed store address on the geocode page and copies the first returned document's
 * parcel parts, road parts and coordinates into a store record. CheckStoreAddress sends the
 * request, parses the JSON reply and hands the first document to ReadDocument. ReadDocument reads
 * the document's "address" and "road_address" objects through the helpers above it. The two text
 * builders join a record's parts back into display lines.
 */
#include "settings/store_address_check.h"

#include <json/value.h>

#include <strings.h>

#include <cctype>
#include <utility>

#include "core/agency_endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"
#include "os/cp949.h"

namespace {

// Shared null value returned for absent members, so reads on it find nothing.
const Json::Value kNone;

// A member that is there (not absent, not null) as the object to read further members from;
// the empty value, which reads as an object without members, when it is not there.
const Json::Value& PresentObject(const Json::Value& holder, const char* name) {
    const Json::Value* member = holder.find(name, name + std::char_traits<char>::length(name));
    if (!member || member->isNull()) return kNone;
    return RequireObject(holder, name);
}

std::string TrimmedCopy(const std::string& text) {
    // The casts to unsigned char keep isspace defined for bytes at or above 0x80 in multibyte
    // text.
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// "123" or "123-4": a sub number that is blank adds nothing.
std::string NumberWithSub(const std::string& main, const std::string& sub) {
    return TrimmedCopy(sub).empty() ? main : main + "-" + sub;
}

void ReadDocument(const Json::Value& document, CompanyRecord& verified) {
    // All nine parts are emptied first, so values from an earlier check do not survive when the
    // new document lacks them.
    for (std::string* part : {&verified.jibun_addr1, &verified.jibun_addr2, &verified.jibun_addr3,
                              &verified.jibun_addr4, &verified.jibun_addr_num, &verified.road_addr,
                              &verified.road_addr_num, &verified.gps_lan, &verified.gps_lat})
        part->clear();
    const Json::Value& address = PresentObject(document, "address");
    const Json::Value& road = PresentObject(document, "road_address");
    verified.jibun_addr1 = OptionalString(address, "region_1depth_name");
    verified.jibun_addr2 = OptionalString(address, "region_2depth_name");
    // FirstTwoWords splits the third-level region name into jibun_addr3 and jibun_addr4.
    std::tie(verified.jibun_addr3, verified.jibun_addr4) =
        FirstTwoWords(OptionalString(address, "region_3depth_name"));
    // A mountain parcel (mountain_yn "Y" in any letter case) gets "산" before its main number: main
    // "12" with sub "3" becomes "산12-3".
    std::string parcel =
        strcasecmp(OptionalString(address, "mountain_yn").c_str(), "Y") == 0 ? "산" : "";
    // The geocode page names the sub number "sub_address_no", as the address search does; a
    // page of an older make spelt it "sub_adderss_no".
    std::string sub = OptionalString(address, "sub_address_no");
    if (TrimmedCopy(sub).empty()) sub = OptionalString(address, "sub_adderss_no");
    verified.jibun_addr_num =
        NumberWithSub(parcel + OptionalString(address, "main_address_no"), sub);
    verified.road_addr = OptionalString(road, "road_name");
    verified.road_addr_num = NumberWithSub(OptionalString(road, "main_building_no"),
                                           OptionalString(road, "sub_building_no"));
    // The coordinates are read with RequireString, unlike the optional text parts; x goes to
    // gps_lan and y to gps_lat.
    verified.gps_lan = RequireString(address, "x");
    verified.gps_lat = RequireString(address, "y");
}

}  // namespace

int CheckStoreAddress(const std::string& address, CompanyRecord& verified) {
    LogPrint('d', "Start Get Geocode.");
    HttpRequest req;
    // The address is converted to CP949 before URL encoding, so the query carries CP949 bytes.
    SetGeocodePageEndpoint(req, "?query=" + UrlEncode(Utf8ToCp949(address)), "");
    std::string reply, code, message, transport;
    int result = req.SendHttpRequest(kGeocodePageTarget.https, kGeocodePageTarget.port, reply, code,
                                     message, &transport);
    // A failed exchange returns the runner's own nonzero code unchanged and logs the host and the
    // transport text.
    if (result != 0) {
        LogPrint('e', "[CManageCompanyDlg] geocode page %s: [%d] %s", req.host.c_str(), result,
                 transport.c_str());
        return result;
    }
    bool found = false;
    try {
        Json::Value root;
        ParseJson(reply, root);
        const auto documents = Elements(root, "documents");
        // Only the first document is read, and only when it is an object. An empty list or a
        // non-object first element leaves found false, which gives -2.
        if (!documents.empty() && documents.front().get().isObject()) {
            ReadDocument(documents.front(), verified);
            found = true;
        }
    } catch (const JsonDecodeError&) {
        LogPrint('e', "Parsing Geocode Result parse fail.");
        return -1;
    }
    LogPrint('d', "End Get Geocode.");
    return found ? 0 : -2;
}

std::string JibunAddressText(const CompanyRecord& store) {
    // jibun_addr1 is taken as it is, even when empty; only the later parts are skipped when empty.
    std::string text = store.jibun_addr1;
    for (const std::string* part :
         {&store.jibun_addr2, &store.jibun_addr3, &store.jibun_addr4, &store.jibun_addr_num})
        if (!part->empty()) text += " " + *part;
    return text;
}

std::string RoadAddressText(const CompanyRecord& store) {
    // The road text starts from the parcel address's first two region parts, then adds the road
    // name and the building number.
    std::string text = store.jibun_addr1;
    for (const std::string* part : {&store.jibun_addr2, &store.road_addr, &store.road_addr_num})
        if (!part->empty()) text += " " + *part;
    return text;
}
