#pragma once
#include <string>

// The run's order journal as the order store keeps it (order_store.cpp), for the start's merge
// (journal_recovery.cpp) and no one else.

// Makes `path` the journal of the run and starts its worker: `text` is the file's text as read
// (empty: none); `mustWrite` says the file is not that text (it was read damaged), so the first
// pass writes the file whatever the open orders are. An empty path: no journal this run.
void BeginJournalRun(const std::string& path, const std::string& text, bool mustWrite);
