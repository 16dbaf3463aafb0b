/*
 * Reads the enabled stores of s_comp into a CompanyList and writes a list back, keyed either by
 * comp_id or by mb_link_code. Each function holds g_csSettingsDb on the settings connection for
 * its whole call and turns a DbError into DaoFailed with the error's text. Both writers walk the
 * list in order: they first look up the record's rows, then delete, update or insert according to
 * the record's flags, and finally give the record the comp_id of the row it ended up with.
 */
#include "db/store_dao.h"

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "db/dao.h"
#include "db/order_db.h"

namespace {

// The store's own texts, in the column order of both writers' statements.
DbParams StoreTexts(const CompanyRecord& r) {
    // Both writers' statements list these fourteen columns first and in this order, then bind what
    // they append after them.
    return {r.comp_nm,       r.biz_no,      r.owner_nm,    r.shop_phone,     r.jibun_addr1,
            r.jibun_addr2,   r.jibun_addr3, r.jibun_addr4, r.jibun_addr_num, r.road_addr,
            r.road_addr_num, r.addr_detail, r.gps_lat,     r.gps_lan};
}

// Appends the given values in order after what params already holds, which is how each statement's
// trailing placeholders get bound.
void Append(DbParams& params, std::initializer_list<DbValue> more) {
    params.insert(params.end(), more.begin(), more.end());
}

}  // namespace

int SelectStoreCompDao(CZentoba /*session*/, CompanyList& list, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    LogPrint('d', "SelectStoreCompDao start");
    // Rows go into a list of their own and reach the caller only after the whole query went
    // through, so a failure leaves list as it was.
    CompanyList loaded;
    try {
        SettingsConnection().Query(
            "SELECT comp_id, comp_nm, biz_no, owner_nm, shop_phone, jibun_addr1, jibun_addr2, "
            "jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, addr_detail, "
            "gps_lat, gps_lan, delivery_type, packing_discount, reservation_people_cnt,comp_enable "
            "FROM s_comp ORDER BY comp_id",
            {}, [&](const Row& row) {
                int enable = row.Int("comp_enable");
                // A disabled store is skipped, so comp_enable is nonzero on every record returned.
                if (enable == 0) return;
                auto r = std::make_unique<CompanyRecord>();
                r->comp_id = row.Int("comp_id");
                r->list_index = -1;
                r->comp_nm = row["comp_nm"];
                r->biz_no = row["biz_no"];
                r->owner_nm = row["owner_nm"];
                r->shop_phone = row["shop_phone"];
                r->jibun_addr1 = row["jibun_addr1"];
                r->jibun_addr2 = row["jibun_addr2"];
                r->jibun_addr3 = row["jibun_addr3"];
                r->jibun_addr4 = row["jibun_addr4"];
                r->jibun_addr_num = row["jibun_addr_num"];
                r->road_addr = row["road_addr"];
                r->road_addr_num = row["road_addr_num"];
                r->addr_detail = row["addr_detail"];
                r->gps_lat = row["gps_lat"];
                r->gps_lan = row["gps_lan"];
                r->delivery_type = row["delivery_type"];
                r->packing_discount = row["packing_discount"];
                r->reservation_people_cnt = row["reservation_people_cnt"];
                r->comp_enable = enable;
                loaded.push_back(std::move(r));
            });
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    // splice moves the nodes, so records already in list stay and the loaded ones follow them.
    list.splice(list.end(), loaded);
    LogPrint('d', "SelectStoreCompDao end");
    return DaoOk;
}

int ModifyStoreCompDaoById(CZentoba /*session*/, CompanyList& list, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    Database& db = SettingsConnection();
    try {
        for (auto it = list.begin(); it != list.end();) {
            CompanyRecord& r = **it;
            // Query returns the number of rows it visited; the empty callback only counts them.
            bool exists = db.Query("SELECT comp_id FROM s_comp where comp_id = ?", {r.comp_id},
                                   [](const Row&) {}) > 0;
            bool inserted = false;
            // A deleted record with no row runs no statement and only leaves the list below; one
            // with no row that is neither new nor deleted is left untouched.
            if (exists && r.is_deleted) {
                db.Execute("delete from s_comp where comp_id = ?", {r.comp_id});
            } else if (exists) {
                r.is_modified = 0;
                DbParams params = StoreTexts(r);
                params.emplace_back(r.comp_id);
                db.Execute(
                    "update s_comp set comp_nm=?, biz_no=?, owner_nm=?, shop_phone=?, "
                    "jibun_addr1=?, jibun_addr2=?, jibun_addr3=?, jibun_addr4=?, "
                    "jibun_addr_num=?, road_addr=?, road_addr_num=?, addr_detail=?, gps_lat=?, "
                    "gps_lan=? where comp_id = ?",
                    params);
            } else if (r.is_new && !r.is_deleted) {
                r.is_modified = 0;
                r.is_new = 0;
                DbParams params = StoreTexts(r);
                Append(params, {CreateDateTimeText(), r.mb_link_code});
                db.Execute(
                    "insert into s_comp(comp_nm, biz_no, owner_nm, shop_phone, jibun_addr1, "
                    "jibun_addr2, jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, "
                    "road_addr_num, addr_detail, gps_lat, gps_lan, create_datetime, "
                    "mb_link_code) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    params);
                inserted = true;
            }
            // Deleted records leave the list even when no row was removed; erase returns the next
            // element, so the walk skips the increment.
            if (r.is_deleted) {
                it = list.erase(it);
                continue;
            }
            // No statement runs between the insert and this read, so the rowid is the one the
            // insert just made.
            if (inserted) r.comp_id = LastInsertRowId(db);
            ++it;
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

int ModifyStoreCompDaoByMBLinkCode(CZentoba /*session*/, CompanyList& list, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    Database& db = SettingsConnection();
    int result = DaoOk;
    try {
        for (auto& record : list) {
            CompanyRecord& r = *record;
            std::vector<int> ids;
            // Every row carrying the record's code is collected in comp_id order; the delete and
            // the update below act on all of them at once.
            db.Query("SELECT comp_id FROM s_comp where mb_link_code = ? ORDER BY comp_id",
                     {r.mb_link_code}, [&](const Row& row) { ids.push_back(row.Int("comp_id")); });
            bool inserted = false;
            if (!ids.empty() && r.is_deleted) {
                db.Execute("delete from s_comp where mb_link_code = ?", {r.mb_link_code});
            } else if (!ids.empty()) {
                r.is_modified = 0;
                DbParams params = StoreTexts(r);
                Append(params, {r.delivery_type, r.packing_discount, r.reservation_people_cnt,
                                r.comp_enable, r.mb_link_code});
                db.Execute(
                    "update s_comp set comp_nm=?, biz_no=?, owner_nm=?, shop_phone=?, "
                    "jibun_addr1=?, jibun_addr2=?, jibun_addr3=?, jibun_addr4=?, "
                    "jibun_addr_num=?, road_addr=?, road_addr_num=?, addr_detail=?, gps_lat=?, "
                    "gps_lan=?, delivery_type=?, packing_discount=?, reservation_people_cnt=?, "
                    "comp_enable=? where mb_link_code=?",
                    params);
            } else if (r.is_new && !r.is_deleted) {
                r.is_modified = 0;
                r.is_new = 0;
                DbParams params = StoreTexts(r);
                Append(params, {CreateDateTimeText(), r.mb_link_code, r.delivery_type,
                                r.packing_discount, r.reservation_people_cnt, r.comp_enable});
                db.Execute(
                    "insert into s_comp(comp_nm, biz_no, owner_nm, shop_phone, jibun_addr1, "
                    "jibun_addr2, jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, "
                    "road_addr_num, addr_detail, gps_lat, gps_lan, create_datetime, "
                    "mb_link_code, delivery_type, packing_discount, reservation_people_cnt, "
                    "comp_enable) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?, ?)",
                    params);
                inserted = true;
            }
            // A deleted record keeps its comp_id and stays in the list, whether or not a row was
            // removed.
            if (r.is_deleted) continue;
            if (inserted) {
                r.comp_id = LastInsertRowId(db);
            } else if (ids.empty()) {
                SetDaoError(err, kModifyStoreCompDaoByMBLinkCodeEmpty);
                result = DaoEmpty;
            } else if (std::find(ids.begin(), ids.end(), r.comp_id) == ids.end()) {
                r.comp_id = ids.front();
            }
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return result;
}
