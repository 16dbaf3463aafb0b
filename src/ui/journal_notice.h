#pragma once

// Whether the main window's notice of the order journal (what the start found of it) is open
// just now (ui/tessaro_dlg_notices.cpp).
bool OrderJournalNoticeOpen();
// A new order's popup is to ring: the notice, when open, steps aside (its box closes unanswered)
// and is told again once the popup and what it opened are closed, so the two are never open at
// once and the popup never waits for a box staff may not be at.
void WithdrawOrderJournalNotice();
