#pragma once
#include <string>

#include "launcher/launcher_records.h"

// Zentoba Launcher's reads and writes of account.mdb (`account`) and config.mdb (`versions`,
// `update_check`), the files it shares with Zentoba Plus. Each call opens its own connection
// and closes it before returning; nothing is cached.
//
// Results: 0 done; -1 the file is missing (*err "%s 파일을 찾을 수 없습니다." with its path,
// nothing shown) or did not open (box "데이터베이스 접속실패!", with the file and what stands there
// when the look at the database or a side file of SQLite's refused it: DatabaseOpenFailedText;
// *err Database::Open's text); -2 a query failed (box "쿼리전송 실패!", followed by the cause,
// the file and what to do when another program held it past the wait: HeldFileText) or a
// write failed (box with the driver's message), *err "[%d] %s"; -3 as each function says. A
// failure leaves the record or list as it was.
namespace launcher {

// Fills the record from the account rows; the last row delivered wins. ID and PW stay in
// their stored form; login_datetime is not read. -3 when the table is empty (record
// untouched, no text).
[[nodiscard]] int LoadAccount(AccountRecord& account, std::string* err);

// Writes the record: the row of its ID is updated (login_datetime included), -3; otherwise
// every row is replaced by the record (login_datetime left to the table), 0. The replacement
// happens as a whole or not at all.
int SaveAccount(const AccountRecord& account, std::string* err);

// Appends one entry (file_nm, cur_ver) per `versions` row; what the list held stays, so a
// second call lists every file twice. -3 when the table is empty.
[[nodiscard]] int LoadVersionList(VersionList& list, std::string* err);

// Records the version a download of the file is fetching (down_ver): the file's row is
// updated, -3, or a row (file, cur_ver '', down_ver, runnable 0) inserted, 0.
int SaveDownVersion(const VersionEntry& entry, std::string* err);

// The down_ver of the file's row: the version a download of it was last fetching. 0 read;
// -3 the file has no row (*downVer untouched, no text).
[[nodiscard]] int LoadDownVersion(const std::string& fileName, std::string* downVer,
                                  std::string* err);

// Sets `state` of every update_check row to 0. 0, -1, -2 (nothing shown for a failed write).
int ResetUpdateCheckState();

// The stored `state` of the last update_check row as a number: 1 when Zentoba Plus asked for
// an update, 0 when it did not or the table is empty; -1 and -2 for the failures above.
[[nodiscard]] int GetUpdateCheckState();

}  // namespace launcher
