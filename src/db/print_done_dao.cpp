#include "db/print_done_dao.h"

#include <mutex>

#include "db/dao.h"
#include "db/order_db.h"

int ModifyOrderPrintDoneDao(CZentoba /*session*/, const OrderRecord& order, std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    try {
        OrderConnection().Execute(
            "UPDATE s_order SET print_done = 1 WHERE app_nm = ? AND app_order_id = ?",
            {order.app_nm, order.app_order_id});
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

int SelectUnprintedOrdersDao(CZentoba /*session*/, const std::string& since,
                             std::vector<int>& orderIds, std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    std::vector<int> found;
    try {
        OrderConnection().Query(
            "SELECT order_id FROM s_order WHERE order_status = 'M' AND print_done = 0 "
            "AND (print_state IS NULL OR print_state IN (0, 1)) AND order_datetime >= ? "
            "ORDER BY order_id",
            {since}, [&](const Row& row) { found.push_back(row.Int("order_id")); });
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    orderIds = std::move(found);
    return DaoOk;
}
