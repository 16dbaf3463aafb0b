#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include "core/cipher.h"
#include "core/geocode_address.h"
#include "core/log.h"
#include "core/order_record.h"
#include "core/pay_type.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"

namespace {

TEST(RecordsTest, ConstructorsGiveTheDocumentedStart) {
    OrderRecord order;
    EXPECT_EQ(order.order_id, -1);
    EXPECT_EQ(order.list_index, -1);
    EXPECT_EQ(order.order_check, 0);
    EXPECT_EQ(order.print_state, 0);
    EXPECT_EQ(order.db_insert_pending + order.db_update_pending + order.list_refresh_pending +
                  order.list_row_pending + order.set_data,
              0);
    EXPECT_EQ(order.app_order_id, "");
    EXPECT_EQ(order.delivery.dlvy_id, -1);
    EXPECT_EQ(order.delivery.dlvy_resubmit, 0);

    CZentoba session;
    EXPECT_EQ(session.auth_dirty, 0);
    EXPECT_EQ(session.auto_login, 0);
    EXPECT_EQ(session.user_key, "");

    EXPECT_EQ(DeliveryRecord().dlvy_id, -1);

    CompanyRecord store;
    EXPECT_EQ(store.comp_enable, 1);
    EXPECT_EQ(store.is_modified + store.is_new + store.is_deleted, 0);
    AppRecord app;
    EXPECT_EQ(app.comp_enable, 1);
    EXPECT_EQ(app.app_id + app.list_index + app.comp_id + app.is_open, 0);
    EXPECT_EQ(app.is_modified + app.is_new + app.is_deleted, 0);

    EXPECT_EQ(GeocodeAddress().region1, "");
}

TEST(RecordsTest, CopiesAreIndependentOfTheirSource) {
    OrderRecord source;
    source.app_order_id = "A1";
    source.order_status = "O";
    source.db_update_pending = 1;
    source.delivery.cust_phone = "010-1234-5678";
    source.delivery.dlvy_id = 7;

    OrderRecord copy = source;
    copy.order_status = "M";
    copy.db_update_pending = 0;
    copy.delivery.cust_phone = "***-****-****";
    copy.delivery.dlvy_id = 8;
    EXPECT_EQ(source.order_status, "O");
    EXPECT_EQ(source.db_update_pending, 1);
    EXPECT_EQ(source.delivery.cust_phone, "010-1234-5678");
    EXPECT_EQ(source.delivery.dlvy_id, 7);

    OrderRecord assigned;
    assigned = source;
    EXPECT_EQ(assigned.app_order_id, "A1");
    EXPECT_EQ(assigned.delivery.cust_phone, "010-1234-5678");

    // The delivery part alone travels too (the serial hand-off copies it by itself).
    OrderDeliveryPart part = source.delivery;
    part.cust_phone.clear();
    EXPECT_EQ(source.delivery.cust_phone, "010-1234-5678");

    AgencyInfo agency;
    agency.agency_code = "바로고 강남";
    AgencyInfo agencyCopy;
    agencyCopy = agency;
    agencyCopy.agency_code = "x";
    EXPECT_EQ(agency.agency_code, "바로고 강남");
}

TEST(RecordsTest, PayClassFollowsThePayType) {
    EXPECT_EQ(PayClassOf("3"), "2");
    EXPECT_EQ(PayClassOf("4"), "1");
    for (const char* code : {"1", "2", "", "03", "34", "17"}) EXPECT_EQ(PayClassOf(code), "0");
}

TEST(RecordsTest, TheMapFindsAnOrderByItsAppIdsOnEveryWayInAndOut) {
    OrderMap map;
    auto add = [&](int key, const char* app, const char* id) {
        auto order = std::make_unique<OrderRecord>();
        order->app_nm = app;
        order->app_order_id = id;
        return map.emplace(key, std::move(order));
    };
    // Two delivery rows of one stored order, the same order id at another app, a fetched one.
    auto first = add(12, "Zentoba", "9");
    auto second = add(12, "Zentoba", "9");
    auto other = add(-1, "Other", "9");
    auto fetched = add(-1, "Zentoba", "10");
    map.emplace(3, nullptr);
    EXPECT_EQ(map.FindOrder("Zentoba", "9"), first->second.get()) << "the first in map order";
    EXPECT_EQ(map.FindOrder("Other", "9"), other->second.get());
    EXPECT_EQ(map.FindOrder("Zentoba", "10"), fetched->second.get());
    EXPECT_EQ(map.FindOrder("Zentob", "a9"), nullptr) << "name and id do not run together";
    EXPECT_EQ(map.FindOrder("", ""), nullptr) << "a hole is never found";

    map.erase(first);
    EXPECT_EQ(map.FindOrder("Zentoba", "9"), second->second.get());
    // Stored meanwhile: the record moves to its own key and is still found.
    auto node = map.extract(fetched);
    node.key() = 40;
    auto moved = map.insert(std::move(node));
    EXPECT_EQ(map.FindOrder("Zentoba", "10"), moved->second.get());
    // Under one key the record added first is found first.
    add(40, "Zentoba", "9");
    EXPECT_EQ(map.FindOrder("Zentoba", "9"), second->second.get());
    EXPECT_EQ(map.erase(12), 1u);
    EXPECT_EQ(map.FindOrder("Zentoba", "9"), std::prev(map.end())->second.get());
    // A record whose ids were changed in the map (never done) still leaves it cleanly.
    moved->second->app_order_id = "changed";
    EXPECT_EQ(map.FindOrder("Zentoba", "10"), nullptr) << "never taken for the order it was";
    map.erase(moved);
    EXPECT_EQ(map.FindOrder("Zentoba", "10"), nullptr);
    map.clear();
    EXPECT_EQ(map.FindOrder("Other", "9"), nullptr);
    EXPECT_TRUE(map.empty());
}

// The delivery of an order that left the open orders stays with the map as its one record: by
// its row id, masked, the newest note of the row over an older one and over a start's rebuild,
// found by row or (a copy with no row id) by its order, across a clear(), and let go oldest first
// beyond a bound unless still followed.
TEST(RecordsTest, TheMapKeepsTheDeliveryOfAnOrderThatLeft) {
    OrderMap map;
    const auto left = [](const char* id, int row, const char* status, const char* dlvyStatus) {
        OrderRecord order;
        order.app_nm = "Zentoba";
        order.app_order_id = id;
        order.order_status = status;
        order.cust_phone = order.delivery.cust_phone = "010-1234-5678";
        order.delivery.addr_detail = "3층 301호";
        order.delivery.gps_lat = "37.5006";
        order.delivery.dlvy_id = row;
        order.delivery.dlvy_code = std::string("RLY-") + id;
        order.delivery.dlvy_status = dlvyStatus;
        order.menu_detail = "떡볶이 1";
        return order;
    };
    map.NoteLeft(left("7001", 11, "C", "1"));
    map.NoteLeft(left("7002", 12, "E", "4"));
    map.NoteLeft(left("7003", -1, "C", "0"));  // no delivery row: nothing to keep
    ASSERT_NE(map.LeftDelivery(11), nullptr);
    const OrderRecord& kept = *map.LeftDelivery(11);
    EXPECT_EQ(kept.order_status, "C");
    EXPECT_EQ(kept.delivery.dlvy_status, "1");
    EXPECT_EQ(kept.delivery.cust_phone, "***-****-****");
    EXPECT_EQ(kept.delivery.addr_detail, "***");
    EXPECT_EQ(kept.delivery.gps_lat, "***.*****");
    EXPECT_EQ(kept.menu_detail, "") << "only the ids, the state and the delivery";
    EXPECT_EQ(map.LeftDeliveries().size(), 2u);
    EXPECT_EQ(map.FindLeftDelivery("Zentoba", "7001", 11), &kept);
    EXPECT_EQ(map.FindLeftDelivery("Zentoba", "7001", -1), &kept);
    EXPECT_EQ(map.FindLeftDelivery("Zentoba", "7002", 11), nullptr) << "another order's row";
    EXPECT_EQ(map.FindLeftDelivery("Other", "7001", 11), nullptr);

    // A start's rebuild never replaces what the order thread noted; a newer note does, in place.
    EXPECT_FALSE(map.KeepLeftDelivery(left("7001", 11, "C", "2")));
    EXPECT_TRUE(map.KeepLeftDelivery(left("7004", 14, "C", "2")));
    map.NoteLeft(left("7001", 11, "C", "5"));
    EXPECT_EQ(map.LeftDelivery(11), &kept);
    EXPECT_EQ(kept.delivery.dlvy_status, "5");
    map.clear();
    EXPECT_EQ(map.LeftDeliveries().size(), 3u);

    // Beyond the bound, those no longer followed go first, the oldest rows first.
    const auto followed = [](const OrderRecord& o) { return o.delivery.dlvy_status == "2"; };
    map.ForgetLeftDeliveries(1, followed);
    std::vector<int> rows;
    for (const OrderRecord* o : map.LeftDeliveries()) rows.push_back(o->delivery.dlvy_id);
    EXPECT_EQ(rows, std::vector<int>{14});
    map.NoteLeft(left("7005", 15, "E", "4"));
    map.NoteLeft(left("7006", 16, "E", "4"));
    map.ForgetLeftDeliveries(2, followed);
    rows.clear();
    for (const OrderRecord* o : map.LeftDeliveries()) rows.push_back(o->delivery.dlvy_id);
    EXPECT_EQ(rows, (std::vector<int>{14, 16}));
    map.ForgetLeftDelivery(14);
    EXPECT_EQ(map.LeftDelivery(14), nullptr);
}

TEST(RecordsTest, OpenOrdersByAgeWhateverTheirKeys) {
    // key, order_id, waiting for the insert, delivery row: in the order the map holds them.
    struct Entry {
        int key, orderId, waiting, dlvyId;
    };
    OrderMap map;
    for (const Entry& e : {Entry{-1, 12, 0, -1},  // fetched, stored since
                           Entry{-1, -1, 1, -1},  // fetched, waiting: first of this run
                           Entry{-1, 11, 0, -1},  // fetched earlier in this run, stored
                           Entry{-1, 14, 1, -1},  // its s_order row is in, its delivery not
                           Entry{-1, -1, 1, 5},   // fetched, waiting: second
                           Entry{4, 4, 0, 9},     // loaded, newer delivery row first
                           Entry{4, 4, 0, 8}, Entry{2, 2, 0, -1}}) {
        auto order = std::make_unique<OrderRecord>();
        order->order_id = e.orderId;
        order->db_insert_pending = e.waiting;
        order->delivery.dlvy_id = e.dlvyId;
        map.emplace(e.key, std::move(order));
    }
    map.emplace(3, nullptr);  // a hole in the map is passed over

    std::vector<std::string> order;
    for (const OrderRecord* r : OrdersOldestFirst(map))
        order.push_back(std::to_string(r->order_id) + "/" + std::to_string(r->delivery.dlvy_id));
    EXPECT_EQ(order, (std::vector<std::string>{"2/-1", "4/9", "4/8", "11/-1", "12/-1", "-1/-1",
                                               "14/-1", "-1/5"}));
    EXPECT_TRUE(OrdersOldestFirst(OrderMap()).empty());
}

// Start-up's reprint is chosen per order from the open orders as the read and the journal left
// them: an order with several records (one per delivery row) gives one ticket, and a mark or a
// finished state the journal took into one record of it is the order's.
TEST(RecordsTest, AnUnfinishedPrintIsPickedOncePerOrder) {
    struct Part {
        int key, dlvyId;
        const char* status;
        int printState, printDone;
        const char* placed;
        int insertPending;
    };
    const struct Case {
        const char* name;
        std::vector<Part> records;
        int picked;  // the dlvy_id of the record picked, -2 for none
    } cases[] = {
        {"accepted, the print cut short", {{5, 50, "M", 1, 0, "2026-12-12 09:00:00", 0}}, 50},
        {"accepted, the print never started", {{5, 50, "M", 0, 0, "2026-12-12 09:00:00", 0}}, 50},
        {"two delivery rows: one ticket, from the first",
         {{5, 51, "M", 1, 0, "2026-12-12 09:00:00", 0},
          {5, 50, "M", 1, 0, "2026-12-12 09:00:00", 0}},
         51},
        {"the journal marked the second row printed",
         {{5, 51, "M", 1, 0, "2026-12-12 09:00:00", 0},
          {5, 50, "M", 1, 1, "2026-12-12 09:00:00", 0}},
         -2},
        {"the journal finished the second row",
         {{5, 51, "M", 1, 0, "2026-12-12 09:00:00", 0},
          {5, 50, "E", 1, 0, "2026-12-12 09:00:00", 0}},
         -2},
        {"the journal accepted the second row",
         {{5, 51, "O", 0, 0, "2026-12-12 09:00:00", 0},
          {5, 50, "M", 1, 0, "2026-12-12 09:00:00", 0}},
         50},
        {"brought by the journal, its insert to come",
         {{-1, -1, "M", 1, 0, "2026-12-12 09:00:00", 1}},
         -1},
        {"printed", {{5, 50, "M", 1, 1, "2026-12-12 09:00:00", 0}}, -2},
        {"reprinted by hand", {{5, 50, "M", 3, 0, "2026-12-12 09:00:00", 0}}, -2},
        {"a printer without port", {{5, 50, "M", -1, 0, "2026-12-12 09:00:00", 0}}, -2},
        {"new", {{5, 50, "O", 0, 0, "2026-12-12 09:00:00", 0}}, -2},
        {"out for delivery", {{5, 50, "D", 1, 0, "2026-12-12 09:00:00", 0}}, -2},
        {"placed before the window", {{5, 50, "M", 1, 0, "2026-12-11 10:29:59", 0}}, -2},
        {"placed as the window opens", {{5, 50, "M", 1, 0, "2026-12-11 10:30:00", 0}}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderMap map;
        for (const Part& part : c.records) {
            auto record = std::make_unique<OrderRecord>();
            record->app_nm = "Zentoba";
            record->app_order_id = "3101";
            record->order_id = part.key;
            record->delivery.dlvy_id = part.dlvyId;
            record->order_status = part.status;
            record->print_state = part.printState;
            record->print_done = part.printDone;
            record->order_datetime = part.placed;
            record->db_insert_pending = part.insertPending;
            map.emplace(part.key, std::move(record));
        }
        const std::vector<const OrderRecord*> picked =
            OrdersWithUnfinishedPrint(map, "2026-12-11 10:30:00");
        if (c.picked == -2) {
            EXPECT_TRUE(picked.empty());
            continue;
        }
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(picked[0]->delivery.dlvy_id, c.picked);
    }

    // Oldest order first, whatever the keys: the stored ones by order_id, then those brought
    // by the journal.
    OrderMap map;
    for (const auto& [key, id] : std::vector<std::pair<int, const char*>>{
             {-1, "J-1"}, {9, "S-9"}, {4, "S-4"}, {4, "S-4"}}) {
        auto record = std::make_unique<OrderRecord>();
        record->app_nm = "Zentoba";
        record->app_order_id = id;
        record->order_id = key;
        record->order_status = "M";
        record->print_state = 1;
        record->order_datetime = "2026-12-12 09:00:00";
        record->db_insert_pending = key < 0 ? 1 : 0;
        map.emplace(key, std::move(record));
    }
    std::vector<std::string> ids;
    for (const OrderRecord* order : OrdersWithUnfinishedPrint(map, "2026-12-11 10:30:00"))
        ids.push_back(order->app_order_id.str());
    EXPECT_EQ(ids, (std::vector<std::string>{"S-4", "S-9", "J-1"}));
}

// The print finished while a dialog held a copy taken before it: the copy written back keeps the
// mark, whichever way the order's state went meanwhile; a copy that has it gives it.
TEST(RecordsTest, AWorkingCopyNeverClearsThePrintMark) {
    const struct {
        const char* opened;  // the state the copy was taken in
        const char* mapNow;  // the map's state when it comes back
        int mapDone, copyDone;
    } cases[] = {
        {"M", "M", 1, 0},  // printed while the detail was open
        {"M", "C", 1, 0},  // and cancelled by the platform meanwhile
        {"M", "M", 0, 1},  // the copy saw the mark, the map's record was replaced since
        {"O", "M", 1, 0},  // accepted and printed meanwhile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " -> " + c.mapNow);
        OrderRecord stored;
        stored.app_nm = "Zentoba";
        stored.app_order_id = "3101";
        stored.order_status = c.opened;
        OrderRecord copy = stored;
        OrderRecord reference = stored;
        copy.print_done = c.copyDone;
        copy.store_memo = "문 앞에 두세요";
        stored.order_status = c.mapNow;
        stored.print_done = c.mapDone;
        CopyWorkingCopy(stored, copy, &reference);
        EXPECT_EQ(stored.print_done, 1);
        EXPECT_EQ(stored.order_status, c.mapNow);
        EXPECT_EQ(stored.store_memo, "문 앞에 두세요");
    }
}

// The hand-off mark is the open order's own: a working copy written back never sets it again
// once the frame went (the copy was taken while it was still to go), nor clears one set since;
// and it is bookkeeping, no change of the order's content.
TEST(RecordsTest, TheHandOffMarkIsTheOpenOrdersOwn) {
    for (const auto& [mapMark, copyMark] : std::vector<std::pair<int, int>>{
             {0, kHandOffToGo}, {kHandOffToGo, 0}, {kHandOffUnsure, 0}}) {
        SCOPED_TRACE(std::to_string(mapMark) + " in the map, " + std::to_string(copyMark) +
                     " in the copy");
        OrderRecord stored;
        stored.app_nm = "Zentoba";
        stored.app_order_id = "3101";
        stored.order_status = "M";
        stored.delivery.dlvy_status = "9";
        OrderRecord copy = stored;
        OrderRecord reference = stored;
        copy.handoff_pending = copyMark;
        copy.store_memo = "문 앞에 두세요";
        stored.handoff_pending = mapMark;
        EXPECT_FALSE(SameOrderContent(stored, copy));  // the memo differs
        copy.store_memo.clear();
        EXPECT_TRUE(SameOrderContent(stored, copy));
        copy.store_memo = "문 앞에 두세요";
        CopyWorkingCopy(stored, copy, &reference);
        EXPECT_EQ(stored.handoff_pending, mapMark);
        EXPECT_EQ(stored.store_memo, "문 앞에 두세요");
    }
}

// An open order with a rider called at the agency, as the in-progress list holds it.
OrderRecord RiderCalled() {
    OrderRecord order;
    order.order_id = 41;
    order.app_nm = "Zentoba";
    order.app_order_id = "7001";
    order.app_order_code = "B2612120001";
    order.order_status = "M";
    order.order_submit_datetime = "2026-12-12 10:31:00";
    order.order_delivery_type = "1";
    order.cust_phone = "050712345678";
    order.store_memo = "수저 빼주세요";
    order.print_state = 1;
    order.print_done = 1;
    OrderDeliveryPart& d = order.delivery;
    d.dlvy_id = 9;
    d.agc_nm = "바로고";
    d.agc_code = "바로고강남";
    d.agc_link_code = "GN0042";
    d.dlvy_code = "261212103000123";
    d.dlvy_status = "1";
    d.dlvy_submit_datetime = "2026-12-12 10:32:00";
    d.dlvy_base_charge = "3500";
    d.jibun_addr1 = "서울특별시";
    d.jibun_addr2 = "강남구";
    d.jibun_addr3 = "역삼동";
    d.jibun_addr_num = "823-12";
    d.addr_detail = "B동 1503호";
    d.cust_phone = "050712345678";
    d.gps_lat = "37.5001";
    d.gps_lan = "127.0364";
    return order;
}

// A screen's copy goes back field by field: what the status pass (or another PC) made of the
// order while the copy was out stays, and only what the screen changed goes in, over the value
// it changed. One table row a road: the pass's change of the open order, the screen's change of
// its copy, and what the open order must hold after the copy went back.
TEST(RecordsTest, AWorkingCopyGoesBackWithOnlyTheScreensOwnChanges) {
    const struct {
        const char* name;
        std::function<void(OrderRecord&)> pass;    // on the open order while the copy is out
        std::function<void(OrderRecord&)> screen;  // on the copy
        std::function<void(const OrderRecord&)> check;
    } cases[] = {
        {"the relay cancels while the detail is open; 닫기",
         [](OrderRecord& o) {
             o.delivery.dlvy_status = "5";
             o.delivery.dlvy_cancel_datetime = "2026-12-12 10:40:00";
             o.set_data = 1;  // reported to the maker's server
         },
         [](OrderRecord&) {},
         [](const OrderRecord& o) {
             EXPECT_EQ(o.delivery.dlvy_status, "5");
             EXPECT_EQ(o.delivery.dlvy_cancel_datetime, "2026-12-12 10:40:00");
             EXPECT_EQ(o.set_data, 1);
         }},
        {"the relay completes, the pass completes the order; 닫기",
         [](OrderRecord& o) {
             o.delivery.dlvy_status = "4";
             o.delivery.dlvy_cplt_datetime = "2026-12-12 11:02:00";
             o.delivery.rider_nm = "김배달";
         },
         [](OrderRecord&) {},
         [](const OrderRecord& o) {
             EXPECT_EQ(o.delivery.dlvy_status, "4");
             EXPECT_EQ(o.delivery.dlvy_cplt_datetime, "2026-12-12 11:02:00");
             EXPECT_EQ(o.delivery.rider_nm, "김배달");
         }},
        {"the relay cancels; staff hand the order over (the hand-over already in the open order)",
         [](OrderRecord& o) {
             o.delivery.dlvy_status = "5";
             o.delivery.dlvy_cancel_datetime = "2026-12-12 10:40:00";
             // TakeHandOverIntoOpenOrder, as the detail does before its copy goes back
             o.delivery.dlvy_status = "9";
             o.delivery.dlvy_cplt_datetime = "2026-12-12 10:45:00";
         },
         [](OrderRecord& c) {
             c.delivery.dlvy_status = "9";
             c.delivery.dlvy_cplt_datetime = "2026-12-12 10:45:00";
         },
         [](const OrderRecord& o) {
             EXPECT_EQ(o.delivery.dlvy_status, "9");
             // The cancel's time says the hand-over came after the request ended.
             EXPECT_EQ(o.delivery.dlvy_cancel_datetime, "2026-12-12 10:40:00");
         }},
        {"a rider picked up; staff mark the order done in the call dialog",
         [](OrderRecord& o) { o.delivery.dlvy_pickup_datetime = "2026-12-12 10:50:00"; },
         [](OrderRecord& c) {
             c.order_status = "E";
             c.delivery.dlvy_status = "4";
         },
         [](const OrderRecord& o) {
             EXPECT_EQ(o.order_status, "E");
             EXPECT_EQ(o.delivery.dlvy_status, "4");
             EXPECT_EQ(o.delivery.dlvy_pickup_datetime, "2026-12-12 10:50:00");
         }},
        {"a rider assigned; staff asked the fee again",
         [](OrderRecord& o) {
             o.delivery.dlvy_status = "2";
             o.delivery.rider_nm = "김배달";
         },
         [](OrderRecord& c) {
             c.delivery.dlvy_base_charge = "4000";
             c.delivery.dlvy_surcharge = "500";
         },
         [](const OrderRecord& o) {
             EXPECT_EQ(o.delivery.dlvy_status, "2");
             EXPECT_EQ(o.delivery.rider_nm, "김배달");
             EXPECT_EQ(o.delivery.dlvy_base_charge, "4000");
             EXPECT_EQ(o.delivery.dlvy_surcharge, "500");
         }},
        {"both changed the memo: the open order's, the newer, stays",
         [](OrderRecord& o) { o.store_memo = "문 앞에 두세요"; },
         [](OrderRecord& c) { c.store_memo = "벨 누르지 마세요"; },
         [](const OrderRecord& o) { EXPECT_EQ(o.store_memo, "문 앞에 두세요"); }},
        {"cancelled at the platform, its customer's data masked; staff changed the detail address",
         [](OrderRecord& o) {
             o.order_status = "C";
             o.order_cancel_datetime = "2026-12-12 10:41:00";
             o.cust_phone = "0507****5678";
             o.delivery.cust_phone = "0507****5678";
             o.delivery.addr_detail = "***";
             o.delivery.gps_lat.clear();
             o.delivery.gps_lan.clear();
         },
         [](OrderRecord& c) {
             c.delivery.addr_detail = "B동 1504호";
             c.delivery.gps_lat = "37.5002";
         },
         [](const OrderRecord& o) {
             EXPECT_EQ(o.order_status, "C");
             EXPECT_EQ(o.order_cancel_datetime, "2026-12-12 10:41:00");
             EXPECT_EQ(o.cust_phone, "0507****5678");
             EXPECT_EQ(o.delivery.addr_detail, "***");
             EXPECT_TRUE(o.delivery.gps_lat.empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRecord stored = RiderCalled();
        const OpenedOrder opened = OpenedFrom(stored);
        OrderRecord copy = stored;
        c.pass(stored);
        c.screen(copy);
        CopyWorkingCopy(stored, copy, opened.reference.get());
        c.check(stored);
        // A second copy back of the same copy changes nothing more.
        const OrderRecord once = stored;
        CopyWorkingCopy(stored, copy, opened.reference.get());
        EXPECT_EQ(stored, once);
    }
}

// The reference moves with the copy: once the copy took a change from outside (an agency's
// answer the open order took too, the order's state), a later change of the open order back to
// the value the copy was opened with is still the newer one.
TEST(RecordsTest, AWorkingCopysReferenceMovesWithWhatItTookFromOutside) {
    // Opened after the relay's cancel; staff call a rider again from the detail's call dialog,
    // which the open order takes; the relay cancels that one too.
    OrderRecord stored = RiderCalled();
    stored.delivery.dlvy_status = "5";
    stored.delivery.dlvy_cancel_datetime = "2026-12-12 10:40:00";
    const OpenedOrder opened = OpenedFrom(stored);
    OrderRecord copy = stored;
    OrderDeliveryPart answered = stored.delivery;
    answered.dlvy_code = "261212104500456";
    answered.dlvy_status = "1";
    answered.dlvy_cancel_datetime.clear();
    answered.dlvy_submit_datetime = "2026-12-12 10:45:00";
    stored.delivery = answered;  // dispatch::TakeIntoOpenOrder
    copy.delivery = answered;    // the call dialog's TakeDelivery
    TakeDeliveryAlong(copy, opened.reference.get());
    stored.delivery.dlvy_status = "5";  // the status pass
    stored.delivery.dlvy_cancel_datetime = "2026-12-12 10:52:00";
    CopyWorkingCopy(stored, copy, opened.reference.get());
    EXPECT_EQ(stored.delivery.dlvy_status, "5");
    EXPECT_EQ(stored.delivery.dlvy_cancel_datetime, "2026-12-12 10:52:00");
    EXPECT_EQ(stored.delivery.dlvy_code, "261212104500456");

    // The platform's answer to staff's accept, taken into the copy with the state: a cancel the
    // pass brings after it stays.
    OrderRecord fresh = RiderCalled();
    fresh.order_status = "O";
    const OpenedOrder openedNew = OpenedFrom(fresh);
    OrderRecord working = fresh;
    fresh.order_status = "M";  // FinishOrderChange
    fresh.wait_time = "30";
    working.wait_time = "30";
    TakeOrderStateAlong(working, openedNew.reference.get(), fresh);
    CopyWorkingCopy(fresh, working, openedNew.reference.get());
    fresh.order_status = "C";
    CopyWorkingCopy(fresh, working, openedNew.reference.get());
    EXPECT_EQ(fresh.order_status, "C");
    EXPECT_EQ(fresh.wait_time, "30");

    // Without a reference the copy is taken whole.
    OrderRecord whole = RiderCalled();
    OrderRecord own = whole;
    whole.delivery.dlvy_status = "5";
    CopyWorkingCopy(whole, own);
    EXPECT_EQ(whole.delivery.dlvy_status, "1");
}

// An open detail's copy follows what became of the order's delivery while it was open, field by
// field against the reference: what the open order changed goes into the copy (and the
// reference), what the screen changed and has not sent or saved stays. One row a road: the
// pass's change of the open order, the screen's of its copy, and what the copy holds after it
// followed; the copy then goes back without undoing either.
TEST(RecordsTest, AnOpenCopyFollowsWhatTheOpenOrdersDeliveryBecame) {
    const struct {
        const char* name;
        std::function<void(OrderRecord&)> pass;
        std::function<void(OrderRecord&)> screen;
        std::function<void(const OrderRecord&)> check;
    } cases[] = {
        {"the relay cancels the rider's request",
         [](OrderRecord& o) {
             o.delivery.dlvy_status = "5";
             o.delivery.dlvy_cancel_datetime = "2026-12-12 10:40:00";
         },
         [](OrderRecord&) {},
         [](const OrderRecord& c) {
             EXPECT_EQ(c.delivery.dlvy_status, "5");
             EXPECT_EQ(c.delivery.dlvy_cancel_datetime, "2026-12-12 10:40:00");
             EXPECT_EQ(c.delivery.dlvy_code, "261212103000123");
         }},
        {"a rider is assigned while staff have a new fee quoted",
         [](OrderRecord& o) {
             o.delivery.dlvy_status = "2";
             o.delivery.rider_nm = "김배달";
             o.delivery.rider_phone = "01098765432";
             o.delivery.dlvy_dispatch_datetime = "2026-12-12 10:36:00";
         },
         [](OrderRecord& c) {
             c.delivery.dlvy_base_charge = "4000";
             c.delivery.prepare_time = "20";
         },
         [](const OrderRecord& c) {
             EXPECT_EQ(c.delivery.dlvy_status, "2");
             EXPECT_EQ(c.delivery.rider_nm, "김배달");
             EXPECT_EQ(c.delivery.dlvy_dispatch_datetime, "2026-12-12 10:36:00");
             EXPECT_EQ(c.delivery.dlvy_base_charge, "4000");
             EXPECT_EQ(c.delivery.prepare_time, "20");
         }},
        {"the relay completes while an address checked here is not saved",
         [](OrderRecord& o) {
             o.delivery.dlvy_status = "4";
             o.delivery.dlvy_cplt_datetime = "2026-12-12 11:02:00";
         },
         [](OrderRecord& c) {
             c.delivery.jibun_addr_num = "823-14";
             c.delivery.gps_lat = "37.5003";
         },
         [](const OrderRecord& c) {
             EXPECT_EQ(c.delivery.dlvy_status, "4");
             EXPECT_EQ(c.delivery.dlvy_cplt_datetime, "2026-12-12 11:02:00");
             EXPECT_EQ(c.delivery.jibun_addr_num, "823-14");
             EXPECT_EQ(c.delivery.gps_lat, "37.5003");
         }},
        {"another screen called again after a cancel: a new row and code",
         [](OrderRecord& o) {
             o.delivery.dlvy_id = 12;
             o.delivery.dlvy_code = "261212104500456";
             o.delivery.dlvy_submit_datetime = "2026-12-12 10:45:00";
         },
         [](OrderRecord&) {},
         [](const OrderRecord& c) {
             EXPECT_EQ(c.delivery.dlvy_id, 12);
             EXPECT_EQ(c.delivery.dlvy_code, "261212104500456");
         }},
        {"both changed the detail address: the screen's stays in its copy",
         [](OrderRecord& o) { o.delivery.addr_detail = "C동 201호"; },
         [](OrderRecord& c) { c.delivery.addr_detail = "B동 1504호"; },
         [](const OrderRecord& c) { EXPECT_EQ(c.delivery.addr_detail, "B동 1504호"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRecord stored = RiderCalled();
        const OpenedOrder opened = OpenedFrom(stored);
        OrderRecord copy = stored;
        c.pass(stored);
        c.screen(copy);
        const OrderRecord screens = copy;
        const OrderRecord now = stored;
        FollowDelivery(copy, opened.reference.get(), stored);
        c.check(copy);
        // Following twice takes nothing more.
        EXPECT_FALSE(FollowDelivery(copy, opened.reference.get(), stored));
        // Going back, the copy undoes nothing the open order became and brings the screen's own.
        CopyWorkingCopy(stored, copy, opened.reference.get());
        using D = OrderDeliveryPart;
        const OrderRecord began = RiderCalled();
        for (RecordText D::*field :
             {&D::dlvy_status, &D::dlvy_code, &D::rider_nm, &D::dlvy_dispatch_datetime,
              &D::dlvy_cancel_datetime, &D::dlvy_cplt_datetime, &D::dlvy_base_charge,
              &D::prepare_time, &D::jibun_addr_num, &D::gps_lat, &D::addr_detail}) {
            const bool passChanged = now.delivery.*field != began.delivery.*field;
            const bool screenChanged = screens.delivery.*field != began.delivery.*field;
            EXPECT_EQ(stored.delivery.*field, screenChanged && !passChanged
                                                  ? screens.delivery.*field
                                                  : now.delivery.*field);
        }
        EXPECT_EQ(stored.delivery.dlvy_id, now.delivery.dlvy_id);
    }
    // Without a reference there is nothing to measure a move by.
    OrderRecord copy = RiderCalled();
    OrderRecord moved = copy;
    moved.delivery.dlvy_status = "5";
    EXPECT_FALSE(FollowDelivery(copy, nullptr, moved));
    EXPECT_EQ(copy.delivery.dlvy_status, "1");
}

// A finished order keeps its masks whatever a copy brings back: the detail followed the cancel
// (its copy and the reference masked), then the call's 닫기 put back the address its edit began
// with, in the clear. Without the finished order's own state after the merge, that address would
// be the open order's again, and the order store would write it into the cancelled order's rows.
TEST(RecordsTest, AFinishedOrdersMasksStayWhenACopyPutsBackWhatItBeganWith) {
    OrderRecord stored = RiderCalled();
    const OpenedOrder opened = OpenedFrom(stored);
    OrderRecord copy = stored;
    const OrderDeliveryPart beganWith = copy.delivery;  // 주소수정 began
    stored.order_status = "C";
    stored.order_cancel_datetime = "2026-12-12 10:41:00";
    MaskFinishedOrder(stored);
    TakeOrderStateAlong(copy, opened.reference.get(), stored);  // the detail follows the cancel
    TakeAddressParts(copy.delivery, beganWith);                 // the call's 닫기: PutBackAddress
    copy.cust_phone = RiderCalled().cust_phone;
    CopyWorkingCopy(stored, copy, opened.reference.get());
    EXPECT_EQ(stored.order_status, "C");
    EXPECT_EQ(stored.cust_phone, "***-****-****");
    EXPECT_EQ(stored.delivery.cust_phone, "***-****-****");
    EXPECT_EQ(stored.delivery.addr_detail, "***");
    EXPECT_EQ(stored.delivery.jibun_addr_num, "***");
    EXPECT_EQ(stored.delivery.gps_lat, "***.*****");
    EXPECT_EQ(stored.delivery.gps_lan, "***.*****");
    // Whatever else it takes from elsewhere, a finished order keeps them too.
    stored.delivery.cust_phone = "050712345678";
    stored.delivery.addr_detail = "B동 1503호";
    EXPECT_TRUE(KeepFinishedMasks(stored));
    EXPECT_EQ(stored.delivery.cust_phone, "***-****-****");
    EXPECT_EQ(stored.delivery.addr_detail, "***");
    OrderRecord open = RiderCalled();
    EXPECT_FALSE(KeepFinishedMasks(open));
    EXPECT_EQ(open.delivery.addr_detail, "B동 1503호");
}

TEST(RecordsTest, PayTypeNames) {
    struct Case {
        std::string code, label;
    } cases[] = {
        {"1", "결제완료/카드"},
        {"3", "만나서결제/카드"},
        {"4", "만나서결제/현금"},
        {"6", "스탬프"},
        {"8", "결제완료/제로페이"},
        {"10", "결제완료/시흥화폐(시루)"},
        {"17", "결제완료/Zentoba페이"},
        {"35", "결제완료/영천사랑카드"},
        {"51", "결제완료/영천사랑카드"},
        {"53", "결제완료/제로페이"},
        {"70", "결제완료/섬섬여수페이"},
        // No code of their own, or not a code as the platform writes it.
        {"9", "선결제"},
        {"50", "선결제"},
        {"71", "선결제"},
        {"0", "선결제"},
        {"07", "선결제"},
        {" 7", "선결제"},
        {"7 ", "선결제"},
        {"", "선결제"},
        {"abc", "선결제"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetPayTypeName(c.code), c.label) << "[" << c.code << "]";

    // Exactly 68 codes have a label of their own.
    int named = 0;
    for (int code = 0; code <= 100; ++code)
        if (GetPayTypeName(std::to_string(code)) != "선결제") ++named;
    EXPECT_EQ(named, 68);
}

class LogOrderLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock.SetNow({2027, 3, 4, 12, 0, 1, 0, 4});
        SetLogLevel('i');
    }
    void TearDown() override { SetLogLevel(0); }

    static std::vector<std::string> Split(const std::string& text) {
        std::vector<std::string> parts;
        std::stringstream in(text);
        for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
        if (!text.empty() && text.back() == ',') parts.emplace_back();
        return parts;
    }

    TempProgramFolder folder;
    FakeClock clock;
};

TEST_F(LogOrderLineTest, NewOrderWithTheCustomersDataMaskedAndEncrypted) {
    OrderRecord order;
    order.app_order_id = "20270304001";
    order.app_order_code = "B-17";
    order.order_datetime = "2027-03-04 11:58:00";
    order.order_get_datetime = "2027-03-04 11:59:00";
    order.order_book_datetime = "2027-03-04 13:00:00";
    order.app_comp_nm = "골목분식 강남점";
    order.paytype = "3";
    order.wait_time = "30";
    order.disposable_check = 1;
    order.order_delivery_type = "1";
    order.order_status = "O";
    order.order_price = "15000";
    order.store_memo = "덜 맵게 100%";
    order.dlvy_memo = "문 앞에";
    order.cust_phone = "010-1234-5678";
    order.menu_detail = "김밥 x2";
    order.dlvy_price = "3000";
    order.packing_amount = "500";
    order.coupon_price = "1000";
    order.delivery.get_zentoba_addr = "서울 강남구 역삼동 1-1";
    order.delivery.get_zentoba_road = "서울 강남구 테헤란로 1";
    order.delivery.addr_detail = "101호";
    // Not part of the line.
    order.comp_nm = "NOT-LOGGED-1";
    order.cancel_code = "NOT-LOGGED-2";

    LogOrderLine("CZentoba::GetZentobaOrders", order, 1);

    const std::string prefix =
        "INFO    2027-03-04 12:00:01 [CZentoba::GetZentobaOrders] NEW ORDER ";
    std::string log = folder.ReadLog();
    ASSERT_EQ(log.rfind(prefix, 0), 0u) << log;
    ASSERT_EQ(log.back(), '\n');
    EXPECT_EQ(log.find('\n'), log.size() - 1);  // one line
    EXPECT_EQ(log.find("NOT-LOGGED"), std::string::npos);

    std::vector<std::string> v = Split(log.substr(prefix.size(), log.size() - prefix.size() - 1));
    ASSERT_EQ(v.size(), 36u);
    const std::vector<std::string> plain = {"20270304001",
                                            "B-17",
                                            "2027-03-04 11:58:00",
                                            "2027-03-04 11:59:00",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "2027-03-04 13:00:00",
                                            "골목분식 강남점",
                                            "3",
                                            "30",
                                            "1",
                                            "1",
                                            "",
                                            "",
                                            "O",
                                            "15000"};
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(v[i], plain[i]) << i;
    const std::vector<std::string> amounts = {"3000", "", "", "", "", "", "", "", "500", "1000"};
    for (size_t i = 0; i < amounts.size(); ++i) EXPECT_EQ(v[23 + i], amounts[i]) << 23 + i;

    // Those fields are ciphertext under the key every installation ships: the menu decrypts
    // back to itself, the customer's memos, phone and address texts to "***".
    const std::pair<size_t, std::string> encrypted[] = {
        {19, "***"}, {20, "***"}, {21, "***"}, {22, order.menu_detail},
        {33, "***"}, {34, "***"}, {35, "***"},
    };
    for (const auto& [index, value] : encrypted) {
        SCOPED_TRACE(index);
        std::string expected = value;
        EncryptText(expected);
        EXPECT_EQ(v[index], expected);
        std::string decrypted;
        EXPECT_EQ(DecryptText(v[index], decrypted), 0);
        EXPECT_EQ(decrypted, value);
    }
    for (const RecordText* personal :
         {&order.store_memo, &order.dlvy_memo, &order.cust_phone, &order.delivery.get_zentoba_addr,
          &order.delivery.get_zentoba_road, &order.delivery.addr_detail})
        EXPECT_EQ(log.find(*personal), std::string::npos) << *personal;
}

TEST_F(LogOrderLineTest, OldOrderWithEmptyFieldsStaysEmpty) {
    OrderRecord order;
    order.app_order_id = "77";
    order.order_status = 'E';
    order.disposable_check = -2;
    LogOrderLine("CManagePrinterDlg::PrintOrderSerial", order, 0);
    EXPECT_EQ(folder.ReadLog(),
              "INFO    2027-03-04 12:00:01 [CManagePrinterDlg::PrintOrderSerial] OLD ORDER "
              "77,,,,,,,,,,,,,-2,,,,E,,,,,,,,,,,,,,,,,,\n");
}

}  // namespace
