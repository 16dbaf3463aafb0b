#include "db/qv_db_update.h"

#include <cstdio>
#include <filesystem>

#include "core/clock.h"
#include "core/log.h"
#include "db/database.h"
#include "db/user_folder.h"

namespace fs = std::filesystem;

namespace {

// The columns of the 1.55 tables; adm_coupon_amount2 came with 1.57 and stays empty.
constexpr const char* kOrderColumns =
    "order_id, app_nm, app_order_id, app_order_code, order_datetime, order_get_datetime, "
    "order_check_datetime, order_submit_datetime, order_dlvy_datetime, order_cplt_datetime, "
    "order_cancel_datetime, order_book_datetime, app_link_code, app_comp_nm, comp_nm, table_nm, "
    "order_kind, paytype, order_check, order_status, order_price, store_memo, dlvy_memo, "
    "cust_phone, menu_detail, coupon_nm, coupon_type, coupon_price, dlvy_price, dc_price, "
    "print_state, print_type, set_data, order_delivery_type, order_reservation_date, "
    "order_reservation_people, stemp_amount, point_amount, time_sale_amount, okcash_amount, "
    "pickup_sale_amount, zeropay_amount, adm_coupon_amount, packing_amount, disposable_check";
constexpr const char* kDeliveryColumns =
    "dlvy_id, order_id, agc_nm, agc_nick, agc_code, agc_link_code, dlvy_code, dlvy_req_msg, "
    "dlvy_status, get_zentoba_addr, get_zentoba_road, jibun_addr1, jibun_addr2, jibun_addr3, "
    "jibun_addr4, jibun_addr_num, road_addr, road_addr_num, addr_detail, gps_lat, gps_lan, "
    "distance, reserve_time, prepare_time, cust_phone, order_total_price, prepaid_total_price, "
    "cash_total_price, card_total_price, dlvy_base_charge, dlvy_surcharge, rider_nm, "
    "rider_phone, dlvy_submit_datetime, dlvy_dispatch_datetime, dlvy_pickup_datetime, "
    "dlvy_cplt_datetime, dlvy_cancel_datetime";

constexpr int kBackupNames = 100;

// Whether anything stands at the path: a link counts as itself, even one that leads nowhere.
bool Stands(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// A backup name is taken by what stands there and by what stands beside it where SQLite keeps
// its files: the ATTACH of the data copy would hand SQLite those too.
bool BackupNameTaken(const std::string& candidate) {
    if (Stands(candidate)) return true;
    for (const char* ending : kDatabaseSideFiles)
        if (Stands(candidate + ending)) return true;
    return false;
}

}  // namespace

int QvDbUpdate::QV_UpdateDB157() {
    LogPrint('i', "[DB_update] 1.57 version update start!");
    std::string backupPath;
    if (!QV_BackupDBFile(backupPath)) {
        LogPrint('e', "[DB_update][QV_BackupDBFile] Database version 1.57 update failed!");
        return 0;
    }
    // The version is written only after a whole migration: a start after a failed one migrates
    // again from QV.mdb, which must then hold the shop's orders, not the template.
    if (!QV_CopyDBFiles()) {
        LogPrint('e', "[DB_update][QV_CopyDBFiles] Database version 1.57 update failed!");
        PutBackupBack(backupPath);
        return 0;
    }
    if (!QV_DB_Data_copy(backupPath)) {
        LogPrint('e', "[DB_update][QV_DB_Data_copy] Database version 1.57 update failed!");
        PutBackupBack(backupPath);
        return 0;
    }
    LogPrint('i', "[DB_update] Database version 1.57 update was successful!");
    return 1;
}

int QvDbUpdate::QV_BackupDBFile(std::string& backupPath) {
    std::string folder = UserFolderPath(m_userKey);
    if (folder.empty()) return 0;
    std::string database = folder + "/QV.mdb";
    std::error_code ec;
    if (!fs::exists(database, ec)) return 0;
    LocalTime t = GetClock().Now();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    for (int n = 1; n <= kBackupNames; ++n) {
        std::string candidate = folder + "/QV_backup_" + date + "_" + std::to_string(n) + ".mdb";
        if (BackupNameTaken(candidate)) continue;
        fs::rename(database, candidate, ec);
        if (ec) {
            LogPrintW('e', "[DB_update][QV_BackupDBFile] " + database + " -> " + candidate + ": " +
                               ec.message());
            return 0;
        }
        backupPath = candidate;
        return 1;
    }
    return 0;
}

void QvDbUpdate::PutBackupBack(const std::string& backupPath) const {
    const std::string database = UserFolderPath(m_userKey) + "/QV.mdb";
    // Only the file the rename made: whatever stands there now is not the shop's file.
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(backupPath, ec))) {
        LogPrintW('e', "[DB_update] " + backupPath + " is no longer the backup: not put back");
        return;
    }
    fs::rename(backupPath, database, ec);
    if (ec) {
        LogPrintW('e', "[DB_update] " + backupPath + " not put back as " + database + ": " +
                           ec.message());
        return;
    }
    LogPrintW('i', "[DB_update] " + backupPath + " put back as " + database +
                       ": the next start migrates it again");
}

int QvDbUpdate::QV_CopyDBFiles() {
    return CopyTemplateDatabases(m_userKey, "qv", "");
}

int QvDbUpdate::QV_DB_Data_copy(const std::string& backupPath) {
    if (backupPath.empty()) {
        LogPrint('e', "DB File Name Empty!");
        return 0;
    }
    std::string folder = UserFolderPath(m_userKey);
    if (folder.empty()) return 0;
    // ATTACH would create a missing backup as an empty database.
    std::error_code ec;
    if (!fs::exists(backupPath, ec)) return 0;
    const std::string database = folder + "/QV.mdb";
    Database db;
    std::string err;
    if (db.Open(database, &err) != 0) {
        LogPrintW('e', "[DB_update][QV_DB_Data_copy] " + err);
        if (const DatabaseLook look = LookAtDatabaseFiles(database); look.Refused())
            m_refused = look;
        return 0;
    }
    // ATTACH hands SQLite the backup and whatever stands beside it, as a connect does: it is
    // looked at as a connect looks, as late as can be. Its name was free of side files when
    // it was taken, so one there now was put there since.
    if (const DatabaseLook look = LookAtDatabaseFiles(backupPath); look.Refused()) {
        m_refused = look;
        return 0;
    }
    try {
        db.Execute("ATTACH DATABASE ? AS qv_backup", {backupPath});
        // The orders of the old database were printed long ago: none may come out again.
        db.Execute(std::string("INSERT INTO s_order (") + kOrderColumns + ", print_done) SELECT " +
                   kOrderColumns + ", 1 from qv_backup.s_order");
        db.Execute(std::string("INSERT INTO s_delivery (") + kDeliveryColumns + ") SELECT " +
                   kDeliveryColumns + " from qv_backup.s_delivery");
        db.Execute("DETACH DATABASE qv_backup");
    } catch (const DbError& e) {
        LogPrintW('e', "[DB_update][QV_DB_Data_copy] " + e.Text());
        return 0;
    }
    return 1;
}

int QvDbUpdate::QV_AddPrintDone() {
    const std::string folder = UserFolderPath(m_userKey);
    if (folder.empty()) return 0;
    const std::string path = folder + "/QV.mdb";
    std::error_code ec;
    if (!fs::exists(path, ec)) return 1;
    Database db;
    std::string err;
    if (db.Open(path, &err) != 0) {
        LogPrintW('e', "[DB_update][QV_AddPrintDone] " + err);
        return 0;
    }
    try {
        bool present = false;
        db.Query("SELECT name FROM pragma_table_info('s_order')", {}, [&](const Row& row) {
            if (row["name"] == "print_done") present = true;
        });
        if (present) return 1;
        // Both or neither: a column without its marks would print every order again.
        Database::Transaction tx(db);
        db.Execute("ALTER TABLE s_order ADD COLUMN print_done INTEGER NOT NULL DEFAULT 0");
        db.Execute("UPDATE s_order SET print_done = 1");
        tx.Commit();
    } catch (const DbError& e) {
        LogPrintW('e', "[DB_update][QV_AddPrintDone] " + e.Text());
        if (IsFileHeld(e)) {
            m_heldFile = path;
            m_heldCause = e.Text();
        }
        return 0;
    }
    LogPrint('i', "[DB_update] print_done added, every order marked printed");
    return 1;
}
