#pragma once
#include <string>

#include "core/order_record.h"

// What the main window's handlers of the delivery messages call. The messages are sent, so
// each runs on the window's thread and its result goes back to the sender. Null arguments
// give -1 and nothing else.

// WM_DELIVERY_SUBMIT, WM_DELIVERY_MODIFY, WM_DELIVERY_CANCEL, WM_DELIVERY_STATUS_SEARCH:
// wParam the order, lParam the text that carries the request in and the dispatcher's reply
// out (empty when the dispatcher wrote none). The dispatcher's result.
int HandleDeliverySubmit(OrderRecord* order, std::string* text);
int HandleDeliveryModify(OrderRecord* order, std::string* text);
int HandleDeliveryCancel(OrderRecord* order, std::string* text);
int HandleDeliveryStatusSearch(OrderRecord* order, std::string* text);

// WM_DELIVERY_FEE_CHECK: wParam the request, lParam the reply, written in place.
int HandleDeliveryFeeCheck(const std::string* request, std::string* reply);

// WM_DELIVERY_EXCANCEL: the order's delivery was cancelled outside the program; marks it
// cancelled and writes its row (MarkDeliveryExCancel) under g_csOrderMap.
int HandleDeliveryExCancel(OrderRecord* order);
