#pragma once
#include <string>

#include "core/session_records.h"

// The account row of account.mdb that Zentoba Launcher writes when the owner signs in and from
// which Zentoba Plus takes its session. Both functions take the session itself.

// Fills the session from the row with the newest login_datetime: user_key is the member id as
// stored (its hex), ID and PW are decrypted, the rest is taken as it stands. DaoOk;
// DaoNotOpened (account.mdb missing or not opened); DaoFailed ("[%d] %s"); DaoEmpty with
// "SelectAuthDao Empty." when there is no row (the session keeps its values); DaoRowFailed when
// the row could not be read whole.
[[nodiscard]] int SelectAuthDao(CZentoba& session, std::string* err);

// When the session is marked dirty (auth_dirty), writes its AccessID, AccessToken, mb_idx,
// auto_login and cert_key into every account row and clears the mark; ID, PW and
// login_datetime are never written. DaoOk (also when nothing was to be written),
// DaoNotOpened or DaoFailed.
int ModifyAuthDao(CZentoba& session, std::string* err);
