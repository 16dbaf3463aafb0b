/*
 * Reads, writes and looks up the stores' printers in s_prt through one table of column names and
 * record-member pointers. That table drives the insert and update texts, the bound values and the
 * reading of prt_view rows, so all three keep one column order. ModifyPrintDao walks the map by
 * its flags and erases deleted records; SelectPrintComNoDao goes from a link code to a store and
 * then to its first printer.
 */
#include "db/print_dao.h"

#include <iterator>

#include "db/dao.h"
#include "db/order_db.h"

namespace {

// One column of s_prt and the record field it holds: a whole number or a text.
struct Column {
    // Exactly one of number and text is set; which one says how the column is bound and read.
    const char* name;
    int PrinterRecord::*number;
    std::string PrinterRecord::*text;
};

constexpr Column Number(const char* name, int PrinterRecord::*field) {
    return {name, field, nullptr};
}
constexpr Column Text(const char* name, std::string PrinterRecord::*field) {
    return {name, nullptr, field};
}

// FONT_PAIR(rc_head) yields two number columns, font_sz_rc_head and font_bd_rc_head.
#define FONT_PAIR(section)                                          \
    Number("font_sz_" #section, &PrinterRecord::font_sz_##section), \
        Number("font_bd_" #section, &PrinterRecord::font_bd_##section)

// The columns of s_prt besides prt_id, in table order.
constexpr Column kColumns[] = {
    Number("comp_id", &PrinterRecord::comp_id),
    Number("default_ch_cnt", &PrinterRecord::default_ch_cnt),
    Number("default_rc_cnt", &PrinterRecord::default_rc_cnt),
    Text("com_no", &PrinterRecord::com_no),
    Text("baudrate", &PrinterRecord::baudrate),
    FONT_PAIR(ch_title),
    FONT_PAIR(ch_order_no),
    FONT_PAIR(ch_dist_tb),
    FONT_PAIR(ch_date),
    FONT_PAIR(ch_main_menu),
    FONT_PAIR(ch_opt_menu),
    FONT_PAIR(rc_title),
    FONT_PAIR(rc_head),
    FONT_PAIR(rc_order_no),
    FONT_PAIR(rc_dist_tb),
    FONT_PAIR(rc_date),
    FONT_PAIR(rc_cust_tel),
    FONT_PAIR(rc_cust_old_addr),
    FONT_PAIR(rc_cust_new_addr),
    FONT_PAIR(rc_store_memo),
    FONT_PAIR(rc_dlvy_memo),
    FONT_PAIR(rc_main_menu),
    FONT_PAIR(rc_opt_menu),
    FONT_PAIR(rc_sum_price),
    FONT_PAIR(rc_tail),
    FONT_PAIR(rc_origin),
    FONT_PAIR(rc_app),
    Number("is_storeinfo_use", &PrinterRecord::is_storeinfo_use),
    Number("is_head_use", &PrinterRecord::is_head_use),
    Text("head_text", &PrinterRecord::head_text),
    Number("is_tail_use", &PrinterRecord::is_tail_use),
    Text("tail_text", &PrinterRecord::tail_text),
    Number("is_origin_use", &PrinterRecord::is_origin_use),
    Text("origin_text", &PrinterRecord::origin_text),
};
// 5 leading columns, 22 font pairs (44) and 7 trailing give 56; adding or dropping a column
// without updating this fails the build.
static_assert(std::size(kColumns) == 56);

#undef FONT_PAIR

// The statements are composed once from the column names above, never from data.
const std::string& InsertStatement() {
    // A function-local static is initialised once, even with concurrent first callers.
    static const std::string sql = [] {
        std::string names, marks;
        for (const Column& c : kColumns) {
            names += names.empty() ? "" : ",";
            names += c.name;
            // The first mark is "?" and each later one ", ?", so the marks match the 56 names one
            // for one.
            marks += marks.empty() ? "?" : ", ?";
        }
        return "insert into s_prt(" + names + ") values (" + marks + ")";
    }();
    return sql;
}

const std::string& UpdateStatement() {
    static const std::string sql = [] {
        std::string sets;
        for (const Column& c : kColumns) {
            sets += sets.empty() ? "" : ",";
            sets += c.name + std::string("=?");
        }
        // prt_id is the last mark, which is why ModifyPrintDao appends it after the column values.
        return "update s_prt set " + sets + " where prt_id=?";
    }();
    return sql;
}

DbParams ColumnValues(const PrinterRecord& r) {
    DbParams params;
    // The extra slot is for the prt_id the update appends.
    params.reserve(std::size(kColumns) + 1);
    for (const Column& c : kColumns) {
        if (c.number)
            params.emplace_back(r.*c.number);
        else
            params.emplace_back(r.*c.text);
    }
    return params;
}

}  // namespace

int SelectPrintInfoDao(CZentoba /*session*/, PrinterMap& map, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    int result = DaoOk;
    try {
        size_t rows = SettingsConnection().Query("SELECT * FROM prt_view ORDER BY prt_id", {},
                                                 [&](const Row& row) {
                                                     // A row that cannot be read is dropped alone; the
                                                     // query goes on with the next one and the outcome
                                                     // becomes DaoRowFailed.
                                                     try {
                                                         auto r = std::make_unique<PrinterRecord>();
                                                         r->prt_id = row.Int("prt_id");
                                                         r->list_index = -1;
                                                         r->comp_nm = row["comp_nm"];
                                                         for (const Column& c : kColumns) {
                                                             if (c.number)
                                                                 (*r).*c.number = row.Int(c.name);
                                                             else
                                                                 (*r).*c.text = row[c.name];
                                                         }
                                                         int compId = r->comp_id;
                                                         map.emplace(compId, std::move(r));
                                                     } catch (const DbError&) {
                                                         result = DaoRowFailed;
                                                     }
                                                 });
        // Rows counts those the query returned, read or not, so a table whose rows all failed
        // gives DaoRowFailed rather than DaoEmpty.
        if (rows == 0) {
            SetDaoError(err, kSelectPrintInfoDaoEmpty);
            return DaoEmpty;
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return result;
}

int ModifyPrintDao(CZentoba /*session*/, PrinterMap& map, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    Database& db = SettingsConnection();
    try {
        // The iterator advances by hand because erase hands back the next position.
        for (auto it = map.begin(); it != map.end();) {
            PrinterRecord& r = *it->second;
            if (!r.is_modified) {
                ++it;
                continue;
            }
            bool inserted = false;
            // This branch runs no statement; the record is still erased below.
            if (r.is_new && r.is_deleted) {
                // Made and dropped on the page before it was ever stored.
            } else if (r.is_new) {
                r.is_modified = 0;
                r.is_new = 0;
                db.Execute(InsertStatement(), ColumnValues(r));
                inserted = true;
            } else if (r.is_deleted) {
                r.is_modified = 0;
                db.Execute("delete from s_prt where prt_id = ?", {r.prt_id});
            } else {
                r.is_modified = 0;
                DbParams params = ColumnValues(r);
                params.emplace_back(r.prt_id);
                db.Execute(UpdateStatement(), params);
            }
            if (r.is_deleted) {
                // The erase destroys the record r refers to, so the continue must come before any
                // further use of r.
                it = map.erase(it);
                continue;
            }
            // The id is read straight after the insert, before any other statement on db could
            // change it.
            if (inserted) r.prt_id = LastInsertRowId(db);
            ++it;
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

int SelectPrintComNoDao(CZentoba /*session*/, std::string linkCode, std::string& comNo,
                        std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    Database& db = SettingsConnection();
    try {
        bool linked = false;
        int compId = 0;
        db.Query("SELECT comp_id FROM app_view where link_code = ? ORDER BY app_id", {linkCode},
                 [&](const Row& row) {
                     // Only the first link in app_id order counts; linked, not compId, tells "no
                     // link" from a store with comp_id 0.
                     if (!linked) compId = row.Int("comp_id");
                     linked = true;
                 });
        // Without a link there is no store: a printer that belongs to none must not be taken
        // for it.
        bool found = false;
        std::string port;
        if (linked) {
            db.Query("SELECT com_no FROM prt_view where comp_id = ? ORDER BY prt_id", {compId},
                     [&](const Row& row) {
                         // The first printer in prt_id order gives the port.
                         if (!found) port = row["com_no"];
                         found = true;
                     });
        }
        if (!found) {
            SetDaoError(err, kSelectPrintInfoDaoEmpty);
            return DaoEmpty;
        }
        // comNo is written only here, after a printer was found.
        comNo = port;
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}
