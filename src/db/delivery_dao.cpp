#include "db/delivery_dao.h"

#include <optional>
#include <vector>

#include "db/dao.h"
#include "db/order_dao.h"
#include "db/order_db.h"

namespace {

// The address's assignments. OrderDeliveryPart and DeliveryRecord name their fields alike. The
// address edit (an address saved whole) always writes the road name, its number, the detail and
// the two address texts, so that an emptied one is stored empty.
template <class Part>
void AssignAddress(AssignmentList& set, const Part& p, bool addressEdit) {
    set.SetIfAny("jibun_addr1", p.jibun_addr1);
    set.SetIfAny("jibun_addr2", p.jibun_addr2);
    if (!p.jibun_addr3.empty()) {
        set.Set("jibun_addr3", p.jibun_addr3);
        // A geocoded address may have no fourth level: it replaces the stored one all the same.
        set.SetEncrypted("jibun_addr4", p.jibun_addr4);
    }
    set.SetEncryptedIfAny("jibun_addr_num", p.jibun_addr_num);
    if (addressEdit) {
        // A saved address without a road name has none: the old place's must not stay.
        set.SetEncrypted("road_addr", p.road_addr);
        set.SetEncrypted("road_addr_num", p.road_addr_num);
    } else {
        set.SetEncryptedIfAny("road_addr", p.road_addr);
        set.SetEncryptedIfAny("road_addr_num", p.road_addr_num);
    }
    if (addressEdit)
        set.SetEncrypted("addr_detail", p.addr_detail);
    else
        set.SetEncryptedIfAny("addr_detail", p.addr_detail);
    set.SetEncryptedIfAny("gps_lat", p.gps_lat);
    set.SetEncryptedIfAny("gps_lan", p.gps_lan);
    if (addressEdit) {
        // The saved address is the order's own text from now on, an empty road one included.
        set.Set("get_zentoba_addr", p.get_zentoba_addr);
        set.Set("get_zentoba_road", p.get_zentoba_road);
    }
}

// The assignments both delivery-row updates share; the address edit also writes the distance
// and times.
template <class Part>
void AssignDelivery(AssignmentList& set, const Part& p, const std::string& requestMessage,
                    bool addressEdit) {
    set.SetIfAny("agc_nm", p.agc_nm);
    set.SetIfAny("agc_nick", p.agc_nick);
    set.SetIfAny("agc_code", p.agc_code);
    set.SetIfAny("agc_link_code", p.agc_link_code);
    set.SetIfAny("dlvy_code", p.dlvy_code);
    set.SetIfAny("dlvy_req_msg", requestMessage);
    set.SetIfAny("dlvy_status", p.dlvy_status);
    AssignAddress(set, p, addressEdit);
    if (addressEdit) {
        set.SetIfAny("distance", p.distance);
        set.SetIfAny("reserve_time", p.reserve_time);
        set.SetIfAny("prepare_time", p.prepare_time);
    }
    set.SetEncryptedIfAny("cust_phone", p.cust_phone);
    set.SetIfAny("order_total_price", p.order_total_price);
    set.SetIfAny("prepaid_total_price", p.prepaid_total_price);
    set.SetIfAny("cash_total_price", p.cash_total_price);
    set.SetIfAny("card_total_price", p.card_total_price);
    set.SetIfAny("dlvy_base_charge", p.dlvy_base_charge);
    set.SetIfAny("dlvy_surcharge", p.dlvy_surcharge);
    set.SetIfAny("rider_nm", p.rider_nm);
    set.SetIfAny("rider_phone", p.rider_phone);
    set.SetIfAny("dlvy_submit_datetime", p.dlvy_submit_datetime);
    set.SetIfAny("dlvy_dispatch_datetime", p.dlvy_dispatch_datetime);
    set.SetIfAny("dlvy_pickup_datetime", p.dlvy_pickup_datetime);
    set.SetIfAny("dlvy_cplt_datetime", p.dlvy_cplt_datetime);
    set.SetIfAny("dlvy_cancel_datetime", p.dlvy_cancel_datetime);
}

// Runs the update on the row of dlvy_id, or, before the row's id is known, on the row of the
// agency's link code and delivery code.
template <class Part>
int ModifyDeliveryRow(const Part& p, const std::string& requestMessage, bool addressEdit,
                      std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    StoredTextCipher cipher;
    AssignmentList set(cipher);
    AssignDelivery(set, p, requestMessage, addressEdit);
    try {
        if (p.dlvy_id != -1)
            set.Execute(OrderConnection(), "s_delivery", "dlvy_id=?", {p.dlvy_id});
        else
            set.Execute(OrderConnection(), "s_delivery", "agc_link_code=? AND dlvy_code=?",
                        {p.agc_link_code, p.dlvy_code});
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

// Whether the delivery row is stored and still pending, and the order it belongs to (-1 for
// none). A row answered meanwhile (by the status thread, in another window) keeps that answer.
bool StillPending(Database& db, int dlvyId, int& orderId) {
    std::string status;
    const bool stored = db.Query("SELECT dlvy_status, order_id FROM s_delivery WHERE dlvy_id = ?",
                                 {dlvyId}, [&](const Row& row) {
                                     status = row["dlvy_status"];
                                     orderId = row.IsNull("order_id") ? -1 : row.Int("order_id");
                                 }) > 0;
    return stored && status == kDlvyStatusPending;
}

}  // namespace

bool CarriesDeliveryRequest(const OrderDeliveryPart& d) {
    // A code alone, with no agency and the state "0", is no request: nothing was sent.
    return !d.agc_code.empty() || (!d.dlvy_status.empty() && d.dlvy_status != "0");
}

void WriteRequestIntoRow(Database& db, const StoredTextCipher& cipher, int dlvyId,
                         const OrderRecord& order) {
    AssignmentList set(cipher);
    AssignDelivery(set, order.delivery, order.dlvy_memo, false);
    set.Execute(db, "s_delivery", "dlvy_id=?", {dlvyId});
}

int SelectCompDlvyDao(CZentoba /*session*/, AgencyMap& map, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    std::vector<std::unique_ptr<AgencyInfo>> loaded;
    int result = DaoOk;
    try {
        SettingsConnection().Query(
            "SELECT agency_code, agency_name, agency_nick, link_code, deposit, "
            "reception_status, pickup_times, jibun_addr1, jibun_addr2, jibun_addr3, "
            "jibun_addr4, jibun_addr_num, road_addr, road_addr_num, addr_detail, gps_lat, "
            "gps_lan, shop_phone, delay FROM comp_dlvy_view WHERE link_state = 'L' "
            "ORDER BY dlvy_id DESC",
            {}, [&](const Row& row) {
                try {
                    auto a = std::make_unique<AgencyInfo>();
                    a->agency_code = row["agency_code"];
                    a->agency_name = row["agency_name"];
                    a->agency_nick = row["agency_nick"];
                    a->link_code = row["link_code"];
                    a->deposit = row["deposit"];
                    a->reception_status = row["reception_status"];
                    a->pickup_times = row["pickup_times"];
                    a->jibun_addr1 = row["jibun_addr1"];
                    a->jibun_addr2 = row["jibun_addr2"];
                    a->jibun_addr3 = row["jibun_addr3"];
                    a->jibun_addr4 = row["jibun_addr4"];
                    a->jibun_addr_num = row["jibun_addr_num"];
                    a->road_addr = row["road_addr"];
                    a->road_addr_num = row["road_addr_num"];
                    a->addr_detail = row["addr_detail"];
                    a->gps_lat = row["gps_lat"];
                    a->gps_lan = row["gps_lan"];
                    a->shop_phone = row["shop_phone"];
                    a->delay = row["delay"];
                    loaded.push_back(std::move(a));
                } catch (const DbError&) {
                    result = DaoRowFailed;
                }
            });
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    // Rows come newest first and a multimap keeps equal keys in insertion order.
    for (auto& a : loaded) {
        std::string key = a->agency_code;
        map.emplace(std::move(key), std::move(a));
    }
    return result;
}

int InsertDlvyDao(int order_id, OrderRecord& order, CZentoba /*session*/, std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    Database& db = OrderConnection();
    StoredTextCipher cipher;
    OrderDeliveryPart& d = order.delivery;
    DbParams params = {order_id,        d.agc_nm,    d.agc_nick,   d.agc_code,
                       d.agc_link_code, d.dlvy_code, d.dlvy_status};
    AppendDeliveryAddressValues(params, cipher, d);
    params.insert(params.end(),
                  {d.order_total_price, d.prepaid_total_price, d.cash_total_price,
                   d.card_total_price, d.dlvy_base_charge, d.dlvy_surcharge, d.rider_nm,
                   d.rider_phone, d.dlvy_submit_datetime, d.get_zentoba_addr, d.get_zentoba_road});
    try {
        // The order's address texts go with each of its rows: the order read back with this
        // one shows them.
        db.Execute(
            "INSERT INTO s_delivery (order_id, agc_nm, agc_nick, agc_code, agc_link_code, "
            "dlvy_code, dlvy_status, jibun_addr1, jibun_addr2, jibun_addr3, jibun_addr4, "
            "jibun_addr_num, road_addr, road_addr_num, addr_detail, gps_lat, gps_lan, "
            "cust_phone, order_total_price, prepaid_total_price, cash_total_price, "
            "card_total_price, dlvy_base_charge, dlvy_surcharge, rider_nm, rider_phone, "
            "dlvy_submit_datetime, get_zentoba_addr, get_zentoba_road) VALUES (?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            params);
        d.dlvy_id = LastInsertRowId(db);
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    d.dlvy_resubmit = 0;
    return DaoOk;
}

int ModifyDlvyDao(CZentoba /*session*/, const OrderRecord& order, std::string* err) {
    return ModifyDeliveryRow(order.delivery, order.dlvy_memo, false, err);
}

int ModifyDlvyAddrDao(CZentoba /*session*/, DeliveryRecord record, std::string* err) {
    return ModifyDeliveryRow(record, record.dlvy_req_msg, true, err);
}

int ModifyDlvyPendingDao(CZentoba /*session*/, const OrderRecord& order, std::string* err,
                         const OrderDeliveryPart* address) {
    std::lock_guard lock(g_csOrderDb);
    const OrderDeliveryPart& d = order.delivery;
    StoredTextCipher cipher;
    AssignmentList set(cipher);
    // A request put back ("0") leaves the row as one that never had a request: its emptied
    // columns NULL, as ClearPendingDlvyDao and the order's insert leave them.
    const bool none = d.dlvy_status == "0";
    for (const DeliveryRequestField& field : kDeliveryRequestFields) {
        const RecordText& value = d.*field.member;
        if (!field.whenEmpty)
            set.SetIfAny(field.column, value);
        else if (value.empty() && none)
            set.SetNull(field.column);
        else
            set.Set(field.column, value);
    }
    if (address) AssignAddress(set, *address, true);
    try {
        set.Execute(OrderConnection(), "s_delivery", "dlvy_id=?", {d.dlvy_id});
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

int KeepPendingDlvyDao(CZentoba /*session*/, OrderRecord& order, std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    Database& db = OrderConnection();
    OrderDeliveryPart& d = order.delivery;
    try {
        int orderId = -1;
        if (!StillPending(db, d.dlvy_id, orderId)) {
            SetDaoError(err, kKeepPendingDlvyDaoEmpty);
            return DaoEmpty;
        }
        db.Execute("UPDATE s_delivery SET dlvy_status = '1' WHERE dlvy_id = ?", {d.dlvy_id});
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    d.dlvy_status = '1';
    return DaoOk;
}

int ClearPendingDlvyDao(CZentoba /*session*/, OrderRecord& order, std::string* err,
                        const OrderDeliveryPart* address) {
    std::lock_guard lock(g_csOrderDb);
    Database& db = OrderConnection();
    OrderDeliveryPart& d = order.delivery;
    StoredTextCipher cipher;
    try {
        int orderId = -1;
        if (!StillPending(db, d.dlvy_id, orderId)) {
            SetDaoError(err, kClearPendingDlvyDaoEmpty);
            return DaoEmpty;
        }
        // Rows of no order are never another's older row.
        std::optional<int> older;
        if (orderId != -1)
            db.Query(
                "SELECT dlvy_id FROM s_delivery WHERE order_id = ? AND dlvy_id < ? "
                "ORDER BY dlvy_id DESC LIMIT 1",
                {orderId, d.dlvy_id}, [&](const Row& row) { older = row.Int("dlvy_id"); });
        if (!older && orderId != -1) {
            AssignmentList set(cipher);
            set.Set("dlvy_status", "0");
            for (const DeliveryRequestField& field : kDeliveryRequestFields)
                if (field.member != &OrderDeliveryPart::dlvy_status) set.SetNull(field.column);
            if (address) AssignAddress(set, *address, true);
            set.Execute(db, "s_delivery", "dlvy_id=?", {d.dlvy_id});
            ForgetRequest(d);
            if (address) TakeWholeAddress(d, *address);
            return DaoOk;
        }
        // The earlier request's row (a cancelled delivery) is the order's again; it is read
        // first, so a failure leaves both rows and the delivery part as they were.
        OrderDeliveryPart earlier;
        if (older)
            if (int rc = COrderDao::SelectDeliveryPart(*older, earlier, err); rc != DaoOk)
                return rc;
        {
            // The address goes back with the request: both or neither.
            Database::Transaction unit(db);
            db.Execute("DELETE FROM s_delivery WHERE dlvy_id = ?", {d.dlvy_id});
            if (older && address) {
                AssignmentList set(cipher);
                AssignAddress(set, *address, true);
                set.Execute(db, "s_delivery", "dlvy_id=?", {*older});
            }
            unit.Commit();
        }
        if (older) {
            d = earlier;
        } else {
            ForgetRequest(d);
            d.dlvy_id = -1;
        }
        if (address) TakeWholeAddress(d, *address);
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}
