#pragma once
#include <string>

#include "core/order_record.h"

// The request the main window hands the platform client when staff accept, dispatch,
// complete or cancel an order: seven tagged elements in this order, nothing around them,
//
//   <APP_NAME> <APP_COMP_NAME> <LINK_CODE> <ORDER_CODE> <STATUS_CODE> <WAIT_TIME> <CANCEL_CODE>
//
// from app_nm, app_comp_nm, app_link_code, app_order_id, the status letter of the change
// ("M", "D", "E" or "C"), wait_time and cancel_code; every element is written whatever the
// status. Values are escaped as every tagged text is (core/tagged_text.h) and the platform
// client unescapes them, so a name holding "<" or "&" reaches the platform as it stands.
std::string OrderChangeText(const OrderRecord& order, const std::string& statusCode);
