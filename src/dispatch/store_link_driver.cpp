#include "dispatch/store_link_driver.h"

#include <algorithm>
#include <memory>
#include <span>

#include "core/http.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/peer_text.h"
#include "core/prompter.h"
#include "core/text.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/store_mapping.h"

using dispatch::LogFailureLine;
using dispatch::WithoutChar;

namespace {

// ---- Families ----------------------------------------------------------------------------------

struct NameIndex {
    const char* name;
    int index;
};

// Each family's names with the brand index (or relay server) of each, in the order they are
// tried: the first name the agency name begins with gives the index.
constexpr NameIndex kMoacallNames[] = {{"모아콜", -1}, {"와따", -1}, {"토마토딜리버리", -1}};
constexpr NameIndex kDaligoNames[] = {
    {"달리고", 1},       {"슈퍼히어로", 2}, {"티앤비", 3},     {"젠딜리", 4},   {"칸", 4},
    {"샵앤콜", 4},       {"블랙링크", 4},   {"배달청이", 4},   {"영웅배송", 5}, {"국민라이더스", 6},
    {"국대라이더스", 6}, {"푸드바이크", 7}, {"베스트웨이", 8},
};
constexpr NameIndex kRoadvoyNames[] = {{"로드보이", -1}};
// 빠른배송v2 before 빠른배송, whose name begins it.
constexpr NameIndex kCombineNetNames[] = {
    {"행복배달", 1}, {"스파이더", 2}, {"배달로나라를구하신", 3}, {"빠른배송v2", 7},
    {"자바라", 4},   {"행복콜", 4},   {"빠른배송", 4},           {"스피드딜리버리", 5},
};
constexpr NameIndex kBeyondNames[] = {
    {"비욘드딜리버리", 0}, {"최강배달", 1}, {"워밍업", 4}, {"레몬콜", 5}, {"배달의전설", 9},
};
constexpr NameIndex kSaenggakdaeroNames[] = {{"생각대로", -1}};
constexpr NameIndex kDelionNames[] = {{"딜리온", -1}, {"인터딜리버리", -1}};
constexpr NameIndex kVorlanDlvyNames[] = {
    {"배달요", 1},   {"배달히어로", 2},   {"배달고수", 3}, {"배달대학교", 4},
    {"팩트원", 5},   {"딜버", 6},         {"행복통", 7},   {"해피콜", 7},
    {"베스트콜", 7}, {"베스트서비스", 7}, {"리드콜", 8},   {"콜이오", 8},
};
constexpr NameIndex kMannaPlanetNames[] = {
    {"만나플래닛", -1}, {"런", -1},     {"로드파일럿", -1}, {"윈윈파트너", -1},
    {"날라가", -1},     {"공유다", -1}, {"이어드림", -1},   {"만나제트콜", -1},
};

struct FamilyNames {
    AgencyFamily family;
    std::span<const NameIndex> names;
};
// The families in the order they are tried.
const FamilyNames kStoreFamilies[] = {
    {AgencyFamily::Moacall, kMoacallNames},
    {AgencyFamily::Daligo, kDaligoNames},
    {AgencyFamily::Roadvoy, kRoadvoyNames},
    {AgencyFamily::CombineNet, kCombineNetNames},
    {AgencyFamily::Beyond, kBeyondNames},
    {AgencyFamily::Saenggakdaero, kSaenggakdaeroNames},
    {AgencyFamily::Delion, kDelionNames},
    {AgencyFamily::VorlanDlvy, kVorlanDlvyNames},
    {AgencyFamily::MannaPlanet, kMannaPlanetNames},
};

// How a family's store operations log.
struct FamilyTexts {
    // The word of the search's lines ("Moacall store search."); null for the families that
    // write no information line and name the agency in their failure line.
    const char* searchWord;
    const char* linkWord;  // "Daligo Link fail.[%04d]: …"
};

FamilyTexts TextsOf(AgencyFamily family) {
    switch (family) {
        case AgencyFamily::Moacall:
            return {"Moacall", "Moacall"};
        case AgencyFamily::Daligo:
            return {"Daligo", "Daligo"};
        case AgencyFamily::Roadvoy:
            return {"Roadvoy", "Roadvoy"};
        case AgencyFamily::CombineNet:
            return {"CombineNet", "CombineNet"};
        case AgencyFamily::Beyond:
            return {"Beyond", "Beyond"};
        case AgencyFamily::Saenggakdaero:
            return {"Sanggag", "Sanggag"};
        case AgencyFamily::Delion:
            return {"Delion", "DelionDlvy"};
        case AgencyFamily::VorlanDlvy:
            return {nullptr, "VorlanDlvy"};
        default:  // MannaPlanet
            return {nullptr, "MannaPlanet"};
    }
}

// ---- Texts ---------------------------------------------------------------------------------

constexpr const char* kStoreMissing =
    "매장정보를 확인할 수 없습니다.\r\n다른 프로그램에 연동되어있거나 미가입 매장입니다.\r\n";
constexpr const char* kSaenggakdaeroMissing = "단순연동(P2P)으로 연결합니다.";
constexpr const char* kOtherMissing =
    "다른 프로그램에 연동중인경우 대행사에 타 프로그램연동을 해지하신후 재시도 해주시기 "
    "바랍니다.\r\n";

// An outcome's message as a box quotes it: cut as a peer's text is, the agency's words marked
// as the peer's (core/peer_text.h), a family's own text with its line breaks.
std::string QuotedMessage(const AgencyResultText& outcome) {
    const std::string quoted = QuotedText(outcome.message);
    return outcome.messageIsAgencys ? MarkedAsPeers(quoted) : quoted;
}

// "배달대행사 매장 조회에 실패했습니다. [<result>]" and the line break before the cause.
std::string FailureHead(const char* what, int result) {
    return std::string("배달대행사 ") + what + "에 실패했습니다. [" + std::to_string(result) +
           "]\n";
}

// What failed and why: an exchange cut off before an answer (the runner's code, networkCode)
// names its code and, on a second line, its cause and what to check, as the order boxes do (the
// runner's own words are in the log); otherwise the agency's message, or what failed where the
// agency said nothing (Daligo's search after an HTTP error status, a link without a message).
// The message is cut as a box quotes a peer's text; the agency frame took the control and
// direction characters out of the agency's words when it held them, and a family's own texts
// that ride in it keep their line breaks. The agency's words are marked as the peer's.
std::string FailureBoxText(const AgencyResultText& outcome, const char* what, int result,
                           int networkCode) {
    if (IsNetworkErrorCode(networkCode))
        return FailureHead(what, networkCode) + ServerFailureCause(networkCode);
    if (!outcome.message.empty()) return QuotedMessage(outcome);
    return FailureHead(what, result) + "네트워크 연결과 배달대행 설정을 확인해 주세요.";
}

// A search answered with a reply that could not be read names that cause, as one cut off does:
// the answer was there, but not in the form of the agency's store list.
constexpr const char* kUnreadableSearchCause =
    "응답을 읽을 수 없음. 배달대행사의 답이 매장 정보 형식에 맞지 않습니다. 잠시 후 다시 "
    "시도하고, 계속되면 배달대행사에 매장 조회 서비스 상태를 확인해 주세요.";

std::string SearchFailureBoxText(const AgencyResultText& outcome, int result) {
    // The cause says what went wrong; the program's own number for it says nothing more.
    if (IsUnreadableStoreSearch(outcome))
        return std::string("배달대행사 매장 조회에 실패했습니다.\n") + kUnreadableSearchCause;
    return FailureBoxText(outcome, "매장 조회", result, result);
}

constexpr const char* kLinkRecordNext =
    "연동코드는 저장되었습니다. 코드발행을 다시 누르면 매장 조회, 배달대행사 매장 연동, Zentoba "
    "서버 기록을 모두 다시 합니다.";

constexpr const char* kLinkUnknownNext =
    "배달대행사 프로그램에서 연동 여부를 확인하거나, 코드발행을 다시 눌러 매장을 다시 조회해 "
    "주세요.";

// What a link the agency took says of the record at the platform (DlvyStoreMappingAdd's result
// and answer): "API 연동 되었습니다." only when the platform took it. Otherwise the link and its
// code are saved all the same, and the box says so, what a second 코드발행 goes through again and
// the code: a record the platform may have (no reply decided, LeavesOutcomeUnknown on the
// exchange's own code) is told as not known with its cause line, one it refused with its code and
// words (a peer's, quoted as such), one that never reached it with its cause.
StoreLinkBox StoreLinkRecordBox(int result, const AgencyResultText& recorded,
                                const std::string& linkCode) {
    const std::string code = "연동코드 : " + QuotedPeerText(linkCode);
    if (result == 0) return {"API 연동 되었습니다.\n" + code, "확인"};
    std::string text;
    if (LeavesOutcomeUnknown(recorded.exchangeCode)) {
        LogPrint('w', "DlvyStoreMappingAdd unknown: no reply read [%d]; LinkCode %s is saved",
                 recorded.exchangeCode, CodeForLog(linkCode).c_str());
        text =
            "배달대행사 매장 연동은 되었으나, Zentoba 서버에 연동 정보가 기록되었는지 확인하지 "
            "못했습니다.\n" +
            UnknownOutcomeLine(recorded.exchangeCode, "Zentoba 서버");
    } else {
        LogPrint('w', "DlvyStoreMappingAdd refused [%s]; LinkCode %s is saved",
                 dispatch::ResultForLog(result, recorded.code, 1).c_str(),
                 CodeForLog(linkCode).c_str());
        std::string cause = ExchangeFailureLine(recorded.exchangeCode);
        if (cause.empty()) {
            cause = "[" + QuotedPeerText(recorded.code) + "]";
            if (!recorded.message.empty()) cause += " " + QuotedPeerText(recorded.message);
        }
        text =
            "배달대행사 매장 연동은 되었으나, Zentoba 서버에 연동 정보를 기록하지 "
            "못했습니다.\n" +
            cause;
    }
    text += std::string("\n") + kLinkRecordNext + "\n" + code;
    return {text, "경고", MB_OK | MB_ICONWARNING};
}

// A family of the store table whose store client is not installed: a program that lacks a
// part, never a reason to ask the platform for a mapping in its place.
StoreLinkBox MissingClient(AgencyFamily family, const std::string& agencyName, bool link) {
    LogPrint('e', "%s %s fail: the family's store client is not installed.",
             AgencyFamilyName(family), link ? "Link" : "store search");
    return {agencyName + (link ? " 매장 연동을" : " 매장 조회를") +
                " 할 수 없습니다.\n이 배달대행사의 연동 기능이 설치되어 있지 않습니다. "
                "프로그램을 업데이트한 후 다시 시도해주세요.",
            "경고", MB_OK | MB_ICONWARNING};
}

bool HasStoreClient(AgencyFamily family) {
    switch (family) {
        case AgencyFamily::Moacall:
            return FindAgencyClient<MoacallStoreLinking>(family) != nullptr;
        case AgencyFamily::Daligo:
            return FindAgencyClient<DaligoStoreLinking>(family) != nullptr;
        case AgencyFamily::Roadvoy:
            return FindAgencyClient<RoadvoyStoreLinking>(family) != nullptr;
        case AgencyFamily::CombineNet:
            return FindAgencyClient<CombineNetStoreLinking>(family) != nullptr;
        case AgencyFamily::Beyond:
            return FindAgencyClient<BeyondStoreLinking>(family) != nullptr;
        case AgencyFamily::Saenggakdaero:
            return FindAgencyClient<SaenggakdaeroStoreLinking>(family) != nullptr;
        case AgencyFamily::Delion:
            return FindAgencyClient<DelionStoreLinking>(family) != nullptr;
        case AgencyFamily::VorlanDlvy:
            return FindAgencyClient<VorlanDlvyStoreLinking>(family) != nullptr;
        case AgencyFamily::MannaPlanet:
            return FindAgencyClient<MannaPlanetStoreLinking>(family) != nullptr;
        default:
            return false;
    }
}

// ---- Proposed link codes -----------------------------------------------------------------------

// The initials of a name with its blanks and hyphens dropped.
std::string Initials(const std::string& name, int syllableLimit) {
    std::string initials;
    GetHangulInitials(name, initials, syllableLimit);
    return WithoutChar(WithoutChar(std::move(initials), ' '), '-');
}

bool IsLeadByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Characters as the lengths count them: UTF-16 code units.
std::size_t Utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (char c : text)
        if (IsLeadByte(c)) units += static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
    return units;
}

// The first n characters of initials (all below U+0100, one unit each).
std::string FirstCharacters(const std::string& text, std::size_t n) {
    std::size_t end = 0;
    for (std::size_t taken = 0; end < text.size(); ++end)
        if (IsLeadByte(text[end]) && taken++ == n) break;
    return text.substr(0, end);
}

std::string WithoutHyphens(const std::string& code) {
    return WithoutChar(code, '-');
}

}  // namespace

std::optional<StoreFamily> StoreFamilyOf(const std::string& agencyName) {
    for (const FamilyNames& family : kStoreFamilies)
        for (const NameIndex& name : family.names)
            if (agencyName.starts_with(name.name)) return StoreFamily{family.family, name.index};
    return std::nullopt;
}

std::string ProposedLinkCode(const std::string& name, int syllableLimit, const std::string& code,
                             int limit) {
    const std::string initials = Initials(name, syllableLimit);
    if (limit == 0) return FirstCharacters(initials, 1) + code;
    const std::size_t limitUnits = static_cast<std::size_t>(limit);
    const std::size_t codeLength = Utf16Length(code);
    const std::size_t room = codeLength >= limitUnits ? 0 : limitUnits - codeLength;
    return FirstCharacters(initials, room) + code;
}

// ---- Candidate lists ---------------------------------------------------------------------------

void StoreCandidates::Clear(AgencyFamily family) {
    switch (family) {
        case AgencyFamily::Moacall:
            moacall.clear();
            break;
        case AgencyFamily::Daligo:
            daligo.clear();
            break;
        case AgencyFamily::Roadvoy:
            roadvoy.clear();
            break;
        case AgencyFamily::CombineNet:
            combineNet.clear();
            break;
        case AgencyFamily::Beyond:
            beyond.clear();
            break;
        case AgencyFamily::Saenggakdaero:
            saenggakdaero.clear();
            break;
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet:
            shared.clear();
            break;
        default:
            break;
    }
}

std::size_t StoreCandidates::Size(AgencyFamily family) const {
    switch (family) {
        case AgencyFamily::Moacall:
            return moacall.size();
        case AgencyFamily::Daligo:
            return daligo.size();
        case AgencyFamily::Roadvoy:
            return roadvoy.size();
        case AgencyFamily::CombineNet:
            return combineNet.size();
        case AgencyFamily::Beyond:
            return beyond.size();
        case AgencyFamily::Saenggakdaero:
            return saenggakdaero.size();
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet:
            return shared.size();
        default:
            return 0;
    }
}

bool StoreCandidates::HoldsChoice() const {
    return moacall.size() > 1 || daligo.size() > 1 || roadvoy.size() > 1 || combineNet.size() > 1 ||
           beyond.size() > 1 || saenggakdaero.size() > 1 || shared.size() > 1;
}

// ---- The search --------------------------------------------------------------------------------

namespace {

// One family's search: its lines, the call, and on success the proposed codes. A failure is
// one box, whatever the family: the warning about a store the agency does not know would send
// staff to unlink other programs for a time-out.
template <class Linking, class Search, class Propose>
void RunSearch(AgencyFamily family, const std::string& agencyName, StoreSearchAnswer& answer,
               Search search, Propose propose) {
    const std::shared_ptr<Linking> client = FindAgencyClient<Linking>(family);
    if (!client) {
        answer.boxes.push_back(MissingClient(family, agencyName, false));
        return;
    }
    const FamilyTexts texts = TextsOf(family);
    if (texts.searchWord) LogPrint('i', "%s store search.", texts.searchWord);
    AgencyResultText outcome;
    const int result = search(*client, outcome);
    if (result != 0) {
        LogFailureLine(
            std::string(texts.searchWord ? texts.searchWord : agencyName) + " store search", result,
            outcome.code, TextForLog(outcome.message, outcome.messageIsAgencys));
        // Nothing is left to link, not even the rows the search added before it failed.
        answer.candidates.Clear(family);
        answer.boxes.push_back({SearchFailureBoxText(outcome, result), "확인"});
        return;
    }
    propose();
    if (answer.candidates.Size(family) > 0) {
        answer.outcome = StoreSearchAnswer::Outcome::Found;
        return;
    }
    std::string warning = kStoreMissing;
    if (family == AgencyFamily::Saenggakdaero)
        warning += kSaenggakdaeroMissing;
    else
        warning += kOtherMissing +
                   ("'[" + QuotedPeerText(outcome.code) + "] " + QuotedMessage(outcome) + "'");
    answer.boxes.push_back({warning, "경고", MB_OK | MB_ICONWARNING});
    answer.outcome = StoreSearchAnswer::Outcome::NothingFound;
    answer.p2p = family == AgencyFamily::Saenggakdaero;
}

void SearchFamily(const StoreFamily& family, const std::string& agencyName,
                  const std::string& number, StoreSearchAnswer& answer) {
    StoreCandidates& c = answer.candidates;
    const AgencyFamily f = family.family;
    const int index = family.index;
    switch (f) {
        case AgencyFamily::Moacall:
            RunSearch<MoacallStoreLinking>(
                f, agencyName, answer,
                [&](MoacallStoreLinking& client, AgencyResultText& outcome) {
                    return client.StoreSearch(number, c.moacall, outcome);
                },
                [] {});  // the agency's own code is the link code
            return;
        case AgencyFamily::Daligo:
            RunSearch<DaligoStoreLinking>(
                f, agencyName, answer,
                [&](DaligoStoreLinking& client, AgencyResultText& outcome) {
                    return client.StoreSearch(index, number, c.daligo, outcome);
                },
                [&] {
                    for (auto& [key, row] : c.daligo)
                        row.field[daligo_row::link_code] =
                            ProposedLinkCode(row.field[daligo_row::store_nm], 20,
                                             row.field[daligo_row::store_num], 10);
                });
            return;
        case AgencyFamily::Roadvoy:
            RunSearch<RoadvoyStoreLinking>(
                f, agencyName, answer,
                [&](RoadvoyStoreLinking& client, AgencyResultText& outcome) {
                    return client.StoreSearch(number, c.roadvoy, outcome);
                },
                [&] {
                    for (auto& [key, row] : c.roadvoy) {
                        row.link_code =
                            ProposedLinkCode(row.team_name, 20, WithoutHyphens(row.team_code), 40);
                        row.new_addr += row.addr_desc;
                    }
                });
            return;
        case AgencyFamily::CombineNet:
            RunSearch<CombineNetStoreLinking>(
                f, agencyName, answer,
                [&](CombineNetStoreLinking& client, AgencyResultText& outcome) {
                    return client.StoreSearch(index, number, c.combineNet, outcome);
                },
                [&] {
                    for (auto& [key, row] : c.combineNet)
                        row.field[combinenet_row::link_code] = ProposedLinkCode(
                            row.field[combinenet_row::storeName], 20,
                            WithoutHyphens(row.field[combinenet_row::storeCode]), 40);
                });
            return;
        case AgencyFamily::Beyond:
            RunSearch<BeyondStoreLinking>(
                f, agencyName, answer,
                [&](BeyondStoreLinking& client, AgencyResultText& outcome) {
                    return client.StoreSearch(index, number, c.beyond, outcome);
                },
                [&] {
                    for (auto& [key, row] : c.beyond)
                        row.link_code = ProposedLinkCode(row.store_name, 20,
                                                         WithoutHyphens(row.store_code), 40);
                });
            return;
        case AgencyFamily::Saenggakdaero:
            RunSearch<SaenggakdaeroStoreLinking>(
                f, agencyName, answer,
                [&](SaenggakdaeroStoreLinking& client, AgencyResultText& outcome) {
                    return client.StoreSearch(number, c.saenggakdaero, outcome);
                },
                [&] {
                    for (auto& [key, row] : c.saenggakdaero)
                        row.field[saenggakdaero_row::link_code] = ProposedLinkCode(
                            row.field[saenggakdaero_row::SHOP_NAME], 10,
                            WithoutHyphens(row.field[saenggakdaero_row::SHOP_CD]), 15);
                });
            return;
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet: {
            // The first letter of the name before the code; the relay turns fewer syllables.
            const int syllables = f == AgencyFamily::VorlanDlvy ? 10 : 20;
            const auto propose = [&] {
                for (auto& [key, row] : c.shared) {
                    // MannaPlanet links, shows and records its code without them.
                    if (f == AgencyFamily::MannaPlanet)
                        row.store_code = WithoutHyphens(row.store_code);
                    row.pos_store_code = ProposedLinkCode(row.store_name, syllables,
                                                          WithoutHyphens(row.store_code), 0);
                }
            };
            if (f == AgencyFamily::Delion)
                RunSearch<DelionStoreLinking>(
                    f, agencyName, answer,
                    [&](DelionStoreLinking& client, AgencyResultText& outcome) {
                        return client.StoreSearch(number, c.shared, outcome);
                    },
                    propose);
            else if (f == AgencyFamily::VorlanDlvy)
                RunSearch<VorlanDlvyStoreLinking>(
                    f, agencyName, answer,
                    [&](VorlanDlvyStoreLinking& client, AgencyResultText& outcome) {
                        return client.StoreSearch(index, number, c.shared, outcome);
                    },
                    propose);
            else
                RunSearch<MannaPlanetStoreLinking>(
                    f, agencyName, answer,
                    [&](MannaPlanetStoreLinking& client, AgencyResultText& outcome) {
                        return client.StoreSearch(number, c.shared, outcome);
                    },
                    propose);
            return;
        }
        default:
            return;
    }
}

void RequestMapping(const StoreSearchRequest& search, const std::string& number,
                    StoreSearchAnswer& answer) {
    const CompanyRecord& store = search.store;
    StoreMappingRequest request;
    request.agency_name = search.agencyName;
    request.store_biz_no = number;
    request.store_name = store.comp_nm;
    request.store_phone = store.shop_phone;
    for (const std::string* part : {&store.jibun_addr1, &store.jibun_addr2, &store.jibun_addr3,
                                    &store.jibun_addr4, &store.jibun_addr_num})
        if (!part->empty()) request.store_addr += *part + ' ';
    request.store_addr += store.addr_detail;

    AgencyResultText reply;
    if (DlvyStoreMappingReq(request, reply) != 0) {
        answer.boxes.push_back({"맵핑 코드 요청이 실패했습니다. 재시도 해주시기 바랍니다.", "알림",
                                MB_OK | MB_ICONINFORMATION});
        return;
    }
    answer.linkCode = reply.code;
    answer.boxes.push_back(
        {"맵핑 코드를 요청하였습니다. 맵핑 코드가 부여가 되면 자동으로 반영됩니다.", "알림",
         MB_OK | MB_ICONINFORMATION});
    answer.outcome = StoreSearchAnswer::Outcome::MappingRequested;
}

}  // namespace

StoreSearchAnswer RunStoreSearch(const StoreSearchRequest& request) {
    StoreSearchAnswer answer;
    const std::string number = StoreSearchNumber(request.bizNo);
    const std::optional<StoreFamily> family = StoreFamilyOf(request.agencyName);
    if (!family)
        RequestMapping(request, number, answer);
    else
        SearchFamily(*family, request.agencyName, number, answer);
    return answer;
}

// ---- The link ----------------------------------------------------------------------------------

namespace {

// The code the family links its first candidate under: Moacall's own, else the proposed one.
std::string LinkCodeOf(AgencyFamily family, const StoreCandidates& c) {
    switch (family) {
        case AgencyFamily::Moacall:
            return c.moacall.begin()->second.field[moacall_row::arr_moacall_code];
        case AgencyFamily::Daligo:
            return c.daligo.begin()->second.field[daligo_row::link_code];
        case AgencyFamily::Roadvoy:
            return c.roadvoy.begin()->second.link_code;
        case AgencyFamily::CombineNet:
            return c.combineNet.begin()->second.field[combinenet_row::link_code];
        case AgencyFamily::Beyond:
            return c.beyond.begin()->second.link_code;
        case AgencyFamily::Saenggakdaero:
            return c.saenggakdaero.begin()->second.field[saenggakdaero_row::link_code];
        default:  // Delion, the relay, MannaPlanet
            return c.shared.begin()->second.pos_store_code;
    }
}

// One family's link of its first candidate: link(client, outcome) asks the agency, record()
// gives what the platform records, line() the failure line's store code.
template <class Linking, class Link, class Record, class Line>
StoreLinkAnswer RunLink(const StoreLinkRequest& request, Link link, Record record, Line line) {
    StoreLinkAnswer answer;
    const AgencyFamily family = request.family.family;
    const std::shared_ptr<Linking> client = FindAgencyClient<Linking>(family);
    if (!client) {
        answer.boxes.push_back(MissingClient(family, request.agencyName, true));
        return answer;
    }
    AgencyResultText outcome;
    const int result = link(*client, outcome);
    if (result != 0) {
        LogFailureLine(std::string(TextsOf(family).linkWord) + " Link", result, outcome.code,
                       TextForLog(outcome.message, outcome.messageIsAgencys) + ". " + line());
        // Decided on the exchange's own code, never on the result, which may be the agency's
        // code of the same number (a relay's -1 refusal, a 500 or a 12002 of its own).
        if (LeavesOutcomeUnknown(outcome.exchangeCode)) {
            // The request went out and no reply decided (none was read, the server failed, the
            // reply could not be read): the agency may have linked the store. Nothing is saved
            // as linked, and staff are told the outcome is not known.
            LogPrint('w', "%s Link unknown: no reply read [%d]; LinkCode %s is not saved",
                     TextsOf(family).linkWord, outcome.exchangeCode,
                     CodeForLog(request.linkCode).c_str());
            answer.unknown = true;
            answer.boxes.push_back(StoreLinkUnknownBox(outcome.exchangeCode, request.linkCode));
            return answer;
        }
        // The agency refused, or the link never went out: nothing is linked, so the page must
        // not save the code. Only the exchange's own code names a cause of the runner's.
        answer.boxes.push_back({FailureBoxText(outcome, "매장 연동", result, outcome.exchangeCode),
                                "경고", MB_OK | MB_ICONWARNING});
        return answer;
    }
    // The agency has the link: the page saves it and its code whatever the platform answers to
    // the record, and the box says what became of the record.
    StoreMappingAddRequest add = record();
    add.agency_name = request.agencyName;
    add.link_code = request.linkCode;
    AgencyResultText recorded;
    const int recordResult = DlvyStoreMappingAdd(add, recorded);
    answer.boxes.push_back(StoreLinkRecordBox(recordResult, recorded, request.linkCode));
    answer.linkCode = request.linkCode;
    answer.linked = true;
    return answer;
}

// The store code a search found (the agency's, or made of its branch's name), as a code.
std::string StoreCodeLine(const std::string& code) {
    return "StoreCode : " + CodeForLog(code);
}

}  // namespace

StoreLinkBox StoreLinkUnknownBox(int exchangeCode, const std::string& linkCode) {
    std::string text = "배달대행사 매장 연동 결과를 확인하지 못했습니다.";
    if (const std::string cause = UnknownOutcomeLine(exchangeCode, "배달대행사 서버", "\n");
        !cause.empty())
        text += " " + cause;
    text += std::string("\n") + kLinkUnknownNext + "\n연동코드 : " + QuotedPeerText(linkCode);
    return {text, "경고", MB_OK | MB_ICONWARNING};
}

StoreLinkBox StoreLinkRequest::Question() const {
    return {"해당 매장을 연동하시겠습니까?\n연동코드 : " + QuotedPeerText(linkCode), "연동",
            MB_YESNO};
}

StoreLinkAnswer RunStoreLink(const StoreLinkRequest& request) {
    const AgencyFamily f = request.family.family;
    const int index = request.family.index;
    const std::string& bizNo = request.bizNo;
    const std::string& linkCode = request.linkCode;
    const StoreCandidates& c = request.candidates;
    if (c.Size(f) == 0) return {};

    switch (f) {
        case AgencyFamily::Moacall: {
            using namespace moacall_row;
            const StoreSearchRecord& row = c.moacall.begin()->second;
            // The store code the agency keeps for this program's side: the time and the
            // branch's initials; the agency may answer another.
            std::string storeCode =
                WithoutChar(dispatch::NowDigits14() + Initials(row.field[arr_branch_name], 6), ' ');
            return RunLink<MoacallStoreLinking>(
                request,
                [&](MoacallStoreLinking& client, AgencyResultText& r) {
                    return client.StoreLink(storeCode, linkCode, r);
                },
                [&] {
                    StoreMappingAddRequest add;
                    add.store_code = storeCode;
                    add.store_name = row.field[arr_store_name];
                    add.owner_name = row.field[arr_owner_name];
                    add.branch_name = row.field[arr_branch_name];
                    add.store_phone = row.field[arr_store_phone];
                    add.store_mobile = row.field[arr_store_mobile];
                    add.store_addr = row.field[arr_store_addr];
                    add.store_biz_no = bizNo;
                    return add;
                },
                [&] { return StoreCodeLine(storeCode) + ", LinkCode : " + CodeForLog(linkCode); });
        }
        case AgencyFamily::Daligo: {
            using namespace daligo_row;
            const CombineNetStoreInfo& row = c.daligo.begin()->second;
            return RunLink<DaligoStoreLinking>(
                request,
                [&](DaligoStoreLinking& client, AgencyResultText& r) {
                    return client.StoreLink(index, bizNo, row.field[store_num], linkCode, r);
                },
                [&] {
                    StoreMappingAddRequest add;
                    add.store_num = row.field[store_num];
                    add.store_name = row.field[store_nm];
                    add.store_phone = row.field[store_tel];
                    add.store_addr = row.field[store_addr];
                    add.store_biz_no = bizNo;
                    return add;
                },
                [&] { return StoreCodeLine(row.field[store_num]); });
        }
        case AgencyFamily::Roadvoy: {
            const RoadvoyStoreRecord& row = c.roadvoy.begin()->second;
            return RunLink<RoadvoyStoreLinking>(
                request,
                [&](RoadvoyStoreLinking& client, AgencyResultText& r) {
                    return client.StoreLink(row.team_code, linkCode, r);
                },
                [&] {
                    StoreMappingAddRequest add;
                    add.store_code = row.team_code;
                    add.store_name = row.team_name;
                    add.store_phone = row.tel;
                    add.store_mobile = row.mobile;
                    add.store_addr = row.new_addr;  // with ADDR_DESC since the search
                    add.store_biz_no = bizNo;
                    return add;
                },
                [&] { return StoreCodeLine(row.team_code); });
        }
        case AgencyFamily::CombineNet: {
            using namespace combinenet_row;
            const CombineNetStoreInfo& row = c.combineNet.begin()->second;
            return RunLink<CombineNetStoreLinking>(
                request,
                [&](CombineNetStoreLinking& client, AgencyResultText& r) {
                    return client.StoreLink(index, row.field[storeCode], linkCode, r);
                },
                [&] {
                    StoreMappingAddRequest add;
                    add.store_code = row.field[storeCode];
                    add.store_name = row.field[storeName];
                    add.store_phone = row.field[storeTel];
                    add.store_mobile = row.field[storeMobile];
                    add.store_addr = row.field[storeAddress];
                    add.store_biz_no = bizNo;
                    return add;
                },
                [&] { return StoreCodeLine(row.field[storeCode]); });
        }
        case AgencyFamily::Beyond: {
            const BeyondStoreInfo& row = c.beyond.begin()->second;
            return RunLink<BeyondStoreLinking>(
                request,
                [&](BeyondStoreLinking& client, AgencyResultText& r) {
                    return client.StoreLink(index, row.store_code, linkCode, true, r);
                },
                [&] {
                    StoreMappingAddRequest add;
                    add.store_code = row.store_code;
                    add.store_name = row.store_name;
                    add.store_phone = row.store_phone;
                    add.store_mobile = row.store_ceo_mobile;
                    add.store_addr = row.store_jibun_addr;
                    add.store_biz_no = bizNo;
                    return add;
                },
                [&] { return StoreCodeLine(row.store_code); });
        }
        case AgencyFamily::Saenggakdaero: {
            using namespace saenggakdaero_row;
            const StoreSearchRecord& row = c.saenggakdaero.begin()->second;
            return RunLink<SaenggakdaeroStoreLinking>(
                request,
                [&](SaenggakdaeroStoreLinking& client, AgencyResultText& r) {
                    return client.StoreLink(row.field[CCCODE], row.field[SHOP_CD], linkCode, r);
                },
                [&] {
                    StoreMappingAddRequest add;
                    add.store_code = row.field[SHOP_CD];
                    add.store_name = row.field[SHOP_NAME];
                    add.branch_name = row.field[CCNAME];
                    add.store_phone = row.field[TELNO];
                    add.store_mobile = row.field[MOBILE];
                    add.store_addr = row.field[ADDR];
                    add.store_biz_no = bizNo;
                    return add;
                },
                [&] { return StoreCodeLine(row.field[SHOP_CD]); });
        }
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet: {
            const AgencyStoreInfo& row = c.shared.begin()->second;
            // These three record the business number the agency holds for the store.
            const auto record = [&] {
                StoreMappingAddRequest add;
                add.store_code = row.store_code;
                add.store_name = row.store_name;
                if (f == AgencyFamily::MannaPlanet) add.owner_name = row.store_owner;
                add.store_phone = row.store_phone;
                add.store_mobile = row.mobile;
                add.store_addr = row.store_addr;
                add.store_biz_no = row.biz_no;
                return add;
            };
            const auto line = [&] { return StoreCodeLine(row.store_code); };
            if (f == AgencyFamily::Delion)
                return RunLink<DelionStoreLinking>(
                    request,
                    [&](DelionStoreLinking& client, AgencyResultText& r) {
                        return client.StoreLink(row.store_code, linkCode, r);
                    },
                    record, line);
            // The relay links on the server its search went to: the agency name gives both.
            if (f == AgencyFamily::VorlanDlvy)
                return RunLink<VorlanDlvyStoreLinking>(
                    request,
                    [&](VorlanDlvyStoreLinking& client, AgencyResultText& r) {
                        return client.StoreLink(index, row.spare1, row.store_code, linkCode, r);
                    },
                    record, line);
            return RunLink<MannaPlanetStoreLinking>(
                request,
                [&](MannaPlanetStoreLinking& client, AgencyResultText& r) {
                    return client.StoreLink(row.store_code, "", linkCode, r);
                },
                record, line);
        }
        default:
            return {};
    }
}

// ---- The page's side ---------------------------------------------------------------------------

StoreSearchStart StoreLinkDriver::PrepareSearch(const StoreLinkPageCopy& page) {
    m_candidates = {};
    StoreSearchStart start;
    const std::string agency = dispatch::Trimmed(page.agencyName);
    if (agency.empty()) {
        start.refusal.text = "배달대행을 선택해주세요.";
        return start;
    }
    const std::string storeName = dispatch::Trimmed(page.storeName);
    if (storeName.empty()) {
        start.refusal.text = "가맹점상호를 선택해주세요.";
        return start;
    }
    const auto store = std::find_if(page.stores.begin(), page.stores.end(),
                                    [&](const CompanyRecord& s) { return s.comp_nm == storeName; });
    if (store == page.stores.end()) {
        start.refusal.text = "일치하는 사업자 정보가 없습니다.";
        return start;
    }
    if (store->biz_no.empty()) {
        start.refusal.text = "사업자 정보가 없습니다.";
        return start;
    }
    start.request = StoreSearchRequest{agency, store->biz_no, *store};
    return start;
}

void StoreLinkDriver::TakeSearch(StoreSearchAnswer& answer) {
    m_candidates = std::move(answer.candidates);
    if (answer.outcome == StoreSearchAnswer::Outcome::MappingRequested) m_mappingRequested = 1;
}

StoreLinkStart StoreLinkDriver::PrepareLink(const std::string& agencyName,
                                            const std::string& bizNo) {
    StoreLinkStart start;
    const std::optional<StoreFamily> family = StoreFamilyOf(agencyName);
    // Only a search of the same agency fills a list; without a candidate (a choice dialog left
    // with none) there is nothing to ask about.
    if (!family || m_candidates.Size(family->family) == 0) return start;
    StoreLinkRequest request{agencyName, bizNo, *family, {}, {}};
    // The family's candidates go with the request: the link step empties the list whatever
    // the owner answers and whatever the agency says.
    std::swap(request.candidates, m_candidates);
    m_candidates = {};
    if (!HasStoreClient(family->family)) {
        start.refusal = MissingClient(family->family, agencyName, true);
        return start;
    }
    request.linkCode = LinkCodeOf(family->family, request.candidates);
    start.request = std::move(request);
    return start;
}
