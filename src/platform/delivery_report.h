#pragma once
#include <functional>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"

// Small services of the delivery side shared by the dispatchers and the main window: the
// linked-agency lookup, the canonical brand name of an agency, the known test stores and the
// report of a finished or cancelled delivery to the maker's report server.

// The first entry of the agency map under that agency code (exact comparison), or end().
AgencyMap::iterator FindAgency(AgencyMap& agencies, const std::string& agencyCode);
AgencyMap::const_iterator FindAgency(const AgencyMap& agencies, const std::string& agencyCode);

// The canonical brand name an agency name or code begins with ("바로고(강남)" -> "바로고",
// "행복콜…" -> "빠른배송"), the first of the known prefixes that matches; the name itself when
// none does.
std::string NormalizeAgencyName(const std::string& name);

// Whether the store's link code at that brand is one of the maker's test stores.
bool IsTestStore(const std::string& brandName, const std::string& linkCode);

// Marks the order's delivery as cancelled outside the program: dlvy_status "5" and the
// cancel time now, written to its delivery row with ModifyDlvyDao. The write's result, or -3
// when it failed (logged); the record keeps the new status either way. The record may be an
// open order's: it is marked under g_csOrderMap, which the row's write never holds.
int MarkDeliveryExCancel(OrderRecord& order, const CZentoba& session);

// Reports a completed (status 4) or cancelled (5) delivery of `charge` won to the report
// server and logs the outcome at INFO; the reply is not read and nothing is returned: the
// callers carry on whatever the server answers.
void ReportDeliveryInfo(int status, int charge, const std::string& brandName,
                        const std::string& linkCode);
// Tests: called by ReportDeliveryInfo with the report's status before it sends anything, holding
// no lock; a test ends the process there (a kill after the delivery's state was kept and before
// its report went). An empty function: none.
void SetDeliveryReportProbe(std::function<void(int status)> probe);
// The text ReportDeliveryInfo sends, with the given trace number.
std::string ComposeDeliveryReport(const std::string& traceNo, int status, int charge,
                                  const std::string& brandName, const std::string& linkCode);
