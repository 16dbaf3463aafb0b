#include "db/print_done_dao.h"

#include <mutex>

#include "db/dao.h"
#include "db/order_db.h"

// Sets print_done on the s_order row matching the record's app_nm and app_order_id; no matching
// row changes nothing and still gives DaoOk.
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
