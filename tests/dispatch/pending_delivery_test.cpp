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

}  // namespace
