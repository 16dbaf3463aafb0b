#pragma once
#include <string>

#include "core/session_records.h"

// The platform's store calls that the main window makes at start-up and from the store-state
// button: the store sync, the store state read and the state change of every linked store.
// They go to the platform client (CZentoba); until it has them each logs that it is missing
// and fails (-1, the read 0 for "paused").
int RefreshZentobaStores(CZentoba& session);
int ReadZentobaStoreState(CZentoba& session);
int ChangeZentobaStoreState(CZentoba& session, int selling, std::string& reply);
