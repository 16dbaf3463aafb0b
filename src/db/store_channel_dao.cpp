/*
 * Writes the Kakao channel's store code into s_status of the program folder's QVST.mdb, through a
 * Database opened for this call alone and under g_csConfigDb.
 */
#include "db/store_channel_dao.h"

#include <filesystem>

#include "db/dao.h"

int SaveKakaoStoreCode(std::string& errorText, const std::string& storeCode) {
    std::lock_guard lock(g_csConfigDb);
    const std::string path = ProgramDatabasePath("QVST.mdb");
    std::error_code ec;
    Database db;
    if (!std::filesystem::is_regular_file(path, ec) ||
        OpenProgramDatabase(db, "QVST.mdb", nullptr) != DaoOk) {
        errorText = path + " 파일을 찾을 수 없습니다.";
        return DaoNotOpened;
    }
    // An empty code only checks that the file opens, then writes nothing.
    if (storeCode.empty()) return DaoOk;
    try {
        // The select only counts rows; if several rows have oper_code 'kakao', the update changes
        // all of them.
        const size_t rows = db.Query("select store_code from s_status where oper_code = 'kakao'",
                                     {}, [](const Row&) {});
        if (rows > 0)
            db.Execute("update s_status set store_code = ? where oper_code = 'kakao'", {storeCode});
        else
            db.Execute("insert into s_status values ('kakao', ?, '0', '', '', '0')", {storeCode});
    } catch (const DbError& e) {
        errorText = e.Text();
        return DaoFailed;
    }
    return DaoOk;
}
