// New orders from the platform's reply into the open-order map and the order database, as the
// polling thread takes them after its exchange (TakeZentobaOrders, then COrderDao::InsertOrders
// under g_csOrderMap): one reply of 1, 100 or 10,000 new delivery orders into an empty map and
// a database opened anew (so both sides prepare their statements in the run). With the
// shipped settings every statement waits for the disk, so replies of 10,000 are left out
// there.
//
// Against it, in the same run, the floor: the same replies read with jsoncpp's own reader and
// lenient conversions and the same rows written through SQLite's C API with statements
// prepared once, doing what any correct store of a fetched order must: look for the order by
// app name and order id first, insert its s_order row, look for its delivery row and insert
// it, with the same ten columns encrypted by the same cipher. Both sides run with the same
// synchronous and journal settings: the product's own (synchronous=NORMAL, journal DELETE,
// where the disk's speed shows) and synchronous=OFF (the work of the code).
//
// What only the product does is part of its cost: the strict reading of every member, the
// order line each new order writes to the log (seven fields encrypted) and the
// "New Order Insert" line. The two sides run in pairs by turns (bench/paired.h); each line
// prints, at one reply size, the median and range of the cost per order of each side and of the
// per-pair ratios. `--pairs=N` (9).
#include <json/reader.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/order_record.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "fresh_database.h"
#include "paired.h"
#include "platform/order_fetch.h"
#include "platform/shared_state.h"

namespace {

constexpr int kReplySizes[] = {1, 100, 10000};
// The largest reply timed with the shipped settings.
constexpr int kLargestSyncedReply = 100;

// One delivery order of the store "77" as the platform lists it: three menus, each with a
// basic option and two extra ones, phone, addresses, memos and amounts.
std::string OrderElement(int n) {
    char order[2560];
    std::snprintf(
        order, sizeof order,
        R"({"od_idx":"%d","od_num":"Z%d","od_title":"골목분식 역삼점","sp_idx":"77",)"
        R"("sp_x_pos":"127.0364","sp_y_pos":"37.5006","od_delivery_type":"1",)"
        R"("od_regdate":"2026-12-12 10:%02d:00","od_status":"%s","od_disposable_chk":"N",)"
        R"("od_hp":"050-1234-%04d","od_addr1":"서울 강남구 역삼동 123-4",)"
        R"("od_addr2":"3층 301호","street_Address":"서울 강남구 테헤란로 12",)"
        R"("od_lng":"127.0401","od_lat":"37.5012","od_msg":"리뷰 이벤트\n참여합니다",)"
        R"("od_rider_memo":"문 앞에 두고 벨 눌러주세요","od_pay_type":"1",)"
        R"("od_amount":"18000","od_delivery_amount":"3000","od_total_amount":"19000",)"
        R"("od_point_amount":"1000","od_coupon_amount":"1000","goods":[)"
        R"({"sb_name":"라면","sb_cnt":"1","option":[{"sbl_group_name":"기본","sbl_name":"보통","sbl_price":"4000"},)"
        R"({"sbl_group_name":"토핑","sbl_name":"계란","sbl_price":"500"},{"sbl_group_name":"맵기","sbl_name":"순한맛"}]},)"
        R"({"sb_name":"김밥","sb_cnt":"2","option":[{"sbl_group_name":"가격","sbl_price":"3000"},)"
        R"({"sbl_group_name":"추가","sbl_name":"치즈","sbl_price":"500"},{"sbl_group_name":"포장","sbl_name":"따로"}]},)"
        R"({"sb_name":"콜라","sb_cnt":"1","option":[{"sbl_group_name":"기본","sbl_name":"355ml","sbl_price":"2000"},)"
        R"({"sbl_group_name":"얼음","sbl_name":"많이"},{"sbl_group_name":"컵","sbl_price":"0"}]}]})",
        100000 + n, n, n % 60, n % 10 == 0 ? "3" : "1", n % 10000);
    return order;
}

// A reply of `size` orders.
const std::string& Reply(int size) {
    static std::map<int, std::string> made;
    std::string& reply = made[size];
    if (!reply.empty()) return reply;
    std::string orders;
    for (int n = 0; n < size; ++n) {
        if (n) orders += ',';
        orders += OrderElement(n);
    }
    reply = R"({"result":"ok","result_text":"","orders":[)" + orders + "]}";
    return reply;
}

// The same settings on both sides: 0 the product's own, 1 synchronous=OFF.
const char* SyncPragma(bool off) {
    return off ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL";
}

// ---- the platform client and the data-access layer ----

// One reply taken and stored; the time of the take and the insert in ms.
double Ingest(int size, bool syncOff) {
    const std::string& reply = Reply(size);
    const FreshDatabase file;
    std::string err;
    Database db;
    if (db.Open(file.Path(), &err) != 0) throw std::runtime_error(err);
    db.Execute(SyncPragma(syncOff));
    db.Execute("PRAGMA journal_mode=DELETE");
    g_pOrderDb = &db;
    OrderMap map;
    g_pOrderMap = &map;
    std::string response = reply;

    const auto start = std::chrono::steady_clock::now();
    int rc = TakeZentobaOrders(response);
    {
        std::lock_guard lock(g_csOrderMap);
        rc |= COrderDao::InsertOrders(CZentoba(), map, nullptr, &err);
    }
    const double ms = bench::MsSince(start);

    g_pOrderMap = nullptr;
    g_pOrderDb = nullptr;
    if (rc != 0 || map.size() != static_cast<size_t>(size) || map.begin()->second->order_id <= 0)
        throw std::runtime_error("ingest: " + err);
    map.clear();
    db.Close();
    return ms;
}

// ---- jsoncpp and SQLite's C API ----

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the texts, runs, and tells whether a row came; reset for the next run.
    bool Run(const std::vector<std::string>& texts) {
        int i = 0;
        for (const std::string& t : texts)
            sqlite3_bind_text(m_stmt, ++i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        sqlite3_reset(m_stmt);
        return rc == SQLITE_ROW;
    }

  private:
    sqlite3_stmt* m_stmt = nullptr;
};

std::string MenuText(const Json::Value& goods) {
    std::string text = "<orderlist>";
    for (const auto& menu : goods) {
        text += "<tr><menu>" + menu["sb_name"].asString() + "</menu><menucount>" +
                std::to_string(std::atoi(menu["sb_cnt"].asCString())) + "</menucount>";
        bool basic = false;
        for (const auto& o : menu["option"]) {
            std::string group = o["sbl_group_name"].asString();
            if (group == "기본" || group == "가격") {
                basic = true;
                text += "<menuprice>" +
                        (o.isMember("sbl_price") ? o["sbl_price"].asString() : "0") +
                        "</menuprice>";
                if (o.isMember("sbl_name"))
                    text += "<option>" + group + "</option><item>" + o["sbl_name"].asString() +
                            "</item><itemamount>1</itemamount><itemprice>0</itemprice>";
                text += "<package>N</package>";
            } else {
                text += "<option>" + group + "</option>";
                if (o.isMember("sbl_name")) text += "<item>" + o["sbl_name"].asString() + "</item>";
                if (o.isMember("sbl_price"))
                    text += "<itemamount>1</itemamount><itemprice>" + o["sbl_price"].asString() +
                            "</itemprice>";
            }
        }
        if (!basic) text += "<menuprice>0</menuprice><package>N</package>";
        text += "</tr>";
    }
    return text + "</orderlist>";
}

double RawIngest(int size, bool syncOff) {
    const std::string& reply = Reply(size);
    const FreshDatabase file;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("open");
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, SyncPragma(syncOff), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);

    const auto start = std::chrono::steady_clock::now();
    int stored = 0;
    {
        StoredTextCipher c;
        Statement exists(db, "SELECT order_id FROM s_order WHERE app_nm = ? AND app_order_id = ?");
        Statement order(
            db,
            "INSERT INTO s_order (app_nm, app_order_id, app_order_code, order_datetime, "
            "order_get_datetime, app_link_code, app_comp_nm, comp_nm, paytype, order_check, "
            "order_status, order_price, store_memo, dlvy_memo, cust_phone, menu_detail, "
            "dlvy_price, dc_price, print_state, print_type, order_delivery_type, point_amount, "
            "coupon_price, disposable_check) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Statement rows(db, "SELECT dlvy_id FROM s_delivery WHERE order_id = ?");
        Statement delivery(
            db,
            "INSERT INTO s_delivery (order_id, dlvy_status, jibun_addr1, jibun_addr2, "
            "jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, addr_detail, "
            "gps_lat, gps_lan, cust_phone, order_total_price, get_zentoba_addr, "
            "get_zentoba_road) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        {
            Json::Value root;
            reader->parse(reply.data(), reply.data() + reply.size(), &root, nullptr);
            for (const auto& o : root["orders"]) {
                const std::string odIdx = o["od_idx"].asString();
                if (exists.Run({"Zentoba", odIdx})) continue;
                std::string phone = o["od_hp"].asString();
                std::string memo = o["od_msg"].asString();
                for (char& ch : memo)
                    if (ch == '\n') ch = ' ';
                bool accepted = o["od_status"].asString() == "3";
                int dc = std::atoi(o["od_point_amount"].asCString()) +
                         std::atoi(o["od_coupon_amount"].asCString());
                order.Run({"Zentoba",
                           odIdx,
                           o["od_num"].asString(),
                           o["od_regdate"].asString(),
                           "2026-12-12 10:30:00",
                           o["sp_idx"].asString(),
                           o["od_title"].asString(),
                           "골목분식",
                           o["od_pay_type"].asString(),
                           accepted ? "1" : "0",
                           accepted ? "M" : "O",
                           o["od_amount"].asString(),
                           memo,
                           o["od_rider_memo"].asString(),
                           c.Encrypt(phone),
                           c.Encrypt(MenuText(o["goods"])),
                           o["od_delivery_amount"].asString(),
                           std::to_string(dc),
                           accepted ? "1" : "0",
                           "0",
                           "1",
                           o["od_point_amount"].asString(),
                           o["od_coupon_amount"].asString(),
                           "0"});
                const std::string orderId = std::to_string(sqlite3_last_insert_rowid(db));
                if (!rows.Run({orderId}))
                    delivery.Run({orderId, "0", "", "", "", c.Encrypt(""), c.Encrypt(""),
                                  c.Encrypt(""), c.Encrypt(""), c.Encrypt(o["od_addr2"].asString()),
                                  c.Encrypt(o["od_lat"].asString()),
                                  c.Encrypt(o["od_lng"].asString()), c.Encrypt(phone),
                                  o["od_total_amount"].asString(), o["od_addr1"].asString(),
                                  o["street_Address"].asString()});
                ++stored;
            }
        }
    }  // statements finalised before the close

    const double ms = bench::MsSince(start);
    sqlite3_close(db);
    if (stored != size) throw std::runtime_error("raw: wrong order count");
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    SetLogLevel('i');  // as the program runs: the order lines are part of the fetch's cost
    const int pairs = bench::PairsOption(argc, argv, 9);
    const bench::LoadReport load;
    AppList apps;
    auto app = std::make_unique<AppRecord>();
    app->link_code = "77";
    app->comp_nm = "골목분식";
    apps.push_back(std::move(app));
    g_pAppList = &apps;
    try {
        for (int sync : {0, 1})
            for (int size : kReplySizes) {
                if (sync == 0 && size > kLargestSyncedReply) continue;
                const bool off = sync != 0;
                const bench::Paired paired =
                    bench::RunPairs([&] { return Ingest(size, off); },
                                    [&] { return RawIngest(size, off); }, pairs)
                        .Per(size);
                std::printf("ingest, %5d orders per reply (%s), per order: %s\n", size,
                            off ? "synchronous=OFF" : "synchronous=NORMAL, as shipped",
                            paired.Text("product", "raw jsoncpp and SQLite", "ms").c_str());
                std::fflush(stdout);
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    g_pAppList = nullptr;
    return 0;
}
