#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <string>

#include "dispatch/agency_clients.h"
#include "dispatch/delivery_records.h"

// The store search and link at the agencies: before deliveries can be requested, the
// delivery-agency page finds the store among an agency's stores by its business number, the
// owner picks one row, and the page links it under a code of this program's side. Each family
// that offers this implements its interface below on the same client object it registers for
// its orders, and the page finds it in the same registry:
//
//   if (auto linking = FindAgencyClient<DelionStoreLinking>(AgencyFamily::Delion))
//       result = linking->StoreSearch(StoreSearchNumber(bizNo), m_listAgencyStore, outcome);
//
// A family whose registered client lacks the interface has no store search (null). Vroong,
// Barogo, CPlusNSoft and Modoocall have none: the page asks the platform for a mapping instead
// (dispatch/store_mapping.h). Every operation returns 0 on success, else the runner's result,
// the agency's code, -3 for a search that found no store where the family says so, or -1 for
// a reply that cannot be read; the agency's code and message go to the AgencyResultText (a search
// whose reply cannot be read holds kUnreadableStoreSearchText there).
// Searches add rows to the caller's list and never clear it.

// ---- Rows ----------------------------------------------------------------------------------

// Ten texts that two families fill differently (Moacall and Saenggakdaero): `field` by the
// index constants of the family.
struct StoreSearchRecord {
    std::array<std::string, 10> field;
};
namespace moacall_row {
inline constexpr std::size_t arr_moacall_code = 0;  // the key, and the link code
inline constexpr std::size_t arr_branch_name = 1;
inline constexpr std::size_t arr_biz_num = 2;
inline constexpr std::size_t arr_owner_name = 3;
inline constexpr std::size_t arr_store_name = 4;
inline constexpr std::size_t arr_store_addr = 6;
inline constexpr std::size_t arr_store_phone = 7;
inline constexpr std::size_t arr_store_mobile = 8;
}  // namespace moacall_row
namespace saenggakdaero_row {
inline constexpr std::size_t REG_NO = 0;
inline constexpr std::size_t SHOP_CD = 2;  // the key
inline constexpr std::size_t SHOP_NAME = 3;
inline constexpr std::size_t TELNO = 4;
inline constexpr std::size_t MOBILE = 5;
inline constexpr std::size_t ADDR = 6;
inline constexpr std::size_t CCCODE = 7;
inline constexpr std::size_t CCNAME = 8;
inline constexpr std::size_t link_code = 9;  // proposed by the page
}  // namespace saenggakdaero_row

// Seven texts of the CombineNet and the Daligo rows, each family with its own use.
struct CombineNetStoreInfo {
    std::array<std::string, 7> field;
};
namespace combinenet_row {
inline constexpr std::size_t storeCode = 1;  // the key
inline constexpr std::size_t storeName = 2;
inline constexpr std::size_t storeTel = 3;
inline constexpr std::size_t storeMobile = 4;
inline constexpr std::size_t storeAddress = 5;
inline constexpr std::size_t link_code = 6;  // proposed by the page
}  // namespace combinenet_row
namespace daligo_row {
inline constexpr std::size_t store_num = 2;
inline constexpr std::size_t store_nm = 3;
inline constexpr std::size_t store_tel = 4;
inline constexpr std::size_t store_addr = 5;
inline constexpr std::size_t link_code = 6;  // proposed by the page; rows are keyed by ""
}  // namespace daligo_row

// A store of the relay, Delion and MannaPlanet families (each fills what its reply carries).
struct AgencyStoreInfo {
    std::string biz_no;
    std::string store_owner;
    std::string store_code;  // the key
    std::string store_name;
    std::string store_phone;
    std::string mobile;
    std::string store_addr;
    std::string spare1;
    std::string spare2;
    std::string pos_store_code;  // the relay's; the page's proposed link code replaces it
    std::string link_state;
};

struct BeyondStoreInfo {
    std::string store_code;  // StoreCode, the key
    std::string store_bus_num;
    std::string store_ceo_name;
    std::string store_name;
    std::string store_jibun_addr;
    std::string store_phone;
    std::string store_ceo_mobile;
    std::string link_code;  // proposed by the page
};

struct RoadvoyStoreRecord {
    std::string reg_no;
    std::string team_code;  // the key
    std::string team_name;
    std::string tel;
    std::string mobile;
    std::string old_addr;
    std::string new_addr;
    std::string addr_desc;
    std::string link_code;  // proposed by the page
};

// Keys in the order of their UTF-16 code units, as the page lists its candidates (UTF-8 byte
// order differs for the characters beyond U+FFFF).
struct Utf16Order {
    bool operator()(const std::string& a, const std::string& b) const;
};

// The candidates of one family by key; rows with equal keys stay in the order added.
template <class Row>
using CandidateList = std::multimap<std::string, Row, Utf16Order>;
using AgencyStoreList = CandidateList<AgencyStoreInfo>;

// The number a search asks with: the business number trimmed, every "-" and " " removed.
std::string StoreSearchNumber(const std::string& bizNo);

// What a store search holds, at every family, when the agency's reply could not be read: the
// result as "%04d" ("-001") and this message, in place of anything held before (a header's
// success words), so that the page tells it from a refusal, whose code and message are the
// agency's own, and names its cause.
inline constexpr char kUnreadableStoreSearchText[] = "매장 검색 결과를 읽지 못했습니다.";
inline bool IsUnreadableStoreSearch(const AgencyResultText& result) {
    return result.message == kUnreadableStoreSearchText;
}

// ---- One interface per family ----------------------------------------------------------------

class MoacallStoreLinking {
  public:
    virtual ~MoacallStoreLinking() = default;
    virtual int StoreSearch(const std::string& bizNo, CandidateList<StoreSearchRecord>& rows,
                            AgencyResultText& result) = 0;
    // storeCode goes out and comes back as the agency keeps it.
    virtual int StoreLink(std::string& storeCode, const std::string& moacallCode,
                          AgencyResultText& result) = 0;
};

// brand: the Daligo brand index of the agency name (as for the orders).
class DaligoStoreLinking {
  public:
    virtual ~DaligoStoreLinking() = default;
    // Reports no code or message of the brand's: result stays as the caller passed it, but for
    // a reply that cannot be read.
    virtual int StoreSearch(int brand, const std::string& bizNo,
                            CandidateList<CombineNetStoreInfo>& rows, AgencyResultText& result) = 0;
    virtual int StoreLink(int brand, const std::string& bizNo, const std::string& storeNum,
                          const std::string& storeId, AgencyResultText& result) = 0;
};

class RoadvoyStoreLinking {
  public:
    virtual ~RoadvoyStoreLinking() = default;
    virtual int StoreSearch(const std::string& bizNo, CandidateList<RoadvoyStoreRecord>& rows,
                            AgencyResultText& result) = 0;
    virtual int StoreLink(const std::string& teamCode, const std::string& linkCode,
                          AgencyResultText& result) = 0;
};

// brand: CombineNetBrandIndex of the agency name.
class CombineNetStoreLinking {
  public:
    virtual ~CombineNetStoreLinking() = default;
    virtual int StoreSearch(int brand, const std::string& keyword,
                            CandidateList<CombineNetStoreInfo>& rows, AgencyResultText& result) = 0;
    virtual int StoreLink(int brand, const std::string& storeCode, const std::string& linkCode,
                          AgencyResultText& result) = 0;
};

// brand: the Beyond brand index of the agency name.
class BeyondStoreLinking {
  public:
    virtual ~BeyondStoreLinking() = default;
    virtual int StoreSearch(int brand, const std::string& searchText,
                            CandidateList<BeyondStoreInfo>& rows, AgencyResultText& result) = 0;
    // link: the page always links ("MappingState" N).
    virtual int StoreLink(int brand, const std::string& storeCode, const std::string& linkCode,
                          bool link, AgencyResultText& result) = 0;
};

class SaenggakdaeroStoreLinking {
  public:
    virtual ~SaenggakdaeroStoreLinking() = default;
    // The number goes out as in_SHOP_NAME.
    virtual int StoreSearch(const std::string& bizNo, CandidateList<StoreSearchRecord>& rows,
                            AgencyResultText& result) = 0;
    virtual int StoreLink(const std::string& ccCode, const std::string& shopCode,
                          const std::string& linkCode, AgencyResultText& result) = 0;
};

class DelionStoreLinking {
  public:
    virtual ~DelionStoreLinking() = default;
    virtual int StoreSearch(const std::string& keyword, AgencyStoreList& rows,
                            AgencyResultText& result) = 0;
    virtual int StoreLink(const std::string& storeCode, const std::string& shareStoreCode,
                          AgencyResultText& result) = 0;
};

// server: the relay server the page chose by the agency name (CVorlanDlvy::SetAgency).
class VorlanDlvyStoreLinking {
  public:
    virtual ~VorlanDlvyStoreLinking() = default;
    virtual int StoreSearch(int server, const std::string& searchText, AgencyStoreList& rows,
                            AgencyResultText& result) = 0;
    // spare: the row's spare1, which the relay does not read.
    virtual int StoreLink(int server, const std::string& spare, const std::string& storeCode,
                          const std::string& posStoreCode, AgencyResultText& result) = 0;
};

class MannaPlanetStoreLinking {
  public:
    virtual ~MannaPlanetStoreLinking() = default;
    virtual int StoreSearch(const std::string& searchText, AgencyStoreList& rows,
                            AgencyResultText& result) = 0;
    // spare: not read (the page passes "").
    virtual int StoreLink(const std::string& storeCode, const std::string& spare,
                          const std::string& posStoreCode, AgencyResultText& result) = 0;
};
