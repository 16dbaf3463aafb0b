#pragma once
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"

// The store's linked delivery agencies (QVST.mdb, comp_dlvy_view) and the delivery rows of
// orders (QV.mdb, s_delivery), in the data-access convention: DaoOk, or DaoFailed with
// "[%d] %s" in *err (when err is given). The session copy is carried, not consulted.
// Stored encrypted, as the order functions do: jibun_addr4, jibun_addr_num, road_addr,
// road_addr_num, addr_detail, gps_lat, gps_lan and cust_phone.

// Appends every linked agency (link state "L") to the map under its agency_code, newest
// link (highest dlvy_id) first among the entries of one code; the callers give a fresh map
// and swap it in (ReadSettingsList). DaoOk also when nothing is linked; DaoRowFailed when a row
// could not be read (the others are loaded); DaoFailed with the map as it was.
// Lock: g_csSettingsDb for the whole call.
[[nodiscard]] int SelectCompDlvyDao(CZentoba session, AgencyMap& map, std::string* err);

// Stores a new delivery row for the order's delivery part under order_id (a new request, or
// one after a cancelled request): agency, codes, status, address (the platform's two address
// texts too), phone, amounts, rider and submit time. Afterwards the delivery part's dlvy_id is the
// new row's and dlvy_resubmit 0. Lock: g_csOrderDb for the whole call.
int InsertDlvyDao(int order_id, OrderRecord& order, CZentoba session, std::string* err);

// Writes the order's delivery part (with the order's dlvy_memo as the rider's message) into
// its delivery row: by dlvy_id, or, when dlvy_id is -1, the row of its agc_link_code and
// dlvy_code. Only non-empty fields are written, except jibun_addr4, which goes with a
// non-empty jibun_addr3 whatever it holds. Nothing is sent when no field is set.
// Lock: g_csOrderDb for the whole call.
int ModifyDlvyDao(CZentoba session, const OrderRecord& order, std::string* err);

// The same for a delivery row edited on the delivery-call screen, from a DeliveryRecord; it
// also writes distance, reserve_time and prepare_time when set, and always addr_detail, the road
// name and building number and the two address texts (get_zentoba_addr, get_zentoba_road), so an
// emptied one is stored empty.
// Lock: g_csOrderDb for the whole call.
int ModifyDlvyAddrDao(CZentoba session, DeliveryRecord record, std::string* err);

// ---- A submit written down before it is sent ------------------------------------------------
// The delivery part's status "P" (kDlvyStatusPending) stands for a request that may have reached
// its agency: it is written before the exchange and replaced by the outcome once that is known.

// Writes the delivery part's request into its existing row (by dlvy_id): every field of
// kDeliveryRequestFields (core/order_record.h), an empty one too where the list says so (NULL for
// a request put back, status "0", as ClearPendingDlvyDao leaves it). Phone
// and memo stay as stored; so does the address, unless `address` is given: then the row takes
// that address whole in the same statement, as the call dialog's 저장 writes it (a request's
// address, noted with it before it goes out).
// Lock: g_csOrderDb for the whole call.
int ModifyDlvyPendingDao(CZentoba session, const OrderRecord& order, std::string* err,
                         const OrderDeliveryPart* address = nullptr);

// Staff found the pending delivery at its agency: its row and the delivery part become "1"
// (received). DaoEmpty with "KeepPendingDlvyDao Empty." when the row is no longer pending
// (answered meanwhile): nothing is written.
// Lock: g_csOrderDb for the whole call.
int KeepPendingDlvyDao(CZentoba session, OrderRecord& order, std::string* err);

// The pending request never reached its agency, or the agency does not know it: the row goes
// back to what it was before the request. A row written for the request beside an older one (a
// request after a cancelled delivery, or one of an order not yet stored) is deleted, and the
// delivery part becomes the newest row left (dlvy_id -1 when none); the order's only row goes
// back to status "0" with every other field of the request (kDeliveryRequestFields) empty, in the
// delivery part too. With `address` (the address the order had before the request carried
// another) the row that is the order's again takes it back whole, in the same statement (the
// deletion's unit), and so does the delivery part. DaoEmpty with "ClearPendingDlvyDao Empty."
// when the row is no longer pending: nothing is written.
// Lock: g_csOrderDb for the whole call.
int ClearPendingDlvyDao(CZentoba session, OrderRecord& order, std::string* err,
                        const OrderDeliveryPart* address = nullptr);
