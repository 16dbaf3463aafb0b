/*
 * Reads and writes the delivery-agency links through the shared settings connection, each call
 * holding g_csSettingsDb until it returns. SelectDeliveryDao builds one heap record per row of the
 * view and appends it to the caller's list. ModifyDeliveryDao later walks that list and turns each
 * flagged record into one insert, delete or update on s_dlvy. Results come back as DaoOk,
 * DaoRowFailed or DaoFailed, with the database's text put in err for the last.
 */
#include "db/agency_link_dao.h"

#include "db/dao.h"
#include "db/order_db.h"

int SelectDeliveryDao(CZentoba /*session*/, DeliveryAgencyList& list, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    int result = DaoOk;
    try {
        SettingsConnection().Query(
            "SELECT dlvy_id, comp_id, comp_nm, agency_code, agency_name, agency_nick, link_code, "
            "deposit, deposit_use, net_auth_key, shop_id, shop_pw, link_state FROM dlvy_view "
            "ORDER BY dlvy_id",
            {}, [&](const Row& row) {
                // A DbError while reading one row is caught here, so the query goes on to the next
                // row and the call ends DaoRowFailed rather than DaoFailed.
                try {
                    auto r = std::make_unique<DeliveryAgencyRecord>();
                    r->dlvy_id = row.Int("dlvy_id");
                    r->comp_id = row.Int("comp_id");
                    r->list_index = -1;
                    r->comp_nm = row["comp_nm"];
                    r->agency_code = row["agency_code"];
                    r->agency_name = row["agency_name"];
                    r->agency_nick = row["agency_nick"];
                    r->link_code = row["link_code"];
                    r->deposit = row.Int("deposit");
                    r->deposit_use = row.Int("deposit_use");
                    r->net_auth_key = row["net_auth_key"];
                    r->shop_id = row["shop_id"];
                    r->shop_pw = row["shop_pw"];
                    r->link_state = row["link_state"];
                    // The record joins the list only once every field is read: a row that throws
                    // halfway leaves nothing behind, and its partly filled record is freed with
                    // the unique_ptr.
                    list.push_back(std::move(r));
                } catch (const DbError&) {
                    result = DaoRowFailed;
                }
            });
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return result;
}

int ModifyDeliveryDao(CZentoba /*session*/, DeliveryAgencyList& list, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    Database& db = SettingsConnection();
    try {
        for (auto& record : list) {
            DeliveryAgencyRecord& r = *record;
            if (!r.is_modified) continue;
            if (r.is_new && r.is_deleted) continue;  // never stored: nothing to write
            if (r.is_new) {
                // The flags are cleared before the insert runs, so if it throws, the record no
                // longer reads as new or modified and keeps its old dlvy_id.
                r.is_modified = 0;
                r.is_new = 0;
                db.Execute(
                    "insert into s_dlvy(comp_id, agency_code, agency_name, agency_nick, "
                    "link_code, deposit, deposit_use, net_auth_key, shop_id, shop_pw, "
                    "link_state) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {r.comp_id, r.agency_code, r.agency_name, r.agency_nick, r.link_code, r.deposit,
                     r.deposit_use, r.net_auth_key, r.shop_id, r.shop_pw, r.link_state});
                // Read straight after the insert and before the next record's statement, so the id
                // is this row's.
                r.dlvy_id = LastInsertRowId(db);
            } else if (r.is_deleted) {
                db.Execute("delete from s_dlvy where dlvy_id = ?", {r.dlvy_id});
            } else {
                r.is_modified = 0;
                db.Execute(
                    "update s_dlvy set comp_id=?, agency_code=?, agency_name=?, agency_nick=?, "
                    "link_code=?, deposit=?, deposit_use=?, net_auth_key=?, shop_id=?, "
                    "shop_pw=?,link_state=? where dlvy_id=?",
                    {r.comp_id, r.agency_code, r.agency_name, r.agency_nick, r.link_code, r.deposit,
                     r.deposit_use, r.net_auth_key, r.shop_id, r.shop_pw, r.link_state, r.dlvy_id});
            }
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}
