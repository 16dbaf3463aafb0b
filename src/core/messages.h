#pragma once
#include <cstdint>

// Window messages shared by the worker threads, the screens and the two programs' windows.
constexpr unsigned WM_APP = 0x8000;

constexpr unsigned WM_INIT_COMPLETE = WM_APP + 11;
constexpr unsigned WM_PRINT_ORDER = WM_APP + 39;
constexpr unsigned WM_TRAY_NOTIFY = WM_APP + 100;
constexpr unsigned WM_AUTO_LOGIN = WM_APP + 110;
constexpr unsigned WM_TAB_CHANGE = WM_APP + 111;
constexpr unsigned WM_SETTINGS_CHANGED = WM_APP + 112;
constexpr unsigned WM_DELIVERY_SUBMIT = WM_APP + 121;
constexpr unsigned WM_DELIVERY_MODIFY = WM_APP + 122;
constexpr unsigned WM_DELIVERY_CANCEL = WM_APP + 123;
constexpr unsigned WM_DELIVERY_FEE_CHECK = WM_APP + 124;
constexpr unsigned WM_DELIVERY_STATUS_SEARCH = WM_APP + 125;
constexpr unsigned WM_DELIVERY_EXCANCEL = WM_APP + 127;
constexpr unsigned WM_ORDER_REDRAW = WM_APP + 131;
constexpr unsigned WM_ORDER_ACCEPT = WM_APP + 132;
constexpr unsigned WM_ORDER_DELIVER = WM_APP + 133;
constexpr unsigned WM_ORDER_COMPLETE = WM_APP + 134;
constexpr unsigned WM_ORDER_CANCEL = WM_APP + 135;
// wParam: kAlarmStopRedrawFollows when the sender posts WM_ORDER_REDRAW right after it (the
// order thread's status pass), whose rebuild of the in-progress list serves both; 0 has the
// list refilled with the stop.
constexpr unsigned WM_ALARM_STOP = WM_APP + 136;
constexpr std::uintptr_t kAlarmStopRedrawFollows = 1;
constexpr unsigned WM_SETTLED_ORDER_SYNC = WM_APP + 137;
// wParam: 1 the stores sell, 0 they are paused, kShopStateUnknown the state could not be read.
constexpr unsigned WM_SHOP_STATUS = WM_APP + 140;
constexpr std::uintptr_t kShopStateUnknown = 2;
constexpr unsigned WM_CLOCK_TICK = WM_APP + 143;
// A print failed (device missing or busy, write failed, system printer unknown or refusing):
// the main window shows its box, the std::string payload, after the print handler returned.
constexpr unsigned WM_DEVICE_ERROR = WM_APP + 144;
// The report of completed orders, running on its worker, got a new CERT_KEY from the platform
// server: the main window's account takes the std::string payload (the account row holds it
// already).
constexpr unsigned WM_CERT_KEY_RENEWED = WM_APP + 145;
// The main window's start-up worker got an answer of the platform (wParam the step, the
// answer the payload): the window takes it in and goes on with the next step.
constexpr unsigned WM_STARTUP_EXCHANGE = WM_APP + 146;
constexpr unsigned WM_NEW_ORDER_ALERT = WM_APP + 150;
// The order thread's new-order polls failed twice in a row, or succeeded again after that: the
// window shows or takes away its line. Payload: OrderPollState (platform/order_thread.h).
constexpr unsigned WM_ORDER_POLL_STATE = WM_APP + 160;
// The order thread's writes of the open orders began to fail, or succeed again after that: the
// window tells staff once each way. Payload: OrderStoreState (platform/order_thread.h).
constexpr unsigned WM_ORDER_STORE_STATE = WM_APP + 161;
// The start found the order journal of the last run damaged: the window shows staff the
// std::string payload once, after its first paint.
constexpr unsigned WM_ORDER_JOURNAL_NOTICE = WM_APP + 162;
// The start found 생각대로 hand-offs not known to have gone: the window asks staff about them
// once, after its first paint.
constexpr unsigned WM_HANDOFF_NOTICE = WM_APP + 163;
constexpr unsigned WM_LAUNCHER_EXIT = WM_APP + 200;
constexpr unsigned WM_SUSPEND_STATE_THREAD = WM_APP + 201;
constexpr unsigned WM_UPDATE_CHECK = WM_APP + 202;
