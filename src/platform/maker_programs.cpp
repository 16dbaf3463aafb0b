/*
 * Reads the two program folders from the [maker_programs] settings, splits an order's date-time
 * into date and time, builds the export memo and the tagged elements, and hands out one shared
 * OrderExport that passes each call on to the point-of-sale and delivery-program export functions.
 */
#include "platform/maker_programs.h"

#include "core/settings.h"
#include "platform/delivery_program_export.h"
#include "platform/order_export.h"
#include "platform/pos_export.h"

namespace {

// Holds no state: each override calls the free function of the same name, and the leading "::"
// keeps the call from resolving to the override itself.
class MakerExport final : public OrderExport {
  public:
    void ExportOrderToPos(const OrderRecord& order) override { ::ExportOrderToPos(order); }
    int IsDeliveryProgramConnected() override { return ::IsDeliveryProgramConnected(); }
    int InsertDeliveryProgramOrder(const OrderRecord& order) override {
        return ::InsertDeliveryProgramOrder(order);
    }
};

}  // namespace

std::string GetVorlanPosDir() {
    return GetSetting("maker_programs", "pos_dir");
}

std::string GetDeliveryProgramDir() {
    return GetSetting("maker_programs", "delivery_program_dir");
}

std::string OrderDatePart(const std::string& datetime) {
    return datetime.substr(0, 10);
}

std::string OrderTimePart(const std::string& datetime) {
    // A 19-character "YYYY-MM-DD hh:mm:ss" gives characters 11 to 18; a text of 8 characters or
    // fewer comes back whole.
    return datetime.size() > 8 ? datetime.substr(datetime.size() - 8) : datetime;
}

std::string ExportMemoWithCutlery(const OrderRecord& order) {
    return order.store_memo + (order.disposable_check ? " (수저포크 X)" : " (수저포크 O)");
}

void AppendPlainElement(std::string& text, const char* name, const std::string& value) {
    text += '<';
    text += name;
    text += '>';
    for (char c : value) {
        if (c == '<')
            text += "＜";
        else if (c == '>')
            text += "＞";
        else
            text += c;
    }
    text += "</";
    text += name;
    text += '>';
}

OrderExport& MakerProgramExport() {
    // A function-local static: built on the first call, and the same object is returned on every
    // call after.
    static MakerExport exporter;
    return exporter;
}
