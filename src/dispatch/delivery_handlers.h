#pragma once
#include <string>

#include "core/order_record.h"

// What the main window's handlers of the two delivery messages that no screen sends call. The
// messages are sent, so each runs on the window's thread and its result goes back to the
// sender. Null arguments give -1 and nothing else. (The delivery call's four requests run
// beside the window: CTessaroDlg::OnDeliveryRequest.)

// WM_DELIVERY_STATUS_SEARCH: wParam the order, lParam the text that carries the request in and
// the dispatcher's reply out (empty when the dispatcher wrote none). The dispatcher's result.
int HandleDeliveryStatusSearch(OrderRecord* order, std::string* text);

// WM_DELIVERY_EXCANCEL: the order's delivery was cancelled outside the program; marks it
// cancelled and writes its row (MarkDeliveryExCancel), g_csOrderMap held only while the record
// is marked, never across the write.
int HandleDeliveryExCancel(OrderRecord* order);
