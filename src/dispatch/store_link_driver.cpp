#include "dispatch/store_link_driver.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>

#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/store_mapping.h"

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

// How a family's store operations report.
struct FamilyTexts {
    // The word of the search's lines ("Moacall store search."); null for the families that
    // write no information line and name the agency in their failure line.
    const char* searchWord;
    bool searchFailureBox;
    const char* linkWord;  // "Daligo Link fail.[%04d]: …"
};

FamilyTexts TextsOf(AgencyFamily family) {
    switch (family) {
        case AgencyFamily::Moacall:
            return {"Moacall", true, "Moacall"};
        case AgencyFamily::Daligo:
            return {"Daligo", true, "Daligo"};
        case AgencyFamily::Roadvoy:
            return {"Roadvoy", true, "Roadvoy"};
        case AgencyFamily::CombineNet:
            return {"CombineNet", true, "CombineNet"};
        case AgencyFamily::Beyond:
            return {"Beyond", true, "Beyond"};
        case AgencyFamily::Saenggakdaero:
            return {"Sanggag", false, "Sanggag"};
        case AgencyFamily::Delion:
            return {"Delion", false, "DelionDlvy"};
        case AgencyFamily::VorlanDlvy:
            return {nullptr, true, "VorlanDlvy"};
        default:  // MannaPlanet
            return {nullptr, true, "MannaPlanet"};
    }
}

// ---- Texts
// ---------------------------------------------------------------------------------------

constexpr const char* kStoreMissing =
    "매장정보를 확인할 수 없습니다.\r\n다른 프로그램에 연동되어있거나 미가입 매장입니다.\r\n";
constexpr const char* kSaenggakdaeroMissing = "단순연동(P2P)으로 연결합니다.";
constexpr const char* kOtherMissing =
    "다른 프로그램에 연동중인경우 대행사에 타 프로그램연동을 해지하신후 재시도 해주시기 "
    "바랍니다.\r\n";

// The agency's message, or what failed where the agency said nothing (a search that reports
// no message, a reply that could not be read).
std::string FailureBoxText(const std::string& message, const char* what, int result) {
    if (!message.empty()) return message;
    char text[256];
    std::snprintf(text, sizeof text,
                  "배달대행사 %s에 실패했습니다. [%d]\n네트워크 연결과 배달대행 설정을 "
                  "확인해주세요.",
                  what, result);
    return text;
}

// A family of the store table whose store client is not installed: a program that lacks a
// part, never a reason to ask the platform for a mapping in its place.
void ReportMissingClient(AgencyFamily family, const std::string& agencyName, bool link) {
    LogPrint('e', "%s %s fail: the family's store client is not installed.",
             AgencyFamilyName(family), link ? "Link" : "store search");
    ShowMessage(agencyName + (link ? " 매장 연동을" : " 매장 조회를") +
                    " 할 수 없습니다.\n이 배달대행사의 연동 기능이 설치되어 있지 않습니다. "
                    "프로그램을 업데이트한 후 다시 시도해주세요.",
                MB_OK | MB_ICONWARNING, "경고");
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

// ---- The driver ------------------------------------------------------------------------------

namespace {

// One family's search: its lines, the call, and on success the proposed codes. None when the
// family's store client is not installed.
template <class Linking, class Search, class Propose>
std::optional<int> RunSearch(AgencyFamily family, const std::string& agencyName,
                             AgencyResultText& outcome, Search search, Propose propose) {
    const std::shared_ptr<Linking> client = FindAgencyClient<Linking>(family);
    if (!client) {
        ReportMissingClient(family, agencyName, false);
        return std::nullopt;
    }
    const FamilyTexts texts = TextsOf(family);
    if (texts.searchWord) LogPrint('i', "%s store search.", texts.searchWord);
    const int result = search(*client);
    if (result != 0) {
        LogPrint('e', "%s store search fail.[%04d]: %s",
                 texts.searchWord ? texts.searchWord : agencyName.c_str(), result,
                 outcome.message.c_str());
        if (texts.searchFailureBox)
            ShowMessage(FailureBoxText(outcome.message, "매장 조회", result), MB_OK, "확인");
        return result;
    }
    propose();
    return 0;
}

}  // namespace

int StoreLinkDriver::SearchAgencyStore(std::string& agencyName, std::string& bizNo) {
    const std::string agency = dispatch::Trimmed(m_page.AgencyName());
    if (agency.empty()) {
        ShowMessage("배달대행을 선택해주세요.");
        return 0;
    }
    agencyName = agency;
    const std::string storeName = dispatch::Trimmed(m_page.StoreName());
    if (storeName.empty()) {
        ShowMessage("가맹점상호를 선택해주세요.");
        return 0;
    }
    const std::vector<CompanyRecord> stores = m_page.Stores();
    const auto store = std::find_if(stores.begin(), stores.end(),
                                    [&](const CompanyRecord& s) { return s.comp_nm == storeName; });
    if (store == stores.end()) {
        ShowMessage("일치하는 사업자 정보가 없습니다.");
        return 0;
    }
    if (store->biz_no.empty()) {
        ShowMessage("사업자 정보가 없습니다.");
        return 0;
    }
    bizNo = store->biz_no;
    const std::string number = StoreSearchNumber(bizNo);

    const std::optional<StoreFamily> family = StoreFamilyOf(agency);
    if (!family) return RequestMapping(agency, number, *store);

    AgencyResultText outcome;
    const std::optional<int> result = SearchFamily(*family, agency, number, outcome);
    if (!result) return 0;
    // A failed search leaves nothing to link, not even the rows it added before it failed.
    if (*result != 0) ClearFamilyList(family->family);
    if (FamilyListSize(family->family) > 0) return 1;

    std::string warning = kStoreMissing;
    if (family->family == AgencyFamily::Saenggakdaero)
        warning += kSaenggakdaeroMissing;
    else
        warning += kOtherMissing + ("'[" + outcome.code + "] " + outcome.message + "'");
    ShowMessage(warning, MB_OK | MB_ICONWARNING, "경고");
    return 0;
}

std::optional<int> StoreLinkDriver::SearchFamily(const StoreFamily& family,
                                                 const std::string& agencyName,
                                                 const std::string& number,
                                                 AgencyResultText& outcome) {
    std::optional<int> result;
    switch (family.family) {
        case AgencyFamily::Moacall:
            result = RunSearch<MoacallStoreLinking>(
                family.family, agencyName, outcome,
                [&](MoacallStoreLinking& c) {
                    return c.StoreSearch(number, m_listMoacallStore, outcome);
                },
                [] {});  // the agency's own code is the link code
            break;
        case AgencyFamily::Daligo:
            m_daligoBrand = family.index;
            result = RunSearch<DaligoStoreLinking>(
                family.family, agencyName, outcome,
                [&](DaligoStoreLinking& c) {
                    return c.StoreSearch(m_daligoBrand, number, m_listDaligoStore, outcome);
                },
                [&] {
                    for (auto& [key, row] : m_listDaligoStore)
                        row.field[daligo_row::link_code] =
                            ProposedLinkCode(row.field[daligo_row::store_nm], 20,
                                             row.field[daligo_row::store_num], 10);
                });
            break;
        case AgencyFamily::Roadvoy:
            result = RunSearch<RoadvoyStoreLinking>(
                family.family, agencyName, outcome,
                [&](RoadvoyStoreLinking& c) {
                    return c.StoreSearch(number, m_listRoadvoyStore, outcome);
                },
                [&] {
                    for (auto& [key, row] : m_listRoadvoyStore) {
                        row.link_code =
                            ProposedLinkCode(row.team_name, 20, WithoutHyphens(row.team_code), 40);
                        row.new_addr += row.addr_desc;
                    }
                });
            break;
        case AgencyFamily::CombineNet:
            m_combineNetBrand = family.index;
            result = RunSearch<CombineNetStoreLinking>(
                family.family, agencyName, outcome,
                [&](CombineNetStoreLinking& c) {
                    return c.StoreSearch(m_combineNetBrand, number, m_listCombineNetStore, outcome);
                },
                [&] {
                    for (auto& [key, row] : m_listCombineNetStore)
                        row.field[combinenet_row::link_code] = ProposedLinkCode(
                            row.field[combinenet_row::storeName], 20,
                            WithoutHyphens(row.field[combinenet_row::storeCode]), 40);
                });
            break;
        case AgencyFamily::Beyond:
            m_beyondBrand = family.index;
            result = RunSearch<BeyondStoreLinking>(
                family.family, agencyName, outcome,
                [&](BeyondStoreLinking& c) {
                    return c.StoreSearch(m_beyondBrand, number, m_listBeyondStore, outcome);
                },
                [&] {
                    for (auto& [key, row] : m_listBeyondStore)
                        row.link_code = ProposedLinkCode(row.store_name, 20,
                                                         WithoutHyphens(row.store_code), 40);
                });
            break;
        case AgencyFamily::Saenggakdaero:
            result = RunSearch<SaenggakdaeroStoreLinking>(
                family.family, agencyName, outcome,
                [&](SaenggakdaeroStoreLinking& c) {
                    return c.StoreSearch(number, m_listSaenggakdaeroStore, outcome);
                },
                [&] {
                    for (auto& [key, row] : m_listSaenggakdaeroStore)
                        row.field[saenggakdaero_row::link_code] = ProposedLinkCode(
                            row.field[saenggakdaero_row::SHOP_NAME], 10,
                            WithoutHyphens(row.field[saenggakdaero_row::SHOP_CD]), 15);
                });
            break;
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet: {
            const AgencyFamily f = family.family;
            // The first letter of the name before the code; the relay turns fewer syllables.
            const int syllables = f == AgencyFamily::VorlanDlvy ? 10 : 20;
            const auto propose = [&] {
                for (auto& [key, row] : m_listAgencyStore) {
                    // MannaPlanet links, shows and records its code without them.
                    if (f == AgencyFamily::MannaPlanet)
                        row.store_code = WithoutHyphens(row.store_code);
                    row.pos_store_code = ProposedLinkCode(row.store_name, syllables,
                                                          WithoutHyphens(row.store_code), 0);
                }
            };
            if (f == AgencyFamily::Delion) {
                result = RunSearch<DelionStoreLinking>(
                    f, agencyName, outcome,
                    [&](DelionStoreLinking& c) {
                        return c.StoreSearch(number, m_listAgencyStore, outcome);
                    },
                    propose);
            } else if (f == AgencyFamily::VorlanDlvy) {
                m_vorlanServer = family.index;
                result = RunSearch<VorlanDlvyStoreLinking>(
                    f, agencyName, outcome,
                    [&](VorlanDlvyStoreLinking& c) {
                        return c.StoreSearch(m_vorlanServer, number, m_listAgencyStore, outcome);
                    },
                    propose);
            } else {
                result = RunSearch<MannaPlanetStoreLinking>(
                    f, agencyName, outcome,
                    [&](MannaPlanetStoreLinking& c) {
                        return c.StoreSearch(number, m_listAgencyStore, outcome);
                    },
                    propose);
            }
            break;
        }
        default:
            break;
    }
    return result;
}

int StoreLinkDriver::RequestMapping(const std::string& agencyName, const std::string& number,
                                    const CompanyRecord& store) {
    StoreMappingRequest request;
    request.agency_name = agencyName;
    request.store_biz_no = number;
    request.store_name = store.comp_nm;
    request.store_phone = store.shop_phone;
    for (const std::string* part : {&store.jibun_addr1, &store.jibun_addr2, &store.jibun_addr3,
                                    &store.jibun_addr4, &store.jibun_addr_num})
        if (!part->empty()) request.store_addr += *part + ' ';
    request.store_addr += store.addr_detail;

    AgencyResultText answer;
    if (DlvyStoreMappingReq(request, answer) != 0) {
        ShowMessage("맵핑 코드 요청이 실패했습니다. 재시도 해주시기 바랍니다.",
                    MB_OK | MB_ICONINFORMATION, "알림");
        return 0;
    }
    if (!answer.code.empty()) m_page.SetLinkCode(answer.code);
    ShowMessage("맵핑 코드를 요청하였습니다. 맵핑 코드가 부여가 되면 자동으로 반영됩니다.",
                MB_OK | MB_ICONINFORMATION, "알림");
    m_mappingRequested = 1;
    return 1;
}

int StoreLinkDriver::LinkAgencyStore(const std::string& agencyName, const std::string& bizNo) {
    const std::optional<StoreFamily> family = StoreFamilyOf(agencyName);
    // Only a search of the same agency fills a list; without a candidate (a choice dialog left
    // with none) there is nothing to ask about.
    if (!family || FamilyListSize(family->family) == 0) return 0;
    const AgencyFamily f = family->family;
    const auto storeCodeLine = [](const std::string& code) { return "StoreCode : " + code; };

    switch (f) {
        case AgencyFamily::Moacall: {
            using namespace moacall_row;
            const StoreSearchRecord row = m_listMoacallStore.begin()->second;
            const std::string& moacallCode = row.field[arr_moacall_code];
            // The store code the agency keeps for this program's side: the time and the
            // branch's initials; the agency may answer another.
            std::string storeCode =
                WithoutChar(dispatch::NowDigits14() + Initials(row.field[arr_branch_name], 6), ' ');
            return RunLink<MoacallStoreLinking>(
                f, agencyName, moacallCode,
                [&](MoacallStoreLinking& c, AgencyResultText& r) {
                    return c.StoreLink(storeCode, moacallCode, r);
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
                [&] { return storeCodeLine(storeCode) + ", LinkCode : " + moacallCode; });
        }
        case AgencyFamily::Daligo: {
            using namespace daligo_row;
            const CombineNetStoreInfo row = m_listDaligoStore.begin()->second;
            m_daligoBrand = family->index;
            return RunLink<DaligoStoreLinking>(
                f, agencyName, row.field[link_code],
                [&](DaligoStoreLinking& c, AgencyResultText& r) {
                    return c.StoreLink(m_daligoBrand, bizNo, row.field[store_num],
                                       row.field[link_code], r);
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
                [&] { return storeCodeLine(row.field[store_num]); });
        }
        case AgencyFamily::Roadvoy: {
            const RoadvoyStoreRecord row = m_listRoadvoyStore.begin()->second;
            return RunLink<RoadvoyStoreLinking>(
                f, agencyName, row.link_code,
                [&](RoadvoyStoreLinking& c, AgencyResultText& r) {
                    return c.StoreLink(row.team_code, row.link_code, r);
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
                [&] { return storeCodeLine(row.team_code); });
        }
        case AgencyFamily::CombineNet: {
            using namespace combinenet_row;
            const CombineNetStoreInfo row = m_listCombineNetStore.begin()->second;
            m_combineNetBrand = family->index;
            return RunLink<CombineNetStoreLinking>(
                f, agencyName, row.field[link_code],
                [&](CombineNetStoreLinking& c, AgencyResultText& r) {
                    return c.StoreLink(m_combineNetBrand, row.field[storeCode],
                                       row.field[link_code], r);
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
                [&] { return storeCodeLine(row.field[storeCode]); });
        }
        case AgencyFamily::Beyond: {
            const BeyondStoreInfo row = m_listBeyondStore.begin()->second;
            m_beyondBrand = family->index;
            return RunLink<BeyondStoreLinking>(
                f, agencyName, row.link_code,
                [&](BeyondStoreLinking& c, AgencyResultText& r) {
                    return c.StoreLink(m_beyondBrand, row.store_code, row.link_code, true, r);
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
                [&] { return storeCodeLine(row.store_code); });
        }
        case AgencyFamily::Saenggakdaero: {
            using namespace saenggakdaero_row;
            const StoreSearchRecord row = m_listSaenggakdaeroStore.begin()->second;
            return RunLink<SaenggakdaeroStoreLinking>(
                f, agencyName, row.field[link_code],
                [&](SaenggakdaeroStoreLinking& c, AgencyResultText& r) {
                    return c.StoreLink(row.field[CCCODE], row.field[SHOP_CD], row.field[link_code],
                                       r);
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
                [&] { return storeCodeLine(row.field[SHOP_CD]); });
        }
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet: {
            const AgencyStoreInfo row = m_listAgencyStore.begin()->second;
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
            const auto line = [&] { return storeCodeLine(row.store_code); };
            if (f == AgencyFamily::Delion)
                return RunLink<DelionStoreLinking>(
                    f, agencyName, row.pos_store_code,
                    [&](DelionStoreLinking& c, AgencyResultText& r) {
                        return c.StoreLink(row.store_code, row.pos_store_code, r);
                    },
                    record, line);
            if (f == AgencyFamily::VorlanDlvy)
                return RunLink<VorlanDlvyStoreLinking>(
                    f, agencyName, row.pos_store_code,
                    [&](VorlanDlvyStoreLinking& c, AgencyResultText& r) {
                        return c.StoreLink(m_vorlanServer, row.spare1, row.store_code,
                                           row.pos_store_code, r);
                    },
                    record, line);
            return RunLink<MannaPlanetStoreLinking>(
                f, agencyName, row.pos_store_code,
                [&](MannaPlanetStoreLinking& c, AgencyResultText& r) {
                    return c.StoreLink(row.store_code, "", row.pos_store_code, r);
                },
                record, line);
        }
        default:
            return 0;
    }
}

template <class Linking, class Link, class Record, class Line>
int StoreLinkDriver::RunLink(AgencyFamily family, const std::string& agencyName,
                             const std::string& linkCode, Link link, Record record, Line line) {
    const std::shared_ptr<Linking> client = FindAgencyClient<Linking>(family);
    if (!client) {
        ReportMissingClient(family, agencyName, true);
        ClearFamilyList(family);
        return 0;
    }
    if (ShowMessage("해당 매장을 연동하시겠습니까?\n연동코드 : " + linkCode, MB_YESNO, "연동") !=
        IDYES) {
        ClearFamilyList(family);
        return 0;
    }
    AgencyResultText outcome;
    const int result = link(*client, outcome);
    if (result != 0) {
        // The agency refused: nothing is linked, so the page must not save the code.
        LogPrint('e', "%s Link fail.[%04d]: %s. %s", TextsOf(family).linkWord, result,
                 outcome.message.c_str(), line().c_str());
        ShowMessage(FailureBoxText(outcome.message, "매장 연동", result), MB_OK | MB_ICONWARNING,
                    "경고");
        ClearFamilyList(family);
        return 0;
    }
    StoreMappingAddRequest add = record();
    add.agency_name = agencyName;
    add.link_code = linkCode;
    ClearFamilyList(family);
    DlvyStoreMappingAdd(add);
    ShowMessage("API 연동 되었습니다.\n연동코드 : " + linkCode, MB_OK, "확인");
    if (!linkCode.empty()) m_page.SetLinkCode(linkCode);
    return 1;
}

bool StoreLinkDriver::HoldsChoice() const {
    return m_listMoacallStore.size() > 1 || m_listDaligoStore.size() > 1 ||
           m_listRoadvoyStore.size() > 1 || m_listCombineNetStore.size() > 1 ||
           m_listBeyondStore.size() > 1 || m_listSaenggakdaeroStore.size() > 1 ||
           m_listAgencyStore.size() > 1;
}

void StoreLinkDriver::ClearFamilyList(AgencyFamily family) {
    switch (family) {
        case AgencyFamily::Moacall:
            m_listMoacallStore.clear();
            break;
        case AgencyFamily::Daligo:
            m_listDaligoStore.clear();
            break;
        case AgencyFamily::Roadvoy:
            m_listRoadvoyStore.clear();
            break;
        case AgencyFamily::CombineNet:
            m_listCombineNetStore.clear();
            break;
        case AgencyFamily::Beyond:
            m_listBeyondStore.clear();
            break;
        case AgencyFamily::Saenggakdaero:
            m_listSaenggakdaeroStore.clear();
            break;
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet:
            m_listAgencyStore.clear();
            break;
        default:
            break;
    }
}

std::size_t StoreLinkDriver::FamilyListSize(AgencyFamily family) const {
    switch (family) {
        case AgencyFamily::Moacall:
            return m_listMoacallStore.size();
        case AgencyFamily::Daligo:
            return m_listDaligoStore.size();
        case AgencyFamily::Roadvoy:
            return m_listRoadvoyStore.size();
        case AgencyFamily::CombineNet:
            return m_listCombineNetStore.size();
        case AgencyFamily::Beyond:
            return m_listBeyondStore.size();
        case AgencyFamily::Saenggakdaero:
            return m_listSaenggakdaeroStore.size();
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet:
            return m_listAgencyStore.size();
        default:
            return 0;
    }
}
