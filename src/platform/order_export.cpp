/*
 * Keeps the process-wide order export: the one SetOrderExport installed, else the maker-programs
 * export.
 */
#include "platform/order_export.h"

#include <atomic>

#include "platform/maker_programs.h"

namespace {

std::atomic<OrderExport*> g_export{nullptr};

}  // namespace

OrderExport& GetOrderExport() {
    OrderExport* exporter = g_export.load();
    // A null pointer falls back to the default at each call.
    return exporter ? *exporter : MakerProgramExport();
}

void SetOrderExport(OrderExport* exporter) {
    g_export.store(exporter);
}
