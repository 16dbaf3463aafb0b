#pragma once
#include <string>

#include "core/agency_link_record.h"
#include "core/session_records.h"

// The stores' links to delivery agencies: s_dlvy, read through dlvy_view (QVST.mdb). Each
// function holds g_csSettingsDb for its whole call; the session is carried, not consulted.

// Appends every link, whatever its state, in dlvy_id order (list_index -1, flags clear).
// DaoOk, also for no link; DaoFailed ("[%d] %s"); DaoRowFailed when a row could not be read
// (the others are appended).
[[nodiscard]] int SelectDeliveryDao(CZentoba session, DeliveryAgencyList& list, std::string* err);

// Writes the records flagged modified, in list order: a new one is inserted (is_modified and
// is_new cleared, dlvy_id the new row's) unless it is also flagged deleted, which writes
// nothing; else a deleted one's row is deleted (its flags stay, so a later call deletes the
// same id again, harmlessly); else the row is updated (is_modified cleared). Deleted records
// stay in the list until it is reloaded. DaoOk, or DaoFailed at the first failing statement.
int ModifyDeliveryDao(CZentoba session, DeliveryAgencyList& list, std::string* err);
