#pragma once
#include <string>

#include "core/session_records.h"
#include "core/settings_records.h"

// The stores of s_comp (QVST.mdb). Each function holds g_csSettingsDb for its whole call; the
// session is carried, not consulted.

// Appends the enabled stores in comp_id order (list_index -1, flags clear). DaoOk, also when
// no store is enabled; DaoFailed ("[%d] %s") with the list as it was.
[[nodiscard]] int SelectStoreCompDao(CZentoba session, CompanyList& list, std::string* err);

// The store page's writer, keyed by comp_id. Every record is written whatever its flags: one
// whose row exists is deleted (is_deleted) or updated with its name, business number, owner,
// phone, address and GPS (is_modified cleared); one without a row is inserted when is_new,
// with create_datetime and mb_link_code (is_modified and is_new cleared, comp_id the new
// row's), and skipped otherwise. Records flagged deleted leave the list, and one that was
// never stored is not inserted first. DaoOk, or DaoFailed at the first failing statement (the
// records before it keep what was written).
int ModifyStoreCompDaoById(CZentoba session, CompanyList& list, std::string* err);

// The store sync's writer, keyed by mb_link_code; it writes the same fields and also
// delivery_type, packing_discount, reservation_people_cnt and comp_enable. Deleted records
// stay in the list and are never inserted. Every other record ends with the id of its row: an
// inserted one the new row's, an existing one its own id when its code still names that row,
// else the first row of its code. A record with no row that is not new is not written:
// DaoEmpty with "ModifyStoreCompDaoByMBLinkCode Empty.", and the walk goes on. DaoFailed as
// above.
int ModifyStoreCompDaoByMBLinkCode(CZentoba session, CompanyList& list, std::string* err);
