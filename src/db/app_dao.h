#pragma once
#include <string>

#include "core/session_records.h"
#include "core/settings_records.h"

// The stores' links to order apps: s_app, read through app_view (QVST.mdb). The readers and
// writers hold g_csSettingsDb for their whole call; the session is carried, not consulted. A
// caller that passes the main window's app list holds g_csAppList around the call.

// Appends the links in use (comp_enable not 0) in app_id order (list_index -1, flags clear).
// DaoOk, also for none; DaoFailed ("[%d] %s") with the rows read so far appended;
// DaoRowFailed when a row could not be read (the others are appended).
[[nodiscard]] int SelectAppDao(CZentoba session, AppList& list, std::string* err);

// The order-app page's writer, keyed by app_id. Every record is written whatever its flags: one
// whose row exists is deleted (is_deleted) or updated, comp_enable left alone (is_modified
// cleared); one without a row is inserted when is_new, taking the table's is_open 0 and
// comp_enable 1 (is_modified and is_new cleared, app_id the new row's), and skipped otherwise.
// Records flagged deleted leave the list, and one that was never stored is not inserted
// first. DaoOk, or DaoFailed at the first failing statement (the records before it keep what
// was written, the rest is untouched).
int ModifyAppDaoById(CZentoba session, AppList& list, std::string* err);

// The store sync's writer, keyed by link_code (an empty code names every row with an empty
// code): the update writes comp_enable too and leaves link_code alone; the insert writes
// comp_enable and takes is_open 0. Records flagged deleted leave the list, never inserted
// first. Every other record ends with the id of its row: an inserted one the new row's, an
// existing one its own id when its code still names that row, else the first row of its code.
// A record with no row that is not new is not written: DaoEmpty with
// "ModifyAppDaoByLinkCode Empty.", and the walk goes on. DaoFailed as above.
int ModifyAppDaoByLinkCode(CZentoba session, AppList& list, std::string* err);

// Copies every field of source into target.
void CopyAppRecord(const AppRecord& source, AppRecord& target);
