#pragma once
#include "core/order_record.h"

// The hand-over of accepted orders to the maker's point-of-sale and delivery programs. The
// platform client calls it for every order that becomes accepted ("M"); it is fire-and-forget:
// no caller reads a result, and a failure never holds up the order itself.
//
// The default is the export to the maker's programs (platform/maker_programs.h), which does
// nothing where [maker_programs] of the settings names no program. Tests install their own
// with SetOrderExport.
class OrderExport {
  public:
    virtual ~OrderExport() = default;

    // Writes an order in status "M" into the point-of-sale program when its hand-over is on;
    // does nothing for any other status.
    virtual void ExportOrderToPos(const OrderRecord& order) = 0;
    // 1 when the delivery program has this program among its connected programs, else 0.
    virtual int IsDeliveryProgramConnected() = 0;
    // Writes the order into the delivery program: 0 written, -1 its database missing or not
    // opened, -2 the insert failed.
    virtual int InsertDeliveryProgramOrder(const OrderRecord& order) = 0;

    // Non-zero without doing anything unless the order is "M"; then the insert's result when
    // the delivery program is connected, else 0.
    virtual int ExportOrderToDeliveryProgram(const OrderRecord& order) {
        if (order.order_status != "M") return -1;
        return IsDeliveryProgramConnected() == 1 ? InsertDeliveryProgramOrder(order) : 0;
    }
};

OrderExport& GetOrderExport();
void SetOrderExport(OrderExport* exporter);  // nullptr restores the default
