#include "dispatch/pending_delivery.h"

#include <gtest/gtest.h>

namespace {

using dispatch::IsPolledDelivery;
using dispatch::PendingCheck;
using dispatch::PendingCheckOf;

// Which agencies are asked about a pending delivery: those that know it by the code the
// program sent, at the agency itself or at the maker's status store; not those that answer with
// codes of their own, which the program never learnt for a request whose answer never came.
TEST(PendingDelivery, WhoCanBeAskedAboutIt) {
    const struct {
        const char* agencyCode;
        PendingCheck check;
    } cases[] = {
        {"로드보이1", PendingCheck::StateOrRestore},
        {"생각대로역삼", PendingCheck::StateOrRestore},
        {"레몬콜역삼", PendingCheck::StateOrRestore},
        {"딜리온강남", PendingCheck::StateOrRestore},
        {"모아콜역삼", PendingCheck::StateOnly},
        {"스파이더강남", PendingCheck::StateOnly},
        {"바로고강남", PendingCheck::StateOnly},
        {"만나플래닛1", PendingCheck::StateOnly},
        {"부릉강남", PendingCheck::StaffOnly},
        {"달리고강남", PendingCheck::StaffOnly},
        {"해드림1", PendingCheck::StaffOnly},
        {"모두의콜1", PendingCheck::StaffOnly},
        {"배달요강남", PendingCheck::StaffOnly},
        {"ZCALL0001", PendingCheck::StaffOnly},
        {"없는대행", PendingCheck::StaffOnly},
    };
    for (const auto& c : cases) EXPECT_EQ(PendingCheckOf(c.agencyCode), c.check) << c.agencyCode;
}

TEST(PendingDelivery, TheStatusThreadPollsAPendingDeliveryWhereItsAgencyCanBeAsked) {
    const struct {
        const char *agencyCode, *dlvyCode, *status;
        bool polled;
    } cases[] = {
        {"레몬콜역삼", "D1", "P", true},  {"스파이더강남", "D1", "P", true},
        {"배달요강남", "D1", "P", false}, {"부릉강남", "D1", "P", false},
        {"레몬콜역삼", "", "P", false},   {"", "D1", "P", false},
        {"배달요강남", "D1", "1", true},  {"배달요강남", "D1", "", true},
        {"배달요강남", "D1", "9", true},  {"배달요강남", "D1", "0", false},
        {"배달요강남", "D1", "4", false}, {"배달요강남", "D1", "5", false},
    };
    for (const auto& c : cases) {
        OrderDeliveryPart d;
        d.agc_code = c.agencyCode;
        d.dlvy_code = c.dlvyCode;
        d.dlvy_status = c.status;
        EXPECT_EQ(IsPolledDelivery(d), c.polled)
            << c.agencyCode << "/" << c.dlvyCode << "/" << c.status;
    }
}

// A "9" is a hand-over to the agency's own program over the request the order held then, whose
// codes it keeps. Over a live request the agency still has that request, and its end is news;
// over a cancelled one (its cancel time stands, whoever cancelled it) the agency would answer
// only that cancel again.
TEST(PendingDelivery, AHandOverIsPolledOnlyOverARequestThatWasLive) {
    const struct {
        const char* name;
        const char *dlvyCode, *status, *cancelledAt;
        bool polled;
    } cases[] = {
        {"after the agency's cancel", "D1", "9", "2026-12-12 10:40:00", false},
        {"after staff's 배달취소", "D1", "9", "2026-12-12 10:41:07", false},
        {"over a received request", "D1", "9", "", true},
        {"with no request before", "", "9", "", false},
        {"cancelled, not handed over", "D1", "5", "2026-12-12 10:40:00", false},
        {"received", "D1", "1", "", true},
        {"rider assigned", "D1", "2", "", true},
        {"picked up", "D1", "3", "", true},
        {"over a pending request", "D1", "9", "", true},
        {"completed", "D1", "4", "", false},
        {"none", "D1", "0", "", false},
    };
    for (const auto& c : cases) {
        OrderDeliveryPart d;
        d.agc_code = "배달요강남";
        d.agc_link_code = "RLY-S1";
        d.dlvy_code = c.dlvyCode;
        d.dlvy_status = c.status;
        d.dlvy_submit_datetime = "2026-12-12 10:20:00";
        d.dlvy_cplt_datetime = c.status == std::string("9") ? "2026-12-12 10:45:00" : "";
        d.dlvy_cancel_datetime = c.cancelledAt;
        EXPECT_EQ(IsPolledDelivery(d), c.polled) << c.name;
    }
}

}  // namespace
