/*
 * Reads and writes the order-app links through the shared settings connection under
 * g_csSettingsDb. SelectAppDao fills an AppList and drops rows whose company is disabled. Each of
 * the two writers first asks the table whether a record's row exists, by app_id or by link_code.
 * It then chooses delete, update or insert from that answer and the record's flags, not from
 * is_modified alone. Both erase deleted records from the list as they go, so each pass advances
 * the iterator either by erase or by hand, never both.
 */
#include "db/app_dao.h"

#include <algorithm>
#include <vector>

#include "db/dao.h"
#include "db/order_db.h"

int SelectAppDao(CZentoba /*session*/, AppList& list, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    int result = DaoOk;
    try {
        SettingsConnection().Query(
            "SELECT app_id, comp_id, comp_nm, app_code, app_name, app_comp_nm, link_code, "
            "net_auth_key, shop_id, shop_pw, is_open,comp_enable FROM app_view ORDER BY app_id",
            {}, [&](const Row& row) {
                try {
                    // comp_enable is read first: a disabled row returns before any record is
                    // built, so it neither appears in the list nor counts as a failure.
                    int enable = row.Int("comp_enable");
                    if (enable == 0) return;
                    auto r = std::make_unique<AppRecord>();
                    r->app_id = row.Int("app_id");
                    r->list_index = -1;
                    r->comp_id = row.Int("comp_id");
                    r->comp_nm = row["comp_nm"];
                    r->app_code = row["app_code"];
                    r->app_name = row["app_name"];
                    r->app_comp_nm = row["app_comp_nm"];
                    r->link_code = row["link_code"];
                    r->net_auth_key = row["net_auth_key"];
                    r->shop_id = row["shop_id"];
                    r->shop_pw = row["shop_pw"];
                    r->is_open = row.Int("is_open");
                    r->comp_enable = enable;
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

int ModifyAppDaoById(CZentoba /*session*/, AppList& list, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    Database& db = SettingsConnection();
    try {
        for (auto it = list.begin(); it != list.end();) {
            AppRecord& r = **it;
            // The callback ignores the row and only the count Query returns is used: any number of
            // matching rows above zero means the row exists.
            bool exists = db.Query("SELECT app_id FROM s_app where app_id = ?", {r.app_id},
                                   [](const Row&) {}) > 0;
            bool inserted = false;
            if (exists && r.is_deleted) {
                db.Execute("delete from s_app where app_id = ?", {r.app_id});
            } else if (exists) {
                r.is_modified = 0;
                db.Execute(
                    "update s_app set comp_id=?, app_code=?, app_name=?, app_comp_nm=?, "
                    "link_code=?, net_auth_key=?, shop_id=?, shop_pw=?, is_open=? where app_id=?",
                    {r.comp_id, r.app_code, r.app_name, r.app_comp_nm, r.link_code, r.net_auth_key,
                     r.shop_id, r.shop_pw, r.is_open, r.app_id});
            } else if (r.is_new && !r.is_deleted) {
                r.is_modified = 0;
                r.is_new = 0;
                db.Execute(
                    "insert into s_app(comp_id, app_code, app_name, app_comp_nm, link_code, "
                    "net_auth_key, shop_id, shop_pw) values (?, ?, ?, ?, ?, ?, ?, ?)",
                    {r.comp_id, r.app_code, r.app_name, r.app_comp_nm, r.link_code, r.net_auth_key,
                     r.shop_id, r.shop_pw});
                inserted = true;
            }
            // Erasing frees the record that r refers to, so the loop continues at once without
            // touching r again.
            if (r.is_deleted) {
                it = list.erase(it);
                continue;
            }
            // inserted implies not deleted, so this runs only for a record still in the list, and
            // no statement has run since its insert.
            if (inserted) r.app_id = LastInsertRowId(db);
            ++it;
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

int ModifyAppDaoByLinkCode(CZentoba /*session*/, AppList& list, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    Database& db = SettingsConnection();
    int result = DaoOk;
    try {
        for (auto it = list.begin(); it != list.end();) {
            AppRecord& r = **it;
            // Every row sharing the code, lowest id first: the delete and update below hit all of
            // them, and ids.front() is the row the record is tied to when its own id is not among
            // them.
            std::vector<int> ids;
            db.Query("SELECT app_id FROM s_app where link_code = ? ORDER BY app_id", {r.link_code},
                     [&](const Row& row) { ids.push_back(row.Int("app_id")); });
            bool inserted = false;
            if (!ids.empty() && r.is_deleted) {
                db.Execute("delete from s_app where link_code = ?", {r.link_code});
            } else if (!ids.empty()) {
                r.is_modified = 0;
                db.Execute(
                    "update s_app set comp_id=?, app_code=?, app_name=?, app_comp_nm=?, "
                    "net_auth_key=?, shop_id=?, shop_pw=?, is_open=?, comp_enable=? "
                    "where link_code=?",
                    {r.comp_id, r.app_code, r.app_name, r.app_comp_nm, r.net_auth_key, r.shop_id,
                     r.shop_pw, r.is_open, r.comp_enable, r.link_code});
            } else if (r.is_new && !r.is_deleted) {
                r.is_modified = 0;
                r.is_new = 0;
                db.Execute(
                    "insert into s_app(comp_id, app_code, app_name, app_comp_nm, link_code, "
                    "net_auth_key, shop_id, shop_pw, comp_enable) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {r.comp_id, r.app_code, r.app_name, r.app_comp_nm, r.link_code, r.net_auth_key,
                     r.shop_id, r.shop_pw, r.comp_enable});
                inserted = true;
            }
            if (r.is_deleted) {
                it = list.erase(it);
                continue;
            }
            if (inserted) {
                r.app_id = LastInsertRowId(db);
            } else if (ids.empty()) {
                // The record stays in the list untouched and the walk goes on; result keeps
                // DaoEmpty even if later records are written.
                SetDaoError(err, kModifyAppDaoByLinkCodeEmpty);
                result = DaoEmpty;
            } else if (std::find(ids.begin(), ids.end(), r.app_id) == ids.end()) {
                // For ids {4, 9}: a record with app_id 9 keeps it, and one with app_id 7 takes 4.
                r.app_id = ids.front();
            }
            ++it;
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return result;
}

void CopyAppRecord(const AppRecord& source, AppRecord& target) {
    target = source;
}
