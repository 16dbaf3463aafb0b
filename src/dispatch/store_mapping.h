#pragma once

#include <string>

#include "core/agency_link_record.h"
#include "core/session_records.h"
#include "dispatch/delivery_records.h"

// The store mapping that the maker's platform server keeps between a store's account at a
// delivery agency and this program: agency links saved without a code issued by the agency
// wait in link state "R" until the platform confirms them ("L", with the store's code).

// The main window's agency-link list, which the delivery status thread's mapping poll walks
// and changes. Published by the main window before the thread starts, unpublished (null) once
// it has been stopped. Guarded by g_csDeliveryList.
extern DeliveryAgencyList* g_pDeliveryList;

// Asks the platform server (DLVY_STORE_MAPPING_SEARCH on its "/mapping" interface) about
// every link of the list in state "R", in list order, and takes over the POS_LINK_CODE and
// LINK_STATUS it answers; a link that became "L" is flagged modified. Then the flagged links
// are written with ModifyDeliveryDao (its outcome is not looked at) and the result is 0.
// A reply that fails the envelope's checks ends the poll at once with 4 (no header),
// 5 (another TRACE_NO) or 6 (no body): later links are not asked and nothing is written.
// It takes g_csDeliveryList around its reading of the list, around each answer it applies
// (to the link found again by its row, when it still waits with the code it was asked about)
// and around the write, never across an exchange.
int DlvyStoreMappingSearch(const CZentoba& session, DeliveryAgencyList& list);

// ---- The store linking's two calls -------------------------------------------------------------
//
// Both block for their exchange with the platform server: the delivery-agency page runs them
// off the window's thread.

// What DLVY_STORE_MAPPING_REQ tells the platform of a store whose agency has no store search:
// the body carries AGENCY_NAME, then STORE_ADDR, STORE_NAME, STORE_NUM, STORE_CODE, OWNER_NAME,
// LINK_CODE, BRANCH_NAME, STORE_PHONE, STORE_MOBILE each only when not empty, and STORE_BIZ_NO
// always and last.
struct StoreMappingRequest {
    std::string agency_name;
    std::string store_biz_no;
    std::string store_name;
    std::string store_num;
    std::string store_code;
    std::string owner_name;
    std::string link_code;
    std::string branch_name;
    std::string store_phone;
    std::string store_mobile;
    std::string store_addr;
};

// What DLVY_STORE_MAPPING_ADD records after a link at the agency: the same keys, STORE_ADDR
// after STORE_MOBILE.
struct StoreMappingAddRequest {
    std::string agency_name;
    std::string link_code;
    std::string branch_name;
    std::string store_biz_no;
    std::string owner_name;
    std::string store_name;
    std::string store_num;
    std::string store_code;
    std::string store_addr;
    std::string store_phone;
    std::string store_mobile;
};

// Asks the platform to arrange the mapping. 0 once the reply has a header with the TRACE_NO
// sent and a body; then the body's POS_LINK_CODE (the link code the page shows) and LINK_STATUS
// go to result.code and result.message, each when present (a member of another type is logged
// and what was read before it stays). 4 without header (also when nothing came back), 5 for
// another or no TRACE_NO, 6 without body; a header whose RES_CODE is a text with a leading
// number other than 0 is a refusal and returns that number (a RES_CODE that is missing or no
// text is none). Every failure is logged with its cause.
int DlvyStoreMappingReq(const StoreMappingRequest& request, AgencyResultText& result);

// Records the link on the platform, after the agency took it. 0 once the platform took the
// record: a reply whose header has the TRACE_NO sent and a RES_CODE that is no refusal, and a
// body. A refusal returns the RES_CODE's number as DlvyStoreMappingReq's does, with RES_CODE and
// RES_MSG in answer.code and answer.message; 4, 5, 6 as above. answer.exchangeCode says what the
// exchange brought when no reply decided (0 for one that did): for no reply or one other than
// HTTP 200 without the header, ExchangeCodeOf's code (the runner's network code, the status
// sent); for a reply with HTTP 200 that is no envelope, one with another or no TRACE_NO, and
// one without body, kUnreadableReply. Whether the platform may have the record is decided on it
// alone (LeavesOutcomeUnknown). Every failure is logged with its cause.
[[nodiscard]] int DlvyStoreMappingAdd(const StoreMappingAddRequest& request,
                                      AgencyResultText& answer);
