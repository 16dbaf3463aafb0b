#include "platform/delivery_program_export.h"

#include <strings.h>

#include <filesystem>

#include "core/cipher.h"
#include "core/log.h"
#include "db/database.h"
#include "os/profile.h"
#include "platform/maker_programs.h"

namespace {

// The payment element by the order's payment class; none for a class the program lacks.
const char* PayTypeText(const std::string& payClass) {
    if (payClass == "0") return "바로결제";
    if (payClass == "1") return "만나서결제(현금)";
    if (payClass == "2") return "만나서결제(카드)";
    return nullptr;
}

}  // namespace

std::string DeliveryProgramOrderText(const OrderRecord& order) {
    const OrderDeliveryPart& d = order.delivery;
    const std::string& type = order.order_delivery_type;
    std::string text = "<link>zentoba</link>";
    if (type == "1" || type == "4") {
        AppendPlainElement(text, "deliverytype", "delivery");
    } else {
        AppendPlainElement(text, "deliverytype", type == "3" ? "reserved" : "takeout");
        AppendPlainElement(text, "reservedtime", order.order_book_datetime);
    }
    AppendPlainElement(text, "code", order.app_order_code);
    AppendPlainElement(text, "orderdate", order.order_datetime);
    AppendPlainElement(text, "price", order.order_price);
    AppendPlainElement(text, "tel", order.cust_phone);
    if (const char* pay = PayTypeText(d.pay_class)) AppendPlainElement(text, "type", pay);
    AppendPlainElement(text, "addmemoshop", ExportMemoWithCutlery(order));
    AppendPlainElement(text, "addmemoquick", order.dlvy_memo);
    text += order.menu_detail;
    AppendPlainElement(text, "cost", order.dlvy_price);
    AppendPlainElement(text, "discount", order.dc_price);
    AppendPlainElement(text, "jibunaddr", d.get_zentoba_addr);
    AppendPlainElement(text, "roadaddr", d.get_zentoba_road);
    AppendPlainElement(text, "addrdetail", d.addr_detail);
    AppendPlainElement(text, "storename", order.comp_nm);
    return text;
}

int IsDeliveryProgramConnected() {
    std::string dir = GetDeliveryProgramDir();
    if (dir.empty()) return 0;
    std::string value =
        GetPrivateProfileString("ConnectingPrograms", "Zentoba", "", dir + "/Setting.ini", 256);
    if (value.empty() || strcasecmp(value.c_str(), "no") == 0) return 0;
    return 1;
}

int InsertDeliveryProgramOrder(const OrderRecord& order) {
    std::string dir = GetDeliveryProgramDir();
    if (dir.empty()) return -1;
    const std::string path = dir + "/VDP.mdb";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return -1;
    // One that is there and not opened (the driver's refusal, or anything but a regular file at
    // it or at a side file of SQLite's) is told with the open's own words.
    Database db;
    if (std::string err; db.Open(path, &err) != 0) {
        LogPrintW('e', "[InsertDeliveryProgramOrder] order " + order.app_order_id +
                           ": the delivery program's database not opened: " + err);
        return -1;
    }

    std::string text = DeliveryProgramOrderText(order);
    EncryptText(text);
    // Without its key the cipher gives nothing: a row without its order would only puzzle
    // the delivery program.
    if (text.empty()) return -2;
    try {
        db.Execute(
            "insert into a_order(o_gettime, o_date, o_time, o_code, o_order) values (?, ?, ?, "
            "?, ?)",
            {order.order_datetime, OrderDatePart(order.order_datetime),
             OrderTimePart(order.order_datetime), order.app_order_code, text});
    } catch (const DbError&) {
        return -2;
    }
    return 0;
}

int ExportOrderToDeliveryProgram(const OrderRecord& order) {
    if (order.order_status != "M") return -1;
    return IsDeliveryProgramConnected() == 1 ? InsertDeliveryProgramOrder(order) : 0;
}
