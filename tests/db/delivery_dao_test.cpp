#include "db/delivery_dao.h"

#include <vector>

#include "db/order_dao.h"
#include "order_db_fixture.h"

namespace {

class DeliveryDaoTest : public OrderDbFixture {
  protected:
    void SetUp() override {
        OrderDbFixture::SetUp();
        std::filesystem::copy_file(folder.File("data/QVST.mdb"), qvstPath);
        ASSERT_EQ(settingsDb.Open(qvstPath, &err), 0) << err;
        g_pSettingsDb = &settingsDb;
    }
    void TearDown() override {
        g_pSettingsDb = nullptr;
        OrderDbFixture::TearDown();
    }

    // A stored delivery order; the returned record is owned by the fixture's map.
    OrderRecord& StoredOrder(const std::string& appOrderId) {
        auto it = orders.emplace(-1, NewOrder(appOrderId));
        EXPECT_EQ(COrderDao::InsertOrders(CZentoba(), orders, nullptr, &err), DaoOk) << err;
        return *it->second;
    }

    std::string Row(int dlvyId, const std::string& columns) {
        return Sql("SELECT " + columns +
                   " FROM s_delivery WHERE dlvy_id = " + std::to_string(dlvyId));
    }

    std::string qvstPath = folder.File("QVST.mdb");
    Database settingsDb;
    OrderMap orders;
};

TEST_F(DeliveryDaoTest, AgencyMapTakesOnlyLinkedRowsNewestFirst) {
    AgencyMap agencies;
    EXPECT_EQ(SelectCompDlvyDao(CZentoba(), agencies, &err), DaoOk);
    EXPECT_TRUE(agencies.empty());

    SqliteExec(
        qvstPath,
        "INSERT INTO s_comp (comp_id, comp_nm, shop_phone, jibun_addr1, jibun_addr3, "
        "road_addr, addr_detail, gps_lat, gps_lan) VALUES "
        "(1, '역삼점', '02-555-0101', '서울', '역삼동', '테헤란로', '1층', '37.5', '127.03'),"
        "(2, '논현점', '02-555-0202', '서울', '논현동', '학동로', '2층', '37.51', '127.02');"
        "INSERT INTO s_dlvy (dlvy_id, comp_id, agency_code, agency_name, agency_nick, "
        "link_code, deposit, link_state) VALUES "
        "(1, 1, 'BAROGO', '바로고', '바로고 역삼', 'B-1', 5000, 'L'),"
        "(2, 1, 'VROONG', '부릉', '부릉', 'V-1', 0, 'R'),"
        "(3, 2, 'BAROGO', '바로고', '바로고 논현', 'B-2', 7000, 'L'),"
        "(4, 2, 'SAENG', '생각대로', '생각', 'S-1', 0, 'P2P'),"
        "(5, 1, 'MOACALL', '모아콜', 'mo''a', 'M-1', 0, 'L');");
    ASSERT_EQ(SelectCompDlvyDao(CZentoba(), agencies, &err), DaoOk) << err;
    std::vector<std::string> seen;
    for (const auto& [code, a] : agencies)
        seen.push_back(code + " " + a->link_code + " " + a->agency_nick + " " + a->deposit);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"BAROGO B-2 바로고 논현 7000",
                                        "BAROGO B-1 바로고 역삼 5000", "MOACALL M-1 mo'a 0"}));
    const AgencyInfo& newest = *agencies.find("BAROGO")->second;
    EXPECT_EQ(newest.agency_name, "바로고");
    EXPECT_EQ(newest.shop_phone, "02-555-0202");
    EXPECT_EQ(newest.jibun_addr3, "논현동");
    EXPECT_EQ(newest.road_addr, "학동로");
    EXPECT_EQ(newest.addr_detail, "2층");
    EXPECT_EQ(newest.gps_lat, "37.51");
    EXPECT_EQ(newest.gps_lan, "127.02");
    EXPECT_EQ(newest.reception_status, "");

    g_pSettingsDb = nullptr;
    EXPECT_EQ(SelectCompDlvyDao(CZentoba(), agencies, &err), DaoFailed);
    EXPECT_EQ(err, "[0] 데이터베이스 접속실패!");
    EXPECT_EQ(agencies.size(), 3u);
}

TEST_F(DeliveryDaoTest, NewRequestGetsItsOwnRow) {
    OrderRecord& order = StoredOrder("D1");
    int firstRow = order.delivery.dlvy_id;
    OrderDeliveryPart& d = order.delivery;
    d.agc_nm = "바로고";
    d.agc_nick = "바로고 역삼";
    d.agc_code = "BAROGO";
    d.agc_link_code = "B-1";
    d.dlvy_code = "X-77";
    d.dlvy_status = "1";
    d.rider_nm = "O'Neil";
    d.prepaid_total_price = "21000";
    d.dlvy_submit_datetime = "2026-12-12 10:35:00";
    d.get_zentoba_addr = "서울특별시 강남구 역삼동 123-4";
    d.dlvy_resubmit = 1;
    ASSERT_EQ(InsertDlvyDao(order.order_id, order, CZentoba(), &err), DaoOk) << err;
    EXPECT_EQ(d.dlvy_resubmit, 0);
    EXPECT_GT(d.dlvy_id, firstRow);
    EXPECT_EQ(Sql("SELECT MAX(dlvy_id) FROM s_delivery"), std::to_string(d.dlvy_id) + "\n");
    // The order's address texts go with the new row as with its first.
    EXPECT_EQ(Row(d.dlvy_id,
                  "order_id, agc_nm, agc_link_code, dlvy_code, dlvy_status, "
                  "jibun_addr3, road_addr, cust_phone, rider_nm, prepaid_total_price, "
                  "dlvy_submit_datetime, get_zentoba_addr"),
              std::to_string(order.order_id) + "|바로고|B-1|X-77|1|역삼동|" + Enc("테헤란로") +
                  "|" + Enc("010-1234-5678") +
                  "|O'Neil|21000|2026-12-12 10:35:00|서울특별시 강남구 역삼동 123-4\n");

    g_pOrderDb = nullptr;
    d.dlvy_resubmit = 1;
    EXPECT_EQ(InsertDlvyDao(order.order_id, order, CZentoba(), &err), DaoFailed);
    EXPECT_EQ(err, "[0] 데이터베이스 접속실패!");
    EXPECT_EQ(d.dlvy_resubmit, 1);
}

TEST_F(DeliveryDaoTest, AgencyReplyIsWrittenIntoItsRow) {
    OrderRecord& order = StoredOrder("D2");
    OrderRecord reply;  // what a dispatcher holds after the agency answered
    reply.dlvy_memo = "문 앞에 두세요";
    reply.delivery.dlvy_id = order.delivery.dlvy_id;
    reply.delivery.agc_link_code = "B-1";
    reply.delivery.dlvy_code = "X-1";
    reply.delivery.dlvy_status = "2";
    reply.delivery.jibun_addr3 = "삼성동";  // jibun_addr4 goes with it, empty or not
    reply.delivery.rider_nm = "김기사";
    reply.delivery.distance = "1200";  // not the dispatcher's to write
    ASSERT_EQ(ModifyDlvyDao(CZentoba(), reply, &err), DaoOk) << err;
    int row = order.delivery.dlvy_id;
    EXPECT_EQ(Row(row,
                  "agc_link_code, dlvy_code, dlvy_req_msg, dlvy_status, jibun_addr3, "
                  "jibun_addr4, road_addr, addr_detail, cust_phone, distance, rider_nm"),
              "B-1|X-1|문 앞에 두세요|2|삼성동|" + Enc("") + "|" + Enc("테헤란로") + "|" +
                  Enc("3층 301호") + "|" + Enc("010-1234-5678") + "||김기사\n");

    // Before the row's id is known it is found by link and delivery code.
    OrderRecord status;
    status.delivery.dlvy_id = -1;
    status.delivery.agc_link_code = "B-1";
    status.delivery.dlvy_code = "X-1";
    status.delivery.dlvy_status = "4";
    status.delivery.dlvy_cplt_datetime = "2026-12-12 11:00:00";
    ASSERT_EQ(ModifyDlvyDao(CZentoba(), status, &err), DaoOk) << err;
    EXPECT_EQ(Row(row, "dlvy_status, dlvy_cplt_datetime, rider_nm, jibun_addr3"),
              "4|2026-12-12 11:00:00|김기사|삼성동\n");

    // Nothing to write: nothing is sent, and that is no failure.
    OrderRecord nothing;
    EXPECT_EQ(ModifyDlvyDao(CZentoba(), nothing, &err), DaoOk);
    EXPECT_EQ(Row(row, "dlvy_status"), "4\n");
}

TEST_F(DeliveryDaoTest, EditedAddressAlwaysWritesTheDetail) {
    OrderRecord& order = StoredOrder("D3");
    DeliveryRecord edit;
    edit.dlvy_id = order.delivery.dlvy_id;
    edit.jibun_addr1 = "서울";
    edit.jibun_addr2 = "강남구";
    edit.jibun_addr3 = "삼성동";
    edit.jibun_addr_num = "9-1";
    edit.gps_lat = "37.51";
    edit.distance = "850";
    edit.prepare_time = "20";
    ASSERT_EQ(ModifyDlvyAddrDao(CZentoba(), edit, &err), DaoOk) << err;
    EXPECT_EQ(Row(edit.dlvy_id,
                  "jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, addr_detail, "
                  "gps_lat, gps_lan, distance, prepare_time, reserve_time, "
                  "cust_phone, dlvy_status"),
              "삼성동|" + Enc("") + "|" + Enc("9-1") + "|" + Enc("") + "|" + Enc("") + "|" +
                  Enc("37.51") + "|" + Enc("127.0364") + "|850|20||" + Enc("010-1234-5678") +
                  "|0\n");
    // The saved address is the order's text from then on: an empty road text is written too.
    edit.get_zentoba_addr = "서울 강남구 삼성동 9-1";
    ASSERT_EQ(ModifyDlvyAddrDao(CZentoba(), edit, &err), DaoOk) << err;
    EXPECT_EQ(Row(edit.dlvy_id, "get_zentoba_addr, get_zentoba_road"), "서울 강남구 삼성동 9-1|\n");

    g_pOrderDb = nullptr;
    EXPECT_EQ(ModifyDlvyAddrDao(CZentoba(), edit, &err), DaoFailed);
    EXPECT_EQ(err, "[0] 데이터베이스 접속실패!");
}

}  // namespace

namespace {

// A pending request is settled by staff or by its agency's answer: kept as received, or cleared
// back to what the row was. Either only while the row is still pending: an answer that came
// meanwhile stands.
TEST_F(DeliveryDaoTest, APendingRequestIsKeptOrClearedOnlyWhileItIsPending) {
    OrderRecord& order = StoredOrder("P-1");
    OrderDeliveryPart& d = order.delivery;
    const int row = d.dlvy_id;
    const std::string address = Row(row, "jibun_addr4, road_addr, addr_detail, cust_phone");
    d.agc_nm = "배달요";
    d.agc_code = "배달요강남";
    d.agc_link_code = "POS-77";
    d.dlvy_code = "261212103000123";
    d.dlvy_status = std::string(kDlvyStatusPending);
    d.dlvy_submit_datetime = "2026-12-12 10:30:00";
    d.dlvy_base_charge = "3000";
    d.cash_total_price = "21000";
    ASSERT_EQ(ModifyDlvyPendingDao(CZentoba(), order, &err), DaoOk) << err;
    EXPECT_EQ(Row(row, "dlvy_status, agc_code, dlvy_code, dlvy_base_charge, cash_total_price"),
              "P|배달요강남|261212103000123|3000|21000\n");
    EXPECT_EQ(Row(row, "jibun_addr4, road_addr, addr_detail, cust_phone"), address);

    OrderRecord copy = order;
    ASSERT_EQ(KeepPendingDlvyDao(CZentoba(), order, &err), DaoOk) << err;
    EXPECT_EQ(d.dlvy_status, "1");
    EXPECT_EQ(Row(row, "dlvy_status, dlvy_code"), "1|261212103000123\n");
    // The copy another window held is out of date: neither keeping nor clearing touches the row.
    err.clear();
    EXPECT_EQ(KeepPendingDlvyDao(CZentoba(), copy, &err), DaoEmpty);
    EXPECT_EQ(err, "KeepPendingDlvyDao Empty.");
    EXPECT_EQ(ClearPendingDlvyDao(CZentoba(), copy, &err), DaoEmpty);
    EXPECT_EQ(err, "ClearPendingDlvyDao Empty.");
    EXPECT_EQ(copy.delivery.dlvy_status, "P");
    EXPECT_EQ(Row(row, "dlvy_status"), "1\n");

    // Cleared: the order's only row is as the order's insert left it, its address untouched.
    Sql("UPDATE s_delivery SET dlvy_status = 'P' WHERE dlvy_id = " + std::to_string(row));
    ASSERT_EQ(ClearPendingDlvyDao(CZentoba(), copy, &err), DaoOk) << err;
    EXPECT_EQ(Row(row,
                  "dlvy_status, quote(agc_code), quote(dlvy_code), "
                  "quote(dlvy_submit_datetime), quote(dlvy_base_charge), "
                  "quote(cash_total_price)"),
              "0|NULL|NULL|NULL|NULL|NULL\n");
    EXPECT_EQ(Row(row, "jibun_addr4, road_addr, addr_detail, cust_phone"), address);
    EXPECT_EQ(copy.delivery.dlvy_status, "0");
    EXPECT_EQ(copy.delivery.dlvy_id, row);
    EXPECT_EQ(copy.delivery.agc_code, "");
    EXPECT_EQ(copy.delivery.jibun_addr1, "서울");
}

// A request that carries another address than the order's is written down with that address
// whole, in the same statement as the request; put back, the row that is the order's again (its
// own, or the cancelled one beside the request's) takes back the address the order had, whole,
// in the same write.
TEST_F(DeliveryDaoTest, ARequestsAddressGoesInWithItAndBackWithItsPutBack) {
    const std::string address =
        "jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, addr_detail, gps_lat, "
        "gps_lan, get_zentoba_addr, get_zentoba_road";
    const std::string other = "삼성동|" + Enc("") + "|" + Enc("159") + "|" + Enc("봉은사로") + "|" +
                              Enc("524") + "|" + Enc("2층 안쪽") + "|" + Enc("37.5110") + "|" +
                              Enc("127.0590") +
                              "|서울 강남구 삼성동 159|서울 강남구 봉은사로 524\n";
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "a row beside a cancelled one" : "the order's own row");
        OrderRecord& order = StoredOrder(beside ? "AD-2" : "AD-1");
        const int own = order.delivery.dlvy_id;
        if (beside)
            Sql("UPDATE s_delivery SET dlvy_status = '5' WHERE dlvy_id = " + std::to_string(own));
        const std::string had = Row(own, address);
        OrderRecord request = order;
        OrderDeliveryPart& d = request.delivery;
        d.jibun_addr3 = "삼성동";
        d.jibun_addr4 = "";
        d.jibun_addr_num = "159";
        d.road_addr = "봉은사로";
        d.road_addr_num = "524";
        d.addr_detail = "2층 안쪽";
        d.gps_lat = "37.5110";
        d.gps_lan = "127.0590";
        d.get_zentoba_addr = "서울 강남구 삼성동 159";
        d.get_zentoba_road = "서울 강남구 봉은사로 524";
        d.agc_code = "배달요강남";
        d.dlvy_code = "C-1";
        d.dlvy_status = std::string(kDlvyStatusPending);
        if (beside)
            ASSERT_EQ(InsertDlvyDao(request.order_id, request, CZentoba(), &err), DaoOk) << err;
        else
            ASSERT_EQ(ModifyDlvyPendingDao(CZentoba(), request, &err, &request.delivery), DaoOk)
                << err;
        EXPECT_EQ(Row(d.dlvy_id, address), other);
        EXPECT_EQ(Row(d.dlvy_id, "dlvy_status, dlvy_code"), "P|C-1\n");
        // The order's address written meanwhile where the order's row was (the order store's
        // write of the address the request noted).
        if (beside)
            Sql("UPDATE s_delivery SET (" + address + ") = (SELECT " + address +
                " FROM s_delivery WHERE dlvy_id = " + std::to_string(d.dlvy_id) +
                ") WHERE dlvy_id = " + std::to_string(own));

        ASSERT_EQ(ClearPendingDlvyDao(CZentoba(), request, &err, &order.delivery), DaoOk) << err;
        EXPECT_EQ(d.dlvy_id, own);
        EXPECT_EQ(Row(own, address), had);
        EXPECT_TRUE(SameAddress(d, order.delivery));
        EXPECT_EQ(d.get_zentoba_addr, order.delivery.get_zentoba_addr);
        EXPECT_EQ(Row(own, "dlvy_status"), beside ? "5\n" : "0\n");
        if (beside) continue;
        // Written again as the order store writes a delivery put back: a row that never had a
        // request, as the put-back left it.
        ASSERT_EQ(ModifyDlvyPendingDao(CZentoba(), request, &err), DaoOk) << err;
        EXPECT_EQ(Row(own, "dlvy_status, quote(agc_code), quote(dlvy_code), quote(rider_nm)"),
                  "0|NULL|NULL|NULL\n");
    }
}

// A request written into a row of its own: cleared, the row goes and the order's newest row
// left is the order's again; a row of no order goes with nothing in its place.
TEST_F(DeliveryDaoTest, ClearingARequestOfItsOwnRowDeletesIt) {
    OrderRecord& order = StoredOrder("P-2");
    const int cancelled = order.delivery.dlvy_id;
    Sql("UPDATE s_delivery SET dlvy_status = '5', agc_code = '배달요강남', dlvy_code = 'OLD' "
        "WHERE dlvy_id = " +
        std::to_string(cancelled));
    OrderRecord again = order;
    again.delivery.dlvy_status = std::string(kDlvyStatusPending);
    again.delivery.dlvy_code = "NEW";
    ASSERT_EQ(InsertDlvyDao(again.order_id, again, CZentoba(), &err), DaoOk) << err;
    ASSERT_NE(again.delivery.dlvy_id, cancelled);
    ASSERT_EQ(ClearPendingDlvyDao(CZentoba(), again, &err), DaoOk) << err;
    EXPECT_EQ(Sql("SELECT dlvy_id, dlvy_status, dlvy_code FROM s_delivery WHERE order_id = " +
                  std::to_string(order.order_id)),
              std::to_string(cancelled) + "|5|OLD\n");
    EXPECT_EQ(again.delivery.dlvy_id, cancelled);
    EXPECT_EQ(again.delivery.dlvy_status, "5");
    EXPECT_EQ(again.delivery.dlvy_code, "OLD");
    EXPECT_EQ(again.delivery.road_addr, "테헤란로");  // read as the open orders read it

    OrderRecord unstored = *NewOrder("P-3");
    unstored.delivery.dlvy_status = std::string(kDlvyStatusPending);
    ASSERT_EQ(InsertDlvyDao(-1, unstored, CZentoba(), &err), DaoOk) << err;
    ASSERT_EQ(ClearPendingDlvyDao(CZentoba(), unstored, &err), DaoOk) << err;
    EXPECT_EQ(Sql("SELECT count(*) FROM s_delivery WHERE order_id = -1"), "0\n");
    EXPECT_EQ(unstored.delivery.dlvy_id, -1);
    EXPECT_EQ(unstored.delivery.dlvy_status, "0");
}

}  // namespace
