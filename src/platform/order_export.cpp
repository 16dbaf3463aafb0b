#include "platform/order_export.h"

#include <atomic>

namespace {

class NoOrderExport : public OrderExport {
  public:
    void ExportOrderToPos(const OrderRecord&) override {}
    int IsDeliveryProgramConnected() override { return 0; }
    int InsertDeliveryProgramOrder(const OrderRecord&) override { return -1; }
};

NoOrderExport g_noExport;
std::atomic<OrderExport*> g_export{&g_noExport};

}  // namespace

OrderExport& GetOrderExport() {
    return *g_export.load();
}

void SetOrderExport(OrderExport* exporter) {
    g_export.store(exporter ? exporter : &g_noExport);
}
