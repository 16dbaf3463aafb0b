#pragma once

#include "core/agency_link_record.h"
#include "core/session_records.h"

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
// The caller holds g_csDeliveryList; the exchanges run under it.
int DlvyStoreMappingSearch(const CZentoba& session, DeliveryAgencyList& list);
