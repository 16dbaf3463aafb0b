/*
 * Hands a confirmed ("M") order to the POS program as a row of a_order in its QV.mdb.
 * ExportOrderToPos tests the status and the POS's link setting, opens the database, and
 * VorlanposSend, under one mutex, checks for the order id and inserts a row whose o_order is the
 * element text PosOrderText builds. Each failure is logged where it happens, and the caller gets
 * no result.
 */
#include "platform/pos_export.h"

#include <filesystem>
#include <mutex>

#include "core/cipher.h"
#include "core/log.h"
#include "os/profile.h"
#include "platform/maker_programs.h"
#include "platform/zentoba_reply.h"

namespace {

// Eight placeholders, bound in the order of the parameters VorlanposSend builds; o_orderstatus is
// always 'O'.
constexpr char kInsert[] =
    "insert into a_order(o_comp_code, o_gettime, o_date, o_time, o_store_code, o_order_id, "
    "o_code, o_order, o_orderstatus) values (?, ?, ?, ?, ?, ?, ?, ?, 'O')";

// The poller and the main window may hand over the same order at the same moment; the
// duplicate test and the insert stand together so that only one of them writes it.
std::mutex g_sendMutex;

// Types "1" and "4" count as delivery: they get kind "1" and the address elements.
bool IsDeliveryKind(const std::string& type) {
    return type == "1" || type == "4";
}

// "1"/"4" give "1", "3"/"5" give "2", "2" gives "3"; any other type gives an empty kind element.
std::string KindOf(const std::string& type) {
    if (IsDeliveryKind(type)) return "1";
    if (type == "3" || type == "5") return "2";
    if (type == "2") return "3";
    return "";
}

// Each single quote is doubled, so O'Neil becomes 'O''Neil'. Only the log line uses this; the
// insert itself binds its values.
std::string SqlText(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

// The insert as the log shows it: the values in place, the order text (phone, address, memo)
// only as ciphertext.
std::string LoggedInsert(const DbParams& params) {
    std::string line =
        "insert into a_order(o_comp_code, o_gettime, o_date, o_time, "
        "o_store_code, o_order_id, o_code, o_order, o_orderstatus) values (";
    // Index 7 is the o_order text, encrypted before quoting; this relies on params keeping
    // kInsert's order. Each value is followed by ", " so the literal 'O' closes the list.
    for (std::size_t i = 0; i < params.size(); ++i) {
        std::string value = params[i].Text();
        if (i == 7) EncryptText(value);
        line += SqlText(value);
        line += ", ";
    }
    return line + "'O')";
}

}  // namespace

std::string PosOrderText(const OrderRecord& order) {
    const OrderDeliveryPart& d = order.delivery;
    const bool delivery = IsDeliveryKind(order.order_delivery_type);
    std::string text;
    AppendPlainElement(text, "link", order.app_nm);
    AppendPlainElement(text, "storename", order.comp_nm);
    AppendPlainElement(text, "storecode", order.app_link_code);
    AppendPlainElement(text, "orderid", order.app_order_id);
    AppendPlainElement(text, "code", order.app_order_code);
    AppendPlainElement(text, "orderdate", order.order_datetime);
    AppendPlainElement(text, "price", order.order_price);
    AppendPlainElement(text, "tel", order.cust_phone);
    AppendPlainElement(text, "safetel", "");
    AppendPlainElement(text, "type", d.pay_class);
    AppendPlainElement(text, "kind", KindOf(order.order_delivery_type));
    AppendPlainElement(text, "device", order.app_nm);
    // newaddress needs a road address as well; oldaddress is written for every delivery, so an
    // empty lot address gives " " and the detail.
    AppendPlainElement(
        text, "newaddress",
        delivery && !d.get_zentoba_road.empty() ? d.get_zentoba_road + " " + d.addr_detail : "");
    AppendPlainElement(text, "oldaddress",
                       delivery ? d.get_zentoba_addr + " " + d.addr_detail : "");
    AppendPlainElement(text, "memo", ExportMemoWithCutlery(order));
    AppendPlainElement(
        text, "book",
        order.order_reservation_date == "0000-00-00 00:00:00" ? "" : order.order_reservation_date);
    // menu_detail is appended as it stands, between the book element and the coupon elements.
    text += order.menu_detail;
    AppendPlainElement(text, "couponname", order.coupon_nm);
    AppendPlainElement(text, "coupontype", order.coupon_type);
    AppendPlainElement(text, "couponprice", order.coupon_price);
    AppendPlainElement(text, "discountprice", order.dc_price);
    AppendPlainElement(text, "deliveryprice", order.dlvy_price);
    return text;
}

int IsPosLinkEnabled() {
    std::string dir = GetVorlanPosDir();
    if (dir.empty()) return 0;
    // Only "2" enables the link; an empty value is logged, while the default "-" and any other
    // value return 0 without a line.
    std::string value =
        GetPrivateProfileString("Setting", "UseVorlan020", "-", dir + "/VorlanHW.ini", 256);
    if (value.empty()) {
        LogPrint('e', "ZQP과 연동 실패!");
        return 0;
    }
    return value == "2" ? 1 : 0;
}

int OpenVorlanPosDb(Database& db) {
    std::string dir = GetVorlanPosDir();
    if (dir.empty()) return 0;
    const std::string path = dir + "/ZQP/QV.mdb";
    std::error_code ec;
    // A POS without the database returns 0 with no log; an error while testing also reads as
    // absent.
    if (!std::filesystem::exists(path, ec)) return 0;
    // One that is there and not opened (the driver's refusal, or anything but a regular file at
    // it or at a side file of SQLite's) is told with the open's own words.
    if (std::string err; db.Open(path, &err) != 0) {
        LogPrintW('e', "[OpenVorlanPosDb] the POS's database not opened: " + err);
        return 0;
    }
    return 1;
}

int VorlanposSend(Database& db, const OrderRecord& order) {
    // The lock covers both the duplicate query and the insert.
    std::lock_guard lock(g_sendMutex);
    try {
        // The callback ignores the rows; only their count matters, and a duplicate returns -1 with
        // no log.
        std::size_t rows = db.Query("SELECT o_order_id FROM a_order WHERE o_order_id = ?",
                                    {order.app_order_id}, [](const Row&) {});
        if (rows > 0) return -1;
    } catch (const DbError& e) {
        LogPrint('e', "[VorlanposSend] order %s: the POS's orders could not be read (%s)",
                 order.app_order_id.c_str(), e.Text().c_str());
        return -2;
    }

    // o_gettime is the time of writing; date and time are split from the order's own datetime.
    DbParams params = {order.app_nm,
                       OrderTimeNow(),
                       OrderDatePart(order.order_datetime),
                       OrderTimePart(order.order_datetime),
                       order.app_link_code,
                       order.app_order_id,
                       order.app_order_code,
                       PosOrderText(order)};
    try {
        db.Execute(kInsert, params);
    } catch (const DbError& e) {
        LogPrint('e', "[VorlanposSend] order %s: not written to the POS (%s)",
                 order.app_order_id.c_str(), e.Text().c_str());
        return -2;
    }
    // The insert is logged only after it has succeeded.
    LogPrintW('i', "[VorlanposSend]" + LoggedInsert(params));
    return 0;
}

void ExportOrderToPos(const OrderRecord& order) {
    if (order.order_status != "M") return;
    if (IsPosLinkEnabled() != 1) return;
    Database db;
    // A failure is logged where it happened, with the database's words; the order itself is
    // the program's either way.
    if (OpenVorlanPosDb(db) == 1 && VorlanposSend(db, order) == -2)
        LogPrint('w', "[ExportOrderToPos] order %s: not handed to the POS",
                 order.app_order_id.c_str());
    // Close is called even when the open failed.
    db.Close();
}
