#pragma once

// Whether the main window's notice of the order journal (what the start found of it) is open
// just now: the new-order popup waits until staff answered it, so the two are never open at
// once (ui/tessaro_dlg_notices.cpp).
bool OrderJournalNoticeOpen();
