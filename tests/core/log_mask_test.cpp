#include "core/log_mask.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/json.h"

namespace {

TEST(MaskMembers, ValuesOfTheNamedMembersOnly) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {R"({"AccessID":12345,"AccessToken":"t\"k","result":"ok"})",
         R"({"AccessID":***,"AccessToken":"***","result":"ok"})"},
        {R"({ "AccessToken" : "tok" , "n": "AccessToken"})",
         R"({ "AccessToken" : "***" , "n": "AccessToken"})"},
        {R"({"AccessToken":"","AccessID":null})", R"({"AccessToken":"","AccessID":null})"},
        {R"({"AccessToken":"cut off)", R"({"AccessToken":"***)"},
        {"?AccessID=17&AccessToken=t%26k&return_type=json&mb_idx=17",
         "?AccessID=***&AccessToken=***&return_type=json&mb_idx=17"},
        {"AccessID=&page=0", "AccessID=&page=0"},
        {"<html>AccessID</html>", "<html>AccessID</html>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskMembers(c.in, {"AccessID", "AccessToken"}), c.out) << c.in;
}

TEST(MaskPersonalData, PhonesAddressesMemosAndNamesOfThePeers) {
    // The platform's order list.
    EXPECT_EQ(MaskPersonalData(
                  R"({"result":"ok","orders":[{"od_idx":"1001","od_hp":"010-1234-5678",)"
                  R"("od_addr1":"서울 강남구 역삼동 123-4","od_addr2":"3층","street_Address":)"
                  R"("테헤란로 12","od_lat":"37.5","od_msg":"맵게","od_rider_memo":"문 앞",)"
                  R"("goods":[{"sb_name":"김밥"}]}]})"),
              R"({"result":"ok","orders":[{"od_idx":"1001","od_hp":"***",)"
              R"("od_addr1":"***","od_addr2":"***","street_Address":)"
              R"("***","od_lat":"***","od_msg":"***","od_rider_memo":"***",)"
              R"("goods":[{"sb_name":"김밥"}]}]})");

    // An agency's request, members nested in its body, and a reply whose rider phone it names.
    EXPECT_EQ(MaskPersonalData(R"({"header": {"request_id": "1"},"body": {"posStoreCode": )"
                               R"("CN-7","tel": "010-1234-5678","address": "역삼동 123-4",)"
                               R"("addressDetail": "3층 \"A\"","memo": "벨","riderTel": "010"}})"),
              R"({"header": {"request_id": "1"},"body": {"posStoreCode": )"
              R"("CN-7","tel": "***","address": "***",)"
              R"("addressDetail": "***","memo": "***","riderTel": "***"}})");

    // A form body of the families that send one, and a recipient's name.
    EXPECT_EQ(MaskPersonalData("in_SHOP_CODE=S1&in_ORDER_CU_TEL=01012345678&in_TARGET_ADDR1="
                               "%ec%97%ad&recipient_name=%ea%b9%80&in_ORDER_AMT=18000"),
              "in_SHOP_CODE=S1&in_ORDER_CU_TEL=***&in_TARGET_ADDR1=***&recipient_name=***&"
              "in_ORDER_AMT=18000");

    // A geocoding reply: the address and its parts below the district.
    EXPECT_EQ(MaskPersonalData(R"({"documents":[{"address_name":"서울 강남구 역삼동 823",)"
                               R"("address":{"region_1depth_name":"서울","region_2depth_name":)"
                               R"("강남구","region_3depth_name":"역삼동","mountain_yn":"N",)"
                               R"("main_address_no":"823","sub_address_no":""},"road_address":)"
                               R"({"road_name":"테헤란로","main_building_no":"152"}}]})"),
              R"({"documents":[{"address_name":"***",)"
              R"("address":{"region_1depth_name":"서울","region_2depth_name":)"
              R"("강남구","region_3depth_name":"***","mountain_yn":"N",)"
              R"("main_address_no":"***","sub_address_no":""},"road_address":)"
              R"({"road_name":"***","main_building_no":"***"}}]})");

    // Names are the peers' own spelling; other members and text pass.
    EXPECT_EQ(MaskPersonalData(R"({"Memo":"x","res_msg":"정상","Address_Name":"y"})"),
              R"({"Memo":"x","res_msg":"정상","Address_Name":"y"})");
    EXPECT_EQ(MaskPersonalData(""), "");
}

// Every family's members for the customer's coordinates and the rider's name, as each sends or
// answers them, and the dispatchers' tagged replies.
TEST(MaskPersonalData, CoordinatesAndRidersNamesOfEveryFamily) {
    struct Case {
        const char* family;
        std::string in, out;
    };
    const Case cases[] = {
        {"Delion", R"({"addressGpsX": "37.5012","addressGpsY": "127.0366","baseFee": 3000})",
         R"({"addressGpsX": "***","addressGpsY": "***","baseFee": 3000})"},
        {"MannaPlanet", R"({"in_EA_LAT_Y": "37.5012","in_EA_LNG_X": "127.0366"})",
         R"({"in_EA_LAT_Y": "***","in_EA_LNG_X": "***"})"},
        {"MannaPlanet status", R"({"in_CTH_WK_NAME":"김기사","in_CTH_WK_TEL":"010"})",
         R"({"in_CTH_WK_NAME":"***","in_CTH_WK_TEL":"***"})"},
        {"Moacall", R"({"req_order_lat":"37.5012","req_order_lng":"127.0366"})",
         R"({"req_order_lat":"***","req_order_lng":"***"})"},
        {"Moacall status", R"({"req_rider_name":"김기사"})", R"({"req_rider_name":"***"})"},
        {"CombineNet", R"({"addressGpsLat":"37.5012","addressGpsLng":"127.0366"})",
         R"({"addressGpsLat":"***","addressGpsLng":"***"})"},
        {"CombineNet status", R"({"riderName":"김기사"})", R"({"riderName":"***"})"},
        {"Beyond", R"({"TgLat":"37.5012","TgLon":"127.0366","RiderName":"김기사"})",
         R"({"TgLat":"***","TgLon":"***","RiderName":"***"})"},
        {"Barogo", R"({"in_TARGET_GPS_X":"127.0366","in_TARGET_GPS_Y":"37.5012"})",
         R"({"in_TARGET_GPS_X":"***","in_TARGET_GPS_Y":"***"})"},
        {"Saenggakdaero", R"({"in_DEST_LON":"127.0366","in_DEST_LAT":"37.5012"})",
         R"({"in_DEST_LON":"***","in_DEST_LAT":"***"})"},
        {"Saenggakdaero status", R"({"RIDER_NAME":"김기사"})", R"({"RIDER_NAME":"***"})"},
        {"Roadvoy", R"({"TARGET_GPS_X":"37.5","RET_TARGET_GPS_Y":127.03,"RET_RIDER_NAME":"김"})",
         R"({"TARGET_GPS_X":"***","RET_TARGET_GPS_Y":***,"RET_RIDER_NAME":"***"})"},
        {"Roadvoy query", "RV%2077/order/info?TARGET_GPS_X=37.5&TARGET_GPS_Y=127.0",
         "RV%2077/order/info?TARGET_GPS_X=***&TARGET_GPS_Y=***"},
        {"Vroong",
         R"({"dest_lat":"37.5","dest_lng":"127.0","agent_name":"김기사",)"
         R"("agent_lat":37.4,"agent_lng":127.1})",
         R"({"dest_lat":"***","dest_lng":"***","agent_name":"***",)"
         R"("agent_lat":***,"agent_lng":***})"},
        {"Daligo", R"({"rider_info":"김기사","rider_lat":"37.4","rider_lng":"127.1"})",
         R"({"rider_info":"***","rider_lat":"***","rider_lng":"***"})"},
        {"CPlusNSoft", R"({"GPS_X":"37.5","GPS_Y":"127.0","rider_name":"김기사"})",
         R"({"GPS_X":"***","GPS_Y":"***","rider_name":"***"})"},
        {"Modoocall", "price=21000&x=127.0366&y=37.5012&memo=a",
         "price=21000&x=***&y=***&memo=***"},
        {"Modoocall status", R"({"riderNm":"김기사"})", R"({"riderNm":"***"})"},
        {"VorlanDlvy", R"({"gps_lat":"37.5","gps_lon":"127.0"})",
         R"({"gps_lat":"***","gps_lon":"***"})"},
        {"geocoding", R"({"main_address_no":"823","x":"127.0364","y":"37.5006"})",
         R"({"main_address_no":"***","x":"***","y":"***"})"},
        {"status reply",
         "<RESULT_CODE>0000</RESULT_CODE><RIDER_NAME>김기사</RIDER_NAME>"
         "<RIDER_PHONE>010-1</RIDER_PHONE><RIDER_NAME></RIDER_NAME>",
         "<RESULT_CODE>0000</RESULT_CODE><RIDER_NAME>***</RIDER_NAME>"
         "<RIDER_PHONE>***</RIDER_PHONE><RIDER_NAME></RIDER_NAME>"},
        {"fee request", "REQDL0004 <GPS_X>127.03</GPS_X><GPS_Y>37.5</GPS_Y><GPS_X>12",
         "REQDL0004 <GPS_X>***</GPS_X><GPS_Y>***</GPS_Y><GPS_X>***"},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskPersonalData(c.in), c.out) << c.family;
}

// A peer's free words may quote what the customer told it: masked as the members they stand in.
TEST(MaskPersonalData, APeersFreeTextIsMaskedByItsMember) {
    EXPECT_EQ(MaskPersonalData(R"({"result":"fail","result_text":"010-1234-5678 역삼동"})"),
              R"({"result":"fail","result_text":"***"})");
    EXPECT_EQ(MaskPersonalData("<RESULT_CODE>9999</RESULT_CODE><MESSAGE>역삼동 823</MESSAGE>"),
              "<RESULT_CODE>9999</RESULT_CODE><MESSAGE>***</MESSAGE>");
    EXPECT_EQ(MaskPersonalData(R"({"result":"ok","result_text":""})"),
              R"({"result":"ok","result_text":""})");
}

TEST(EscapeControls, NoControlCharacterIsLeft) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"a\nINFO    2026-12-12 10:30:00 forged", "a\\nINFO    2026-12-12 10:30:00 forged"},
        {"cr\r tab\t esc\x1b[31m del\x7f nul" + std::string(1, '\0'),
         "cr\\r tab\\t esc\\x1b[31m del\\x7f nul\\x00"},
        // C1 controls (NEL) and the line and paragraph separators, which some readers break at.
        {"nel\xc2\x85 ls\xe2\x80\xa8 ps\xe2\x80\xa9", "nel\\u0085 ls\\u2028 ps\\u2029"},
        // The characters that turn the text around them, which make a line read otherwise.
        {"rlo\xe2\x80\xae lri\xe2\x81\xa7 rlm\xe2\x80\x8f alm\xd8\x9c",
         "rlo\\u202e lri\\u2067 rlm\\u200f alm\\u061c"},
        // Text stays, a backslash and a JSON escape among it; so do other characters of those
        // leading bytes, and a cut one.
        {R"({"a":"\n \"x\""} 한글 ©)", R"({"a":"\n \"x\""} 한글 ©)"},
        {"\xe2\x80\x99 \xc2", "\xe2\x80\x99 \xc2"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

// The peer's JSON and tagged text keep their text (masked); anything else is its length and
// status; no reply shows no text. Nothing a peer sends starts a line.
TEST(ReceivedForLog, ThePeersTextMaskedAndAnythingElseAsItsLengthAndStatus) {
    const std::string page = "<html><body>010-1234-5678\nERROR   2026-12-12 forged</body></html>";
    struct Case {
        const char* name;
        std::string reply, status;
        std::string shown;  // "" for the outline: the length and `outlined`
        const char* outlined = "";
    } cases[] = {
        {"JSON", R"({"result":"fail","result_text":"010-1234-5678\n","od_hp":"010"})", "00",
         R"({"result":"fail","result_text":"***","od_hp":"***"})"},
        {"JSON across lines", "{\n  \"result\": \"ok\"\n}\n", "00", R"({\n  "result": "ok"\n}\n)"},
        {"an array", R"([{"od_idx":"1"}])", "00", R"([{"od_idx":"1"}])"},
        {"tagged text", "<RESULT_CODE>9999</RESULT_CODE>\n<MESSAGE>역삼동</MESSAGE>", "00",
         "<RESULT_CODE>9999</RESULT_CODE>\\n<MESSAGE>***</MESSAGE>"},
        {"a 5xx page", page, "503", "", " bytes, HTTP 503"},
        {"a page with 200", page, "00", "", " bytes, HTTP 200"},
        {"an element that is no tagged text", "<html>점검</html>", "502", "", " bytes, HTTP 502"},
        {"plain text", "busy", "500", "", " bytes, HTTP 500"},
        // Cut off: the masks reach the value it was cut in.
        {"cut-off JSON", R"({"result":"fail","result_text":"010-1)", "00",
         R"({"result":"fail","result_text":"***)"},
        // A raw line feed inside a code makes it no token: masked, it starts no line.
        {"a raw line feed in a string", "{\"res_code\":\"a\nERROR   forged\"}", "00",
         R"({"res_code":"***"})"},
        {"a bare JSON string", R"("010-1234-5678")", "00", "", " bytes, HTTP 200"},
        // A plain text that starts as JSON does is no JSON: after "[" comes no value, or
        // something follows the bracket that closes it; after "{" comes no member's name.
        {"an error text in brackets", "[E001] 고객 010 5555 6666 서울 강남구 역삼동 777 7", "00",
         "", " bytes, HTTP 200"},
        {"words in brackets", "[고객 010 5555 6666 서울 강남구 역삼동 777 7]", "502", "",
         " bytes, HTTP 502"},
        {"a number in brackets, then words", "[0010] 고객 010-5555-6666", "00", "",
         " bytes, HTTP 200"},
        {"a JSON text, then words", R"({"res_code":"0001"} 고객 010-5555-6666)", "00", "",
         " bytes, HTTP 200"},
        {"brackets that do not pair", R"([{"res_code":"0001"]])", "00", "", " bytes, HTTP 200"},
        {"words in braces", "{E001} 고객 010-5555-6666", "500", "", " bytes, HTTP 500"},
        // JSON texts: an array of values or of none, blanks after its end, and one cut off after
        // an inner array closed.
        {"an array of values", "[ \"x\", 1, true, null, -2, [], {} ]\r\n", "00",
         "[ \"***\", ***, true, null, ***, [], {} ]\\r\\n"},
        {"an empty array", "[]", "00", "[]"},
        {"cut off after an inner array", R"({"list":[1,2],"RET_MSG":"고객 010-5555)", "00",
         R"({"list":[***,***],"RET_MSG":"***)"},
        {"cut off after its bracket", "[", "00", "["},
        {"no status", "busy", "", "", " bytes"},
        {"empty", "", "12002", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = c.reply.empty() || !c.shown.empty()
                                      ? c.shown
                                      : std::to_string(c.reply.size()) + c.outlined;
        EXPECT_EQ(ReceivedForLog(c.reply, c.status), shown);
    }
    // The exchange's own mask comes first, the personal data's after it.
    EXPECT_EQ(ReceivedForLog(
                  R"({"AccessToken":"tok","memo":"벨"})", "00",
                  [](std::string text) { return MaskMembers(std::move(text), {"AccessToken"}); }),
              R"({"AccessToken":"***","memo":"***"})");
}

// Whatever a peer calls the member of its words, they are masked: every string of a reply but
// the codes, states, ids and amounts the short list names, and those only as one short token.
TEST(ReceivedForLog, EveryStringButTheShownMembersTokensIsMasked) {
    const std::string words = "고객 010-5555-6666 서울 강남구 역삼동 777-7\nERROR   forged";
    const std::string quoted = JsonQuote(words);
    struct Case {
        const char* name;
        std::string reply, shown;
    } cases[] = {
        // Each family's member of its message, the platform's and an unknown one.
        {"the agencies' messages",
         R"({"RET_CODE":3,"RET_MSG":")" + quoted + R"(","ret_msg":")" + quoted +
             R"(","res_msg":")" + quoted + R"(","RES_MSG":")" + quoted + R"(","resultMessage":")" +
             quoted + R"(","error_message":")" + quoted + R"(","errorMessage":")" + quoted +
             R"(","ErrMsg":")" + quoted + R"(","result_message":")" + quoted +
             R"(","ERROR_MSG":")" + quoted + R"("})",
         R"({"RET_CODE":3,"RET_MSG":"***","ret_msg":"***","res_msg":"***","RES_MSG":"***",)"
         R"("resultMessage":"***","error_message":"***","errorMessage":"***","ErrMsg":"***",)"
         R"("result_message":"***","ERROR_MSG":"***"})"},
        {"an unknown member",
         R"({"header":{"res_code":"0012","msg":")" + quoted + R"(","reason":"x"}})",
         R"({"header":{"res_code":"0012","msg":"***","reason":"***"}})"},
        // Codes, states, ids and amounts stay, any case of their names; so do numbers.
        {"codes, states, ids and amounts",
         R"({"result":"ERROR","error_code":"INVALID_BRANCH","Status":"원활","dlvy_code":"RLY-1",)"
         R"("dvry_amt":"3,500","TRACE_NO":"202603141230457587","distance":1200,"ok":true,)"
         R"("rider":null,"list":[]})",
         R"({"result":"ERROR","error_code":"INVALID_BRANCH","Status":"원활","dlvy_code":"RLY-1",)"
         R"("dvry_amt":"3,500","TRACE_NO":"202603141230457587","distance":1200,"ok":true,)"
         R"("rider":null,"list":[]})"},
        // A code written as a sentence or an address, or longer than a code, is masked.
        {"a code that is no token",
         R"({"res_code":")" + quoted +
             R"(","RES_CODE":"역삼동 777-7","status":")"
             "\xe2\x80\xae"
             R"(0000",)"
             R"("code":")" +
             std::string(41, '7') + R"(","result":""})",
         R"({"res_code":"***","RES_CODE":"***","status":"***","code":"***","result":""})"},
        // Strings within an array, anything that is no JSON word between them, a name that is
        // no plain name, a number of a personal member.
        {"no member, no JSON, no name",
         R"({"list":["고객 010-5555-6666"],"m": 고객 010-5555-6666, "고객 010-5555-6666": 1,)"
         R"("x": 127.0366, "n": -1.5e3})",
         R"({"list":["***"],"m": *** ***, "***": ***,"x": ***, "n": ***})"},
        // A listed member's value that reads as a phone number, in any of its writings, or that
        // mixes Hangul with digits (an address's part) is masked; a number too, also a 10-digit
        // one led by "10", which a mobile number is without its "0"; other 10-digit ids stay.
        {"a code, a state or an id that is a phone or an address",
         R"({"res_code":"010-5555-6666","result":"+82-10-5555-6666","code":"(02)555.6666",)"
         R"("od_status":"01055556666","status":"역삼동777","dlvy_code":"101동",)"
         R"("RET_CODE":821055556666,"od_idx":1023456789,"sp_idx":2023456789})",
         R"({"res_code":"***","result":"***","code":"***","od_status":"***","status":"***",)"
         R"("dlvy_code":"***","RET_CODE":***,"od_idx":***,"sp_idx":2023456789})"},
        // A phone wherever it stands in a code, a state or an id, and a bare number of a code
        // that reads as a mobile number without its "0".
        {"a code, a state or an id that holds a phone",
         R"({"res_code":"050455556666","result":"0504-5555-6666","code":"010_5555_6666",)"
         R"("od_status":"T01055556666","status":"TEL:010-5555-6666","dlvy_code":)"
         R"("E01:01055556666","error_code":"010-5555-6666#","order_code":"P-010-5555-6666",)"
         R"("RES_CODE":"0082-10-5555-6666","RET_CODE":1055556666,"ret_cd":"1055556666"})",
         R"({"res_code":"***","result":"***","code":"***","od_status":"***","status":"***",)"
         R"("dlvy_code":"***","error_code":"***","order_code":"***","RES_CODE":"***",)"
         R"("RET_CODE":***,"ret_cd":"***"})"},
        // A safe number after the country's code without its "0", in each of its writings and
        // as a bare JSON number; a 13-digit code not led by "82" stays.
        {"a safe number after the country's code",
         R"({"res_code":"8250455556666","result":"82-504-5555-6666","code":"+82-504-5555-6666",)"
         R"("od_status":"+82 504-5555-6666","status":"0082-504-5555-6666",)"
         R"("RET_CODE":8250455556666,"dlvy_code":"1234567890123","od_idx":1234567890123})",
         R"({"res_code":"***","result":"***","code":"***","od_status":"***","status":"***",)"
         R"("RET_CODE":***,"dlvy_code":"1234567890123","od_idx":1234567890123})"},
        // A number under a member the list does not name, and a member's name that holds a run
        // of 4 or more digits, are masked.
        {"an unknown member's number, a name made of a phone",
         R"({"phone_no":821055556666,"tel_01055556666":"1","tel_0105":true,"addr2":"x",)"
         R"("list":[1055556666],"result_code":"0000"})",
         R"({"phone_no":***,"***":"***","***":true,"addr2":"***","list":[***],)"
         R"("result_code":"0000"})"},
        // Codes, ids, amounts and states of the peers' and the program's forms stay.
        {"what stays readable",
         R"({"res_code":"0000","error_code":"E001","dlvy_code":"RLY123","order_code":)"
         R"("261212100008400","TRACE_NO":"20260314123045587","od_idx":"1234567","RET_CODE":3,)"
         R"("status":"원활","order_state":"3","DVRY_CHARGE":3500,"distance":1200.5,"od_status":-1,)"
         R"("ErrCode":"4001","request_id":"202603141230457587","payType":"0","wait_time":"20"})",
         R"({"res_code":"0000","error_code":"E001","dlvy_code":"RLY123","order_code":)"
         R"("261212100008400","TRACE_NO":"20260314123045587","od_idx":"1234567","RET_CODE":3,)"
         R"("status":"원활","order_state":"3","DVRY_CHARGE":3500,"distance":1200.5,"od_status":-1,)"
         R"("ErrCode":"4001","request_id":"202603141230457587","payType":"0","wait_time":"20"})"},
        {"cut off in words", R"({"RET_CODE":3,"RET_MSG":"고객 010-5555)",
         R"({"RET_CODE":3,"RET_MSG":"***)"},
        {"tagged text",
         "<RESULT_CODE>0001</RESULT_CODE><MESSAGE>" + words.substr(0, words.find('\n')) +
             "</MESSAGE><REASON>역삼동</REASON><DLVY_CODE>D-1</DLVY_CODE><MEMO></MEMO>",
         "<RESULT_CODE>0001</RESULT_CODE><MESSAGE>***</MESSAGE><REASON>***</REASON>"
         "<DLVY_CODE>D-1</DLVY_CODE><MEMO></MEMO>"},
        {"tagged text with a phone for a code and a name",
         "<RESULT_CODE>010-5555-6666</RESULT_CODE><TEL_01055556666>1</TEL_01055556666>"
         "<DLVY_CODE>RLY123</DLVY_CODE><DLVY_STATUS>원활</DLVY_STATUS>",
         "<RESULT_CODE>***</RESULT_CODE><***>***</***>"
         "<DLVY_CODE>RLY123</DLVY_CODE><DLVY_STATUS>원활</DLVY_STATUS>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = ReceivedForLog(c.reply, "00");
        EXPECT_EQ(shown, c.shown);
        for (const char* word : {"5555", "역삼동", "forged", "\xe2\x80\xae"})
            EXPECT_EQ(shown.find(word), std::string::npos) << word;
    }
}

// A peer's code as a failure line quotes it: the rule of a shown member's value.
TEST(CodeForLog, ACodeShowsUnlessItHoldsAPhoneOrMixesHangulAndDigits) {
    struct Case {
        std::string code, logged;
    } cases[] = {
        {"0000", "0000"},
        {"E001", "E001"},
        {"RLY123", "RLY123"},
        {"MC-77", "MC-77"},
        {"261212100008400", "261212100008400"},      // the program's delivery code
        {"20260314123045587", "20260314123045587"},  // a trace number
        {"1234567", "1234567"},
        {"3", "3"},
        {"원활", "원활"},
        {"", ""},
        {"010-5555-6666", "***"},
        {"01055556666", "***"},
        {"+82 10 5555 6666", "***"},
        {"821055556666", "***"},
        {"(02)555-6666", "***"},
        {"02.555.6666", "***"},
        {"[010]5555{6666}", "***"},
        {"010-555-666", "***"},              // 9 digits led by 0
        {"0105555666", "***"},               // 10
        {"82105555666", "***"},              // 11 led by 82
        {"010555566667", "010555566667"},    // 12 led by 0: no phone
        {"8210555566667", "8210555566667"},  // 13 led by 82
        {"01055556", "01055556"},            // 8
        // A phone wherever it stands in the token: joined by "_", after a letter, after "TEL:"
        // or a code, before "#", after a letter and a hyphen.
        {"010_5555_6666", "***"},
        {"T01055556666", "***"},
        {"TEL:010-5555-6666", "***"},
        {"E01:01055556666", "***"},
        {"010-5555-6666#", "***"},
        {"P-010-5555-6666", "***"},
        {"tel/02-555-6666", "***"},
        {"1-010-5555-6666", "***"},  // a run of its groups
        // A safe number: 12 digits led by "050".
        {"050455556666", "***"},
        {"0504-5555-6666", "***"},
        {"0504555566667", "0504555566667"},  // 13
        {"0514-5555-6666", "0514-5555-6666"},
        // A safe number after the country's code without its "0": 13 digits led by "8250".
        {"8250455556666", "***"},
        {"82-504-5555-6666", "***"},
        {"+82-504-5555-6666", "***"},
        {"+82 504-5555-6666", "***"},
        {"0082-504-5555-6666", "***"},
        {"825045555666", "***"},               // 12 led by 82
        {"82504555566667", "82504555566667"},  // 14 led by 8250
        {"1234567890123", "1234567890123"},    // 13 not led by 82
        // The country's code led by "00": 12 to 14 digits led by "0082".
        {"0082-10-5555-6666", "***"},
        {"00821055556666", "***"},
        {"008210555566667", "008210555566667"},  // 15
        // A mobile number without its "0", as a reader that takes a code as a number leaves it.
        {"1055556666", "***"},
        {"-1055556666", "***"},
        {"105555666", "105555666"},      // 9 led by 10
        {"10555566667", "10555566667"},  // 11
        {"1155556666", "1155556666"},    // 10 led by 11
        // A group's digits are taken whole: no phone is read inside a longer number, a time, an
        // amount or a decimal.
        {"202603141230457587", "202603141230457587"},  // an 18-digit trace number
        {"20261215093000", "20261215093000"},
        {"2026-12-15T09:30:00", "2026-12-15T09:30:00"},
        {"2026-01-05", "2026-01-05"},
        {"3,500", "3,500"},
        {"1200.5", "1200.5"},
        {"4001", "4001"},
        {"RLY-20261212-0001", "RLY-20261212-0001"},
        {"역삼동777", "***"},
        {"101동", "***"},
        {"고객 센터", "***"},  // a blank: no token
        {std::string(41, '7'), "***"},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeForLog(c.code), c.logged) << c.code;
}

// A number written with the country's code and its own "0" (13 digits led by "820", 14 led by
// "82050" for a safe number; 15 and 16 after "0082"), in a code, in a shown member of a JSON
// reply (a string and a bare number) and of a tagged reply: no run of 8 of its digits stands.
// The codes the peers and the program write stay as they are, a 13-digit code not led by "820"
// and 15- and 17-digit codes among them.
TEST(CodeForLog, APhoneWithTheCountrysCodeThatKeptItsZeroIsMasked) {
    const std::string phones[] = {"8201055556666",      "82010-5555-6666",    "+8201055556666",
                                  "8203155556666",      "82050455556666",     "008201055556666",
                                  "0082-010-5555-6666", "00820504-5555-6666", "+82 010 5555 6666",
                                  "T8201055556666",     "0082050455556666"};
    const std::string readable[] = {"0000",
                                    "E001",
                                    "4001",
                                    "RLY123",
                                    "261212100008400",    // the program's delivery code
                                    "20260314123045587",  // a trace number
                                    "1234567",            // an order index
                                    "1234567890123",      // 13 digits not led by "820"
                                    "8211055556666",      // 13 led by "821"
                                    "82010555566667",     // 14 led by "8201"
                                    "820504555566667",    // 15 led by "82050"
                                    "0082010555566667",   // 16 led by "00820" but not "0082050"
                                    "00820504555566667",  // 17
                                    "3",
                                    "원활"};
    const auto plantedRuns = [](const std::string& phone, const std::string& logged) {
        std::string digits;
        for (const char c : phone)
            if (c >= '0' && c <= '9') digits += c;
        std::string found;
        for (std::size_t i = 0; i + 8 <= digits.size(); ++i)
            if (logged.find(digits.substr(i, 8)) != std::string::npos)
                found += digits.substr(i, 8) + " ";
        return found;
    };
    for (const std::string& phone : phones) {
        SCOPED_TRACE(phone);
        EXPECT_EQ(CodeForLog(phone), "***");
        const std::string json = ReceivedForLog(
            R"({"res_code":")" + phone + R"(","RET_CODE":)" + phone + R"(,"status":"0000"})", "00");
        EXPECT_EQ(plantedRuns(phone, json), "") << json;
        EXPECT_NE(json.find(R"("status":"0000")"), std::string::npos) << json;
        const std::string tagged = ReceivedForLog(
            "<RESULT_CODE>" + phone + "</RESULT_CODE><DLVY_CODE>RLY123</DLVY_CODE>", "00");
        EXPECT_EQ(tagged, "<RESULT_CODE>***</RESULT_CODE><DLVY_CODE>RLY123</DLVY_CODE>");
    }
    for (const std::string& code : readable) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CodeForLog(code), code);
        EXPECT_EQ(ReceivedForLog(R"({"res_code":")" + code + R"("})", "00"),
                  R"({"res_code":")" + code + R"("})");
        EXPECT_EQ(ReceivedForLog("<RESULT_CODE>" + code + "</RESULT_CODE>", "00"),
                  "<RESULT_CODE>" + code + "</RESULT_CODE>");
    }
}

// A number read from a peer's code as a log line shows it: with the caller's width, "***" where
// the code it was read from holds a phone or the number reads as one by itself. A number read
// from no code the caller holds is judged by itself alone.
TEST(NumberForLog, TheNumberUnlessItOrItsCodeHoldsAPhone) {
    struct Case {
        long long number;
        std::string code;
        int width;
        std::string logged;
    } cases[] = {
        {401, "0401", 4, "0401"},
        {7, "7", 4, "0007"},
        {-3, "", 4, "-003"},
        {12002, "", 4, "12002"},
        {9999, "9999", 1, "9999"},
        {0, "-1", 1, "0"},
        {0, "E001", 1, "0"},
        {1055556666, "01055556666", 1, "***"},
        {255556666, "0255556666", 1, "***"},
        {25556666, "025556666", 4, "***"},
        {82, "0082-10-5555-6666", 1, "***"},
        {2147483647, "8201055556666", 1, "***"},
        {1055556666, "", 1, "***"},
        {-1055556666, "", 4, "***"},
        {255556666, "", 1, "255556666"},  // no phone by itself, and no code to judge
        {1234567, "1234567", 1, "1234567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberForLog(c.number, c.code, c.width), c.logged) << c.number << " " << c.code;
}

// Any reply made of JSON's marks, names (a listed code's among them), strings and bare words,
// cut anywhere: the planted words never stand in its [RECV] line, nor any control or direction
// character.
TEST(ReceivedForLog, NoPlantedWordSurvivesAnyShapeOfReply) {
    std::mt19937 random(20261212);
    const std::string pieces[] = {"{",
                                  "}",
                                  "[",
                                  "]",
                                  ",",
                                  ":",
                                  " ",
                                  "\n",
                                  "\"",
                                  "\\",
                                  "\"msg\"",
                                  "\"x\"",
                                  "\"고객 010-5555-6666\"",
                                  "010-5555-6666",
                                  "역삼동",
                                  "12",
                                  "-1.5e3",
                                  "null",
                                  "\xe2\x80\xae",
                                  "\x1b",
                                  "\"0000\"",
                                  "\"res_code\"",
                                  "\"(010)5555-6666\"",
                                  "821055556666",
                                  "\"tel_01055556666\"",
                                  "[E001] 010 5555 6666"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> lengths(1, 60);
    for (int round = 0; round < 5000; ++round) {
        std::string reply = round % 2 == 0 ? "{" : "[";
        for (int n = lengths(random); n > 0; --n) reply += pieces[pick(random)];
        const std::string shown = ReceivedForLog(reply, "00");
        for (const char* word : {"5555", "역삼동", "\xe2\x80\xae", "\x1b", "\n"})
            ASSERT_EQ(shown.find(word), std::string::npos) << word << " of " << reply;
    }
}

TEST(OutlineOf, LengthAndTheValuesOfOneMember) {
    const std::string list =
        R"({"orders":[{"od_idx":"1001","od_hp":"010-1234-5678"},{"od_idx" : 1002},)"
        R"({"od_idx":""},{"od_idx":"10)";
    EXPECT_EQ(OutlineOf(list, "od_idx"),
              std::to_string(list.size()) + " bytes, od_idx 1001,1002,10");
    EXPECT_EQ(OutlineOf("<html>busy</html>", "od_idx"), "17 bytes");
    EXPECT_EQ(OutlineOf("", "od_idx"), "0 bytes");
}

}  // namespace
