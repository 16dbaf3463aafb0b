// The order journal: the open orders QV.mdb does not hold yet, in a file of the user's folder,
// and the order store's passes that keep it.
#include "platform/order_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/cipher.h"
#include "core/file_digest.h"
#include "core/messages.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "platform/journal_notice_text.h"
#include "platform/journal_recovery.h"
#include "platform/order_change.h"
#include "platform/order_store.h"
#include "platform/order_thread.h"
#include "platform_fixture.h"
#include "support/journal_texts.h"
#include "support/whole_address.h"

namespace fs = std::filesystem;

namespace {

// An order with every field the journal keeps set, each to a value of its own; texts with the
// characters the file's lines escape.
OrderRecord EveryFieldSet() {
    OrderRecord o;
    OrderDeliveryPart& d = o.delivery;
    o.app_nm = "Zentoba";
    o.app_order_id = "7001";
    o.app_order_code = "B7001";
    o.order_datetime = "2026-12-12 10:29:00";
    o.order_get_datetime = "2026-12-12 10:30:00";
    o.order_check_datetime = "2026-12-12 10:30:05";
    o.order_submit_datetime = "2026-12-12 10:31:00";
    o.order_dlvy_datetime = "2026-12-12 10:50:00";
    o.order_cplt_datetime = "2026-12-12 11:10:00";
    o.order_cancel_datetime = "2026-12-12 11:11:00";
    o.order_book_datetime = "2026-12-12 12:00:00";
    o.app_link_code = "77";
    o.app_comp_nm = "분식나라 역삼점";
    o.comp_nm = "분식나라";
    o.table_nm = "T3";
    o.paytype = "3";
    o.order_check = 1;
    o.wait_time = "40";
    o.disposable_check = 1;
    o.order_delivery_type = "1";
    o.order_reservation_date = "2026-12-13";
    o.order_reservation_people = "4";
    o.order_status = "M";
    o.cancel_code = "2";
    o.order_price = "23000";
    o.store_memo = "맵게\\n아니고 \"보통\"\r\n= 끝";
    o.dlvy_memo = "문 앞에\n두고 벨";
    o.cust_phone = "010-2222-3333";
    o.menu_detail =
        "<orderlist><tr><menu>떡볶이</menu><menucount>2</menucount><menuprice>7000</menuprice>"
        "<option>기본</option><item>순한맛</item><itemamount>1</itemamount><itemprice>0"
        "</itemprice><package>N</package></tr></orderlist>";
    o.dlvy_price = "3000";
    o.stemp_amount = "100";
    o.point_amount = "200";
    o.time_sale_amount = "300";
    o.okcash_amount = "400";
    o.pickup_sale_amount = "500";
    o.zeropay_amount = "600";
    o.adm_coupon_amount = "700";
    o.adm_coupon_amount2 = "800";
    o.packing_amount = "900";
    o.coupon_nm = "첫 주문";
    o.coupon_type = "P";
    o.coupon_price = "1000";
    o.dc_price = "5500";
    o.print_state = 3;
    o.print_type = 2;
    o.print_done = 1;
    o.set_data = 1;
    d.agc_nm = "배달요";
    d.agc_nick = "강남";
    d.agc_code = "배달요강남";
    d.agc_link_code = "POS-77";
    d.dlvy_code = "D-88";
    d.dlvy_status = "P";
    d.get_zentoba_addr = "서울 강남구 역삼동 123-4";
    d.get_zentoba_road = "서울 강남구 테헤란로 152";
    d.jibun_addr1 = "서울";
    d.jibun_addr2 = "강남구";
    d.jibun_addr3 = "역삼동";
    d.jibun_addr4 = "123";
    d.jibun_addr_num = "4";
    d.road_addr = "테헤란로";
    d.road_addr_num = "152";
    d.addr_detail = "B동 1503호";
    d.gps_lat = "37.5006";
    d.gps_lan = "127.0364";
    d.distance = "850";
    d.reserve_time = "10";
    d.prepare_time = "20";
    d.cust_phone = "010-2222-3333";
    d.order_total_price = "26000";
    d.prepaid_total_price = "26000";
    d.cash_total_price = "1";
    d.card_total_price = "2";
    d.dlvy_base_charge = "3500";
    d.dlvy_surcharge = "500";
    d.rider_nm = "김배달";
    d.rider_phone = "010-5555-0101";
    d.dlvy_submit_datetime = "2026-12-12 10:32:00";
    d.dlvy_dispatch_datetime = "2026-12-12 10:35:00";
    d.dlvy_pickup_datetime = "2026-12-12 10:45:00";
    d.dlvy_cplt_datetime = "2026-12-12 11:05:00";
    d.dlvy_cancel_datetime = "2026-12-12 11:06:00";
    d.pay_class = "2";
    d.dlvy_resubmit = 1;
    // The journal's note of a delivery its row does not hold yet.
    o.delivery_pending = 1;
    // And of a 생각대로 hand-off not known to have gone.
    o.handoff_pending = kHandOffUnsure;
    return o;
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text's entries, each from its "order" line to its "end" line.
std::vector<std::string> EntriesOf(const std::string& text) {
    std::vector<std::string> entries;
    for (std::size_t at = text.find("\norder\n"); at != std::string::npos;
         at = text.find("\norder\n", at + 1)) {
        const std::size_t end = text.find("\nend ", at);
        entries.push_back(text.substr(at + 1, text.find('\n', end + 1) - at));
    }
    return entries;
}

// A version 3 journal of these entries, closed as the journal closes it.
std::string JournalOf(const std::vector<std::string>& entries) {
    std::string text(OrderJournalHeader());
    JournalClosing closing;
    for (const std::string& entry : entries) {
        closing.Add(entry);
        text += entry;
    }
    return text + closing.Line();
}

// A journal as the version before the closing line wrote it: "ZENTOBA ORDER JOURNAL 2", the
// entries with their checks, nothing after them.
std::string PreviousVersion(const std::string& text) {
    std::string previous = "ZENTOBA ORDER JOURNAL 2\n";
    for (const std::string& entry : EntriesOf(text)) previous += entry;
    return previous;
}

// How often `what` stands in `text`.
// A journal of accepted orders of these numbers ("B<number>" on their tickets), every entry's
// check failing. One order's entry is made and each number put in its place: encoding every
// entry took most of a Debug run of the test of 128,000 of them.
std::string DamagedJournal(const std::vector<int>& numbers) {
    const std::string number = "#NUMBER#";
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_id = number;
    order.app_order_code = 'B' + number;
    order.order_status = "M";
    const std::string entry = EntriesOf(OrderJournalText({&order})).at(0);
    std::string text(OrderJournalHeader());
    JournalClosing closing;
    for (const int n : numbers) {
        std::string one = entry;
        for (std::size_t at = one.find(number); at != std::string::npos; at = one.find(number, at))
            one.replace(at, number.size(), std::to_string(n));
        closing.Add(one);
        text += one;
    }
    text += closing.Line();
    for (std::size_t at = text.find("\nend "); at != std::string::npos;
         at = text.find("\nend ", at + 1))
        text[at + 5] = text[at + 5] == '0' ? '1' : '0';
    return text;
}

int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::vector<std::string> NamesOf(const std::vector<LeftOutEntry>& leftOut) {
    std::vector<std::string> names;
    for (const LeftOutEntry& entry : leftOut) names.push_back(entry.name);
    return names;
}

// The program folder holds the stored-text cipher's keys.
class OrderJournalTextTest : public ::testing::Test {
  protected:
    TempProgramFolder folder;
};

TEST_F(OrderJournalTextTest, EveryFieldComesBackAsItWasWrittenButTheIdsAndTheBookkeeping) {
    OrderRecord given = EveryFieldSet();
    OrderRecord second;
    second.app_nm = "Zentoba";
    second.app_order_id = "7002";
    // What the insert and the lists give is not kept: the next start gives it again.
    given.order_id = 41;
    given.delivery.dlvy_id = 12;
    given.list_index = 3;
    given.db_insert_pending = given.db_update_pending = 1;
    given.list_refresh_pending = given.list_row_pending = 1;
    const std::string text = OrderJournalText({&given, &second});

    int damaged = -1;
    const std::vector<OrderRecord> read = ReadOrderJournal(text, &damaged);
    EXPECT_EQ(damaged, 0) << text;
    ASSERT_EQ(read.size(), 2u);
    OrderRecord expected = EveryFieldSet();
    EXPECT_EQ(read[0], expected);
    EXPECT_EQ(read[1], second);
    // The customer's phone, address and menu as QV.mdb holds them, never in the clear.
    for (const char* clear : {"010-2222-3333", "B동 1503호", "37.5006", "떡볶이", "테헤란로\n"})
        EXPECT_EQ(text.find(clear), std::string::npos) << clear;
    EXPECT_EQ(text.rfind("ZENTOBA ORDER JOURNAL 3\norder\napp_nm=Zentoba\napp_order_id=7001\n", 0),
              0u)
        << text;
    // Where QV.mdb held it: beside the order, for the start to find its row by.
    const JournalReading reading = ReadOrderJournalText(text);
    ASSERT_EQ(reading.entries.size(), 2u);
    EXPECT_EQ(reading.entries[0].orderId, 41);
    EXPECT_EQ(reading.entries[0].dlvyId, 12);
    EXPECT_EQ(reading.entries[1].orderId, -1);
    EXPECT_TRUE(reading.Whole());
}

// A journal as versions before the entries' checks wrote it: "ZENTOBA ORDER JOURNAL 1", each
// entry ending "end", no ids.
std::string EarlierVersion(const std::string& text) {
    std::string earlier = "ZENTOBA ORDER JOURNAL 1\n";
    std::istringstream lines(text.substr(text.find('\n') + 1));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("end ")) line = "end";
        if (line.starts_with("order_id=") || line.starts_with("delivery.dlvy_id=") ||
            line.starts_with("entries "))
            continue;
        earlier += line + "\n";
    }
    return earlier;
}

// A journal of the earlier version is still read, entry by entry, as it always was.
TEST_F(OrderJournalTextTest, ACutOrDamagedJournalGivesWhatCanBeRead) {
    OrderRecord a, b, c;
    a.app_nm = b.app_nm = c.app_nm = "Zentoba";
    a.app_order_id = "1";
    b.app_order_id = "2";
    c.app_order_id = "3";
    const std::string whole = EarlierVersion(OrderJournalText({&a, &b, &c}));
    const std::size_t secondEnd = whole.find("end\n", whole.find("app_order_id=2"));
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> orders;
        int damaged;
    } cases[] = {
        {"whole", whole, {"1", "2", "3"}, 0},
        {"empty", "", {}, 0},
        {"cut in the last order", whole.substr(0, whole.size() - 4), {"1", "2"}, 1},
        {"cut in the second, the third whole",
         whole.substr(0, secondEnd) + whole.substr(secondEnd + 4),
         {"1", "3"},
         1},
        {"not a journal", "ZENTOBA ORDER JOURNAL 9\n" + whole.substr(whole.find('\n') + 1), {}, 1},
        {"a name of a later version",
         whole.substr(0, secondEnd) + "later_field=x\n" + whole.substr(secondEnd),
         {"1", "2", "3"},
         0},
        {"a number that is none",
         whole.substr(0, secondEnd) + "print_done=yes\n" + whole.substr(secondEnd),
         {"1", "3"},
         1},
        {"an escape that is none",
         whole.substr(0, secondEnd) + "store_memo=a\\x\n" + whole.substr(secondEnd),
         {"1", "3"},
         1},
        {"a phone that does not decrypt",
         whole.substr(0, secondEnd) + "cust_phone=zz\n" + whole.substr(secondEnd),
         {"1", "3"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int damaged = -1;
        std::vector<std::string> ids;
        for (const OrderRecord& order : ReadOrderJournal(c.text, &damaged))
            ids.push_back(order.app_order_id);
        EXPECT_EQ(ids, c.orders);
        EXPECT_EQ(damaged, c.damaged);
    }
}

// Each entry carries its check: a value changed, an entry cut, a line between entries are found,
// and the entry is left out whole (never a garbled value taken), named by the order number on
// its ticket where that can be read; the entries around it are read.
TEST_F(OrderJournalTextTest, AnEntryThatFailsItsCheckIsLeftOutAndNamed) {
    OrderRecord a = EveryFieldSet(), b = EveryFieldSet(), c = EveryFieldSet();
    a.app_order_id = "1";
    a.app_order_code = "B1";
    b.app_order_id = "2";
    b.app_order_code = "B2";
    c.app_order_id = "3";
    c.app_order_code = "B3";
    const std::string whole = OrderJournalText({&a, &b, &c});
    const std::size_t second = whole.find("app_order_id=2");
    const std::size_t menu = whole.find("menu_detail=", second) + 40;
    std::string garbled = whole;
    garbled[menu] = garbled[menu] == 'a' ? 'b' : 'a';
    garbled[menu + 7] = garbled[menu + 7] == '0' ? '1' : '0';
    const std::size_t thirdEnd = whole.rfind("end ");
    const std::size_t secondEnd = whole.find("end ", second);
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> orders;
        std::vector<std::string> leftOut;
        bool stray;
    } cases[] = {
        {"whole", whole, {"1", "2", "3"}, {}, false},
        {"two hex digits of a menu changed", garbled, {"1", "3"}, {"B2"}, false},
        {"cut in the last entry",
         whole.substr(0, whole.find("app_order_code=B3\n") + 28),
         {"1", "2"},
         {"B3"},
         false},
        {"cut before its order number",
         whole.substr(0, whole.find("app_order_id=3") + 20),
         {"1", "2"},
         {"3"},
         false},
        {"cut in the last entry's check", whole.substr(0, thirdEnd + 9), {"1", "2"}, {"B3"}, false},
        {"the second's end line gone",
         whole.substr(0, secondEnd) + whole.substr(whole.find('\n', secondEnd) + 1),
         {"1", "3"},
         {"B2"},
         false},
        {"a name of a later version under a good check",
         [&] {
             // Made as a later version would make it: its check covers the line.
             const std::size_t from = whole.rfind("order\n", secondEnd);
             std::string entry = whole.substr(from, secondEnd - from) + "later_field=x\n";
             std::string text = whole.substr(0, from) + entry + "end " +
                                TextSha256(entry).substr(0, 16) +
                                whole.substr(whole.find('\n', secondEnd));
             return JournalOf(EntriesOf(text));
         }(),
         {"1", "2", "3"},
         {},
         false},
        {"a line cut short between entries", whole + "ord", {"1", "2", "3"}, {}, true},
        // A closing line standing mid-file (a journal written on after another): the whole
        // entries after it are read all the same, and the journal is damaged.
        {"a closing line mid-file, one after the entries",
         [&] {
             const std::vector<std::string> e = EntriesOf(whole);
             return JournalOf({e[0]}) + e[1] + e[2] + whole.substr(whole.rfind("entries "));
         }(),
         {"1", "2", "3"},
         {},
         true},
        {"a closing line mid-file, none after the entries",
         [&] {
             const std::vector<std::string> e = EntriesOf(whole);
             return JournalOf({e[0], e[1]}) + e[2];
         }(),
         {"1", "2", "3"},
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalReading reading = ReadOrderJournalText(c.text);
        std::vector<std::string> ids;
        for (const JournalEntry& entry : reading.entries) ids.push_back(entry.order.app_order_id);
        EXPECT_EQ(ids, c.orders);
        EXPECT_EQ(NamesOf(reading.leftOut), c.leftOut);
        EXPECT_EQ(reading.damaged, static_cast<int>(c.leftOut.size()));
        EXPECT_EQ(reading.strayLines, c.stray);
        EXPECT_EQ(reading.Whole(), c.leftOut.empty() && !c.stray);
        // A number read from an entry whose bytes changed or that was cut short may be wrong.
        for (const LeftOutEntry& entry : reading.leftOut) EXPECT_FALSE(entry.checked);
        for (const JournalEntry& entry : reading.entries)
            EXPECT_EQ(entry.order.menu_detail, a.menu_detail);
    }
}

// Whole entries lost leave every entry's check good: the closing line finds them (an entry
// missing at the end or in the middle, one written twice, the text cut between two entries or
// before its closing line), and the journal reads as damaged with what it still holds, each
// order once. A journal of the version before the closing line is read whole, as it was.
TEST_F(OrderJournalTextTest, AJournalThatLostWholeEntriesIsFound) {
    OrderRecord a = EveryFieldSet(), b = EveryFieldSet(), c = EveryFieldSet();
    a.app_order_id = "1";
    b.app_order_id = "2";
    c.app_order_id = "3";
    const std::string whole = OrderJournalText({&a, &b, &c});
    const std::vector<std::string> entries = EntriesOf(whole);
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_EQ(JournalOf(entries), whole);
    const std::string header(OrderJournalHeader());
    const std::string closing = whole.substr(whole.rfind("entries "));
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> orders;
        bool whole;
    } cases[] = {
        {"whole", whole, {"1", "2", "3"}, true},
        {"the last entry removed", header + entries[0] + entries[1] + closing, {"1", "2"}, false},
        {"an entry from the middle removed",
         header + entries[0] + entries[2] + closing,
         {"1", "3"},
         false},
        {"an entry written twice",
         header + entries[0] + entries[1] + entries[1] + entries[2] + closing,
         {"1", "2", "3"},
         false},
        {"cut between two entries", header + entries[0] + entries[1], {"1", "2"}, false},
        {"cut before the closing line",
         header + entries[0] + entries[1] + entries[2],
         {"1", "2", "3"},
         false},
        {"the closing line of other entries",
         header + entries[0] + entries[1] +
             JournalOf({entries[0]}).substr(header.size() + entries[0].size()),
         {"1", "2"},
         false},
        {"the previous version", PreviousVersion(whole), {"1", "2", "3"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalReading reading = ReadOrderJournalText(c.text);
        std::vector<std::string> ids;
        for (const JournalEntry& entry : reading.entries) ids.push_back(entry.order.app_order_id);
        EXPECT_EQ(ids, c.orders);
        EXPECT_EQ(reading.Whole(), c.whole);
        EXPECT_EQ(reading.entriesLost, !c.whole);
        EXPECT_EQ(reading.damaged, 0) << "every entry that is there is whole";
        EXPECT_TRUE(reading.leftOut.empty());
        int damaged = -1;
        ReadOrderJournal(c.text, &damaged);
        EXPECT_EQ(damaged, c.whole ? 0 : 1);
    }
}

// Only the closing line after the last entry answers for the entries: one that stands mid-file
// (journals written one after another, a closing line after every entry) does not, whether it
// was right for the entries before it or not.
TEST_F(OrderJournalTextTest, OnlyTheLastClosingLineAnswersForTheEntries) {
    OrderRecord a = EveryFieldSet(), b = EveryFieldSet(), c = EveryFieldSet();
    a.app_order_id = "1";
    b.app_order_id = "2";
    c.app_order_id = "3";
    const std::vector<std::string> e = EntriesOf(OrderJournalText({&a, &b, &c}));
    ASSERT_EQ(e.size(), 3u);
    const std::string header(OrderJournalHeader());
    // The closing line of these entries.
    const auto closing = [](const std::vector<std::string>& entries) {
        const std::string text = JournalOf(entries);
        return text.substr(text.rfind("entries "));
    };
    const struct {
        const char* name;
        std::string text;
        bool lost;
    } cases[] = {
        {"each entry closed with those before it",
         header + e[0] + closing({e[0]}) + e[1] + closing({e[0], e[1]}) + e[2] + closing(e), false},
        {"each entry closed alone",
         header + e[0] + closing({e[0]}) + e[1] + closing({e[1]}) + e[2] + closing({e[2]}), true},
        {"the right closing line, then a wrong one",
         header + e[0] + e[1] + e[2] + closing(e) + closing({e[0]}), true},
        {"a wrong closing line, then the right one",
         header + e[0] + e[1] + e[2] + closing({e[0]}) + closing(e), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalReading reading = ReadOrderJournalText(c.text);
        std::vector<std::string> ids;
        for (const JournalEntry& entry : reading.entries) ids.push_back(entry.order.app_order_id);
        EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(reading.entriesLost, c.lost);
        EXPECT_TRUE(reading.strayLines) << "a closing line stands where it does not belong";
        EXPECT_EQ(reading.damaged, 0);
    }
}

// A notice an earlier version kept names every order with its doubt (a start that left out many
// orders wrote a line of tens of bytes for each), and may hold a number or a file twice: it is
// told as it was (ten named, the rest counted, each number and file once), and kept again with
// the doubts of the ten named alone, which tells the same. 128,000 orders in it (a notice file
// of 10 MB) read as 30 do, and are kept as the first kHeldOrders numbers and the count of the
// rest, within what the next start reads.
TEST(JournalNoticeTest, AnEarlierNoticeNamingEveryOrderIsToldAsBeforeAndKeptWithTenDoubts) {
    const std::string journal = "/home/u/user/{k}/unstored_orders.journal";
    const std::string doubt = "손상된 기록에서 읽은 번호라 정확하지 않을 수 있음";
    for (const int orders : {30, 128000}) {
        SCOPED_TRACE(orders);
        std::string file = "ZENTOBA JOURNAL NOTICE 1\ndamaged=\n";
        for (int n = 1; n <= orders; ++n)
            file += "order=B" + std::to_string(n) + "\t" + doubt + "\n";
        // A number and a file told twice.
        file += "order=B3\t저장 여부를 확인하지 못함\norder=B27\t\n";
        for (const char* copy : {"damaged-1", "damaged-2", "damaged-1"})
            file += "kept=" + journal + "." + copy + "\n";
        const JournalNotice notice = JournalNotice::FromFileText(file);
        const std::string text = notice.Text(journal);
        EXPECT_NE(text.find("되살리지 못한 주문: B1, B2, B3, B4, B5, B6, B7, B8, B9, B10 (" +
                            doubt + ") 외 " + std::to_string(orders - 10) + "건\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("/home/u/user/{k} 폴더의 unstored_orders.journal.damaged-1, "
                            "unstored_orders.journal.damaged-2에 보관했습니다.)"),
                  std::string::npos)
            << text;
        const std::string kept = notice.FileText();
        const int held = std::min(orders, static_cast<int>(JournalNotice::kHeldOrders));
        EXPECT_EQ(Occurrences(kept, "\norder="), held);
        EXPECT_EQ(Occurrences(kept, "\norders-more=" + std::to_string(orders - held) + "\n"),
                  orders > held ? 1 : 0);
        EXPECT_LE(kept.size(), kJournalNoticeFileBound);
        EXPECT_EQ(Occurrences(kept, doubt), static_cast<int>(JournalNotice::kNamedOrders));
        EXPECT_NE(kept.find("\norder=B11\t\n"), std::string::npos);
        EXPECT_EQ(JournalNotice::FromFileText(kept).Text(journal), text);
        EXPECT_EQ(JournalNotice::FromFileText(kept).FileText(), kept);
    }
}

// A notice whose every line is at its longest, past what it holds of each: the orders past
// kHeldOrders and the files of each kind past kHeldFiles counted, a doubt cut, a path no system
// has passed over. Its file is still one its reader takes, and tells what the notice told.
TEST(JournalNoticeTest, ANoticeAtItsLongestIsOneItsReaderTakes) {
    const std::string journal = "/j/unstored_orders.journal";
    // Backslashes, each escaped in the file: `n` of them as the file holds them.
    const auto backslashes = [](std::size_t n) { return std::string(2 * n, '\\'); };
    std::string earlier;
    for (std::size_t i = 0; i < JournalNotice::kEarlierTextBytes; ++i) earlier += "\\t";
    std::string file =
        "ZENTOBA JOURNAL NOTICE 1\ndamaged=unnamed\nnot-kept=\nearlier=" + earlier + "\n";
    for (int n = 0; n < 3 * static_cast<int>(JournalNotice::kHeldOrders); ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%06d", n);
        file += "order=" + backslashes(26) + number;
        if (n < 10) file += "\t" + backslashes(2 * JournalNotice::kDoubtBytes);
        file += "\n";
    }
    for (int n = 0; n < 3 * static_cast<int>(JournalNotice::kHeldFiles); ++n) {
        const std::string path =
            backslashes(JournalNotice::kPathBytes - 6) + std::to_string(100000 + n);
        file += "kept=" + path + "\n";
        for (const char* kind : {"unreadable", "not-a-file", "too-large", "notice"})
            file += "unread=" + std::string(kind) + "\t" + path + "\t9999999999999999999\n";
    }
    file += "kept=/" + std::string(JournalNotice::kPathBytes, 'x') + "\n";
    const JournalNotice notice = JournalNotice::FromFileText(file);
    const std::string kept = notice.FileText();
    EXPECT_LE(kept.size(), kJournalNoticeFileBound);
    EXPECT_GT(kept.size(), kJournalNoticeFileBound / 2) << "every line at its longest";
    const JournalNotice again = JournalNotice::FromFileText(kept);
    EXPECT_EQ(again.Text(journal), notice.Text(journal));
    EXPECT_EQ(again.FileText(), kept);
    const std::string text = notice.Text(journal);
    EXPECT_NE(text.find(" 외 " + std::to_string(3 * JournalNotice::kHeldOrders - 10) + "건\n"),
              std::string::npos);
    EXPECT_EQ(Occurrences(text, " 외 " + std::to_string(3 * JournalNotice::kHeldFiles - 3) + "개"),
              5)
        << "the kept copies and four kinds of files";
    EXPECT_EQ(text.find("xxxx"), std::string::npos);
}

// What the notice file holds comes back as it was: an earlier version's text with line feeds,
// tabs, carriage returns and backslashes (one at its very end), and a file's name with them.
TEST(JournalNoticeTest, TheNoticeFileKeepsEveryCharacterOfWhatItHolds) {
    const std::string earlier = "지난 알림\n두 번째 줄\t탭\r\\n 그대로\\";
    JournalNotice notice = JournalNotice::FromFileText(earlier);
    JournalNotice withFile =
        JournalNotice::FromFileText(notice.FileText() + "kept=/a/b\\\\c\\td.damaged-1\n");
    EXPECT_NE(withFile.Text("/a/j").find(earlier), std::string::npos);
    EXPECT_NE(withFile.Text("/a/j").find("/a/b\\c\td.damaged-1"), std::string::npos);
    EXPECT_EQ(JournalNotice::FromFileText(withFile.FileText()).FileText(), withFile.FileText());
    EXPECT_EQ(JournalNotice::FromFileText(withFile.FileText()).Text("/a/j"), withFile.Text("/a/j"));
}

// The store's passes against a real order database, the journal in a folder of the test's.
class OrderJournalTest : public PlatformFixture {
  protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        OpenOrderDatabase();
        ResetOrderStoreNotice();
        fs::create_directories(folder.File("user/{journal}"));
    }
    void TearDown() override {
        CloseOrderJournal();
        SetOrderPassProbe({});
        PlatformFixture::TearDown();
    }
    void ReadOnly(bool on) {
        std::lock_guard lock(g_csOrderDb);
        orderDb.Execute(on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0");
    }
    // An order as the fetch takes it in.
    OrderRecord& Fetched(const std::string& odIdx) {
        OrderRecord& order = AddOpenOrder(-1, odIdx, "O");
        order.db_insert_pending = 1;
        order.order_datetime = "2026-12-12 10:29:00";
        order.order_delivery_type = "1";
        return order;
    }
    std::vector<OrderRecord> Journaled() const { return ReadOrderJournal(FileText(path)); }
    // A column of the order's delivery row as QV.mdb holds it.
    std::string StoredDelivery(const std::string& odIdx, const std::string& column) {
        std::lock_guard lock(g_csOrderDb);
        std::string value = "<no row>";
        orderDb.Query(
            "SELECT d.* FROM s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id "
            "WHERE o.app_order_id = ?",
            {odIdx}, [&](const Row& row) { value = row[column]; });
        return value;
    }
    // A trigger that refuses every update of a delivery row, while `on`.
    void RefuseDeliveryRows(bool on) {
        std::lock_guard lock(g_csOrderDb);
        orderDb.Execute(on ? "CREATE TRIGGER refuse BEFORE UPDATE ON s_delivery BEGIN "
                             "SELECT RAISE(ABORT, 'refused by the test'); END"
                           : "DROP TRIGGER refuse");
    }
    // An order fetched, changed by `stored` and stored; then the run ends with a journal whose
    // entry of it is the stored order changed by `journal`.
    void StoredThenJournaled(const std::string& odIdx,
                             const std::function<void(OrderRecord&)>& stored,
                             const std::function<void(OrderRecord&)>& journal) {
        stored(Fetched(odIdx));
        ASSERT_EQ(InsertPendingOrders(account).result, DaoOk);
        ASSERT_EQ(UpdatePendingOrders(account).result, DaoOk);
        OrderRecord entry;
        {
            std::lock_guard lock(g_csOrderMap);
            entry = *Order(odIdx);
        }
        journal(entry);
        CloseOrderJournal();
        TempProgramFolder::WriteFile(path, OrderJournalText({&entry}));
    }

    // A start over the journal: what it tells staff. The run's last pass follows: nothing is
    // open, no journal is kept.
    std::string StartOverTheJournal() {
        {
            std::lock_guard lock(g_csOrderMap);
            map.clear();
        }
        std::string notice;
        TakeJournalOrders(path, map, &notice);
        CloseOrderJournal();
        return notice;
    }

    std::string path = folder.File("user/{journal}/unstored_orders.journal");
};

TEST_F(OrderJournalTest, AnOrderQvCannotTakeStaysInTheJournalWithItsChangesUntilItIsStored) {
    EXPECT_EQ(TakeJournalOrders(path, map), 0);
    ReadOnly(true);
    Fetched("7001");
    EXPECT_EQ(InsertPendingOrders(account).result, DaoFailed);
    ASSERT_EQ(Journaled().size(), 1u);
    EXPECT_EQ(Journaled()[0].order_status, "O");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Accepted and printed while it waits: the journal follows at the next pass.
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* order = Order("7001");
        ASSERT_NE(order, nullptr);
        ApplyOrderChange(*order, "M");
        order->order_check = 1;
        order->print_done = 1;
    }
    EXPECT_EQ(UpdatePendingOrders(account).result, DaoOk) << "nothing stored to update";
    ASSERT_EQ(Journaled().size(), 1u);
    EXPECT_EQ(Journaled()[0].order_status, "M");
    EXPECT_EQ(Journaled()[0].print_done, 1);

    // The next start: the order comes back as it was, waiting for its insert, and goes in.
    CloseOrderJournal();
    map.clear();
    ReadOnly(false);
    ASSERT_EQ(TakeJournalOrders(path, map), 1);
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* order = Order("7001");
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->db_insert_pending, 1);
        EXPECT_EQ(order->order_id, -1);
        EXPECT_EQ(order->order_status, "M");
        EXPECT_EQ(order->order_check, 1);
        EXPECT_EQ(order->cust_phone, "010-1111-2222");
    }
    EXPECT_EQ(InsertPendingOrders(account).result, DaoOk);
    EXPECT_EQ(Stored("7001", "order_status"), "M");
    EXPECT_EQ(Stored("7001", "print_done"), "1");
    EXPECT_NE(Stored("7001", "order_submit_datetime"), "");
    EXPECT_FALSE(fs::exists(path)) << "QV.mdb holds it: nothing left to keep";
    EXPECT_NE(Log().find("[OrderStore] order 7001 (M) taken from the order journal"),
              std::string::npos);
}

// The journal's order was stored after all (the process ended between the insert and the
// journal's rewrite): the start takes the stored one and leaves the journal's aside.
TEST_F(OrderJournalTest, AnOrderTheStartLoadedIsNotTakenAgain) {
    Fetched("7001");
    Fetched("7002");
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    ReadOnly(true);
    InsertPendingOrders(account);
    ASSERT_EQ(Journaled().size(), 2u);
    CloseOrderJournal();
    map.clear();
    AddOpenOrder(11, "7001", "M");  // as the start-up's read loads it
    EXPECT_EQ(TakeJournalOrders(path, map), 1);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.count(-1), 1u);
    EXPECT_EQ(map.find(-1)->second->app_order_id, "7002");
}

// A journal that cannot be written: logged and told as orders not stored; the notice goes once
// nothing waits any more and the journal is as it should be.
TEST_F(OrderJournalTest, AJournalThatCannotBeWrittenIsToldThroughTheOrderStoreNotice) {
    const std::string nowhere = folder.File("user/{gone}/unstored_orders.journal");
    ASSERT_EQ(TakeJournalOrders(nowhere, map), 0);
    ReadOnly(true);
    Fetched("7001");
    InsertPendingOrders(account);
    NoteOrderWrite("OrderThread", "InsertOrders", {DaoOk, 0, "", "-"});
    const auto states = window.Payloads<OrderStoreState>(WM_ORDER_STORE_STATE);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].failing);
    EXPECT_NE(states[0].cause.find(nowhere), std::string::npos) << states[0].cause;
    EXPECT_NE(Log().find("[OrderStore] the order journal was not written (1 order(s) not "
                         "stored): " +
                         nowhere),
              std::string::npos)
        << Log();

    ReadOnly(false);
    const OrderWriteOutcome stored = InsertPendingOrders(account);
    NoteOrderWrite("OrderThread", "InsertOrders", stored);
    EXPECT_EQ(Stored("7001", "order_status"), "O");
    const auto after = window.Payloads<OrderStoreState>(WM_ORDER_STORE_STATE);
    ASSERT_EQ(after.size(), 2u) << Log();
    EXPECT_FALSE(after[1].failing);
    EXPECT_NE(Log().find("[OrderStore] orders are stored again"), std::string::npos);
}

// Two writers of one order, the first paused between its copy and its write while the order
// changes: whichever change came first, QV.mdb ends with the newer state, and the order's
// pending flag stays set until it does.
TEST_F(OrderJournalTest, ANewerStateAndAnOlderCopyInEitherOrderLeaveTheNewerStateStored) {
    const struct {
        const char* name;
        const char* first;  // the state the paused pass copied
        std::function<void(OrderRecord&)> meanwhile;
    } cases[] = {
        {"the accept's copy first, the status pass's cancel meanwhile", "M",
         [](OrderRecord& order) {
             MaskFinishedOrder(order);
             order.order_status = "C";
             order.order_cancel_datetime = "2026-12-12 10:40:00";
             order.db_update_pending = 1;
         }},
        {"the status pass's cancel first, a detail's copy of the new order written back meanwhile",
         "C",
         [](OrderRecord& order) {
             OrderRecord copy = order;
             copy.order_status = "O";
             copy.store_memo = "문 앞에 두세요";
             OrderRecord reference = copy;
             reference.store_memo.clear();
             CopyWorkingCopy(order, copy, &reference);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string odIdx = std::to_string(9500 + ++n);
        Fetched(odIdx);
        ASSERT_EQ(InsertPendingOrders(account).result, DaoOk);
        {
            std::lock_guard lock(g_csOrderMap);
            OrderRecord& order = *Order(odIdx);
            if (std::string(c.first) == "M") {
                ApplyOrderChange(order, "M");
            } else {
                MaskFinishedOrder(order);
                order.order_status = "C";
                order.db_update_pending = 1;
            }
        }
        std::mutex mutex;
        std::condition_variable changed;
        int passes = 0;
        bool go = false;
        int flagWhenSecondCopied = -1;
        std::string storedWhenSecondCopied;
        SetOrderPassProbe([&](const char*) {
            std::unique_lock lock(mutex);
            if (++passes == 1) {
                changed.notify_all();
                changed.wait(lock, [&] { return go; });
                return;
            }
            std::lock_guard orders(g_csOrderMap);
            flagWhenSecondCopied = Order(odIdx)->db_update_pending;
            storedWhenSecondCopied = Stored(odIdx, "order_status");
        });
        std::thread writer([&] { UpdatePendingOrders(account); });
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return passes; }));
        }
        {
            std::lock_guard lock(g_csOrderMap);
            c.meanwhile(*Order(odIdx));
        }
        std::thread orderThread([&] { UpdatePendingOrders(account); });
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        changed.notify_all();
        writer.join();
        orderThread.join();
        SetOrderPassProbe({});

        EXPECT_EQ(Stored(odIdx, "order_status"), "C");
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(Order(odIdx)->db_update_pending, 0);
        // The second pass found the first one's write done and the flag still set.
        EXPECT_EQ(passes, 2);
        EXPECT_EQ(flagWhenSecondCopied, 1);
        EXPECT_EQ(storedWhenSecondCopied, c.first);
    }
}

// The journal found damaged at the start (a value changed, an entry cut, an empty file, whole
// entries lost): an ERROR naming the file and what was left out, staff told with the order
// numbers of their tickets where they can be read (a number read from a damaged entry said to be
// unsure), the file kept beside as it was, nothing garbled taken, and the good entries taken
// once and stored.
TEST_F(OrderJournalTest, ADamagedJournalIsKeptBesideToldAndWhatIsWholeIsTaken) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;
        std::vector<std::string> taken;  // of orders x1, x2, x3
        std::string leftOut;
    };
    const Case cases[] = {
        {"two hex digits of a menu changed",
         [](const std::string& whole) {
             std::string text = whole;
             const std::size_t at = text.find("menu_detail=", text.find("app_order_code=B",
                                                                        text.find("order\n", 30))) +
                                    33;
             text[at] = text[at] == 'f' ? '0' : 'f';
             text[at + 5] = text[at + 5] == 'e' ? '1' : 'e';
             return text;
         },
         {"1", "3"},
         "2"},
        {"cut in the last entry",
         [](const std::string& whole) { return whole.substr(0, whole.rfind("menu_detail=") + 20); },
         {"1", "2"},
         "3"},
        {"empty", [](const std::string&) { return std::string(); }, {}, ""},
        {"its last entry removed",
         [](const std::string& whole) {
             const std::vector<std::string> e = EntriesOf(whole);
             return std::string(OrderJournalHeader()) + e[0] + e[1] +
                    whole.substr(whole.rfind("entries "));
         },
         {"1", "2"},
         ""},
        {"an entry from the middle removed",
         [](const std::string& whole) {
             const std::vector<std::string> e = EntriesOf(whole);
             return std::string(OrderJournalHeader()) + e[0] + e[2] +
                    whole.substr(whole.rfind("entries "));
         },
         {"1", "3"},
         ""},
        {"an entry written twice",
         [](const std::string& whole) {
             const std::vector<std::string> e = EntriesOf(whole);
             return std::string(OrderJournalHeader()) + e[0] + e[1] + e[1] + e[2] +
                    whole.substr(whole.rfind("entries "));
         },
         {"1", "2", "3"},
         ""},
        {"cut between two entries",
         [](const std::string& whole) {
             const std::vector<std::string> e = EntriesOf(whole);
             return std::string(OrderJournalHeader()) + e[0] + e[1];
         },
         {"1", "2"},
         ""},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = std::to_string(71 + run++);
        std::vector<OrderRecord> orders;
        for (const char* n : {"1", "2", "3"}) {
            OrderRecord order;
            order.app_nm = "Zentoba";
            order.app_order_id = prefix + "0" + n;
            order.app_order_code = "B" + prefix + "0" + n;
            order.order_status = "M";
            order.order_check = 1;
            order.print_done = 1;
            order.order_datetime = "2026-12-12 10:29:00";
            order.order_delivery_type = "1";
            order.cust_phone = order.delivery.cust_phone = "010-1111-2222";
            order.menu_detail =
                "<orderlist><tr><menu>떡볶이</menu><menucount>2</menucount>"
                "<menuprice>7000</menuprice></tr></orderlist>";
            orders.push_back(order);
        }
        const std::string whole = OrderJournalText({&orders[0], &orders[1], &orders[2]});
        const std::string damaged = c.damage(whole);
        TempProgramFolder::WriteFile(path, damaged);
        map.clear();
        const std::size_t logged = Log().size();
        std::string notice;
        TakeJournalOrders(path, map, &notice);

        std::vector<std::string> taken;
        for (const OrderRecord* order : OrdersOldestFirst(map))
            taken.push_back(order->app_order_id.substr(prefix.size() + 1));
        EXPECT_EQ(taken, c.taken);
        const std::string log = Log().substr(logged);
        EXPECT_NE(log.find("[OrderStore] the order journal " + path + " cannot be read whole"),
                  std::string::npos)
            << log;
        const std::string code = c.leftOut.empty() ? "" : "B" + prefix + "0" + c.leftOut;
        if (!code.empty()) {
            EXPECT_NE(log.find("left out " + code), std::string::npos) << log;
            EXPECT_NE(notice.find("되살리지 못한 주문: " + code +
                                  " (손상된 기록에서 읽은 번호라 정확하지 않을 수 있음)\n"),
                      std::string::npos)
                << notice;
        } else {
            EXPECT_NE(notice.find("번호는 읽을 수 없었습니다"), std::string::npos) << notice;
        }
        EXPECT_NE(notice.find("확인해 주세요"), std::string::npos) << notice;
        // Kept beside as it was before anything is written over it.
        std::vector<std::string> kept;
        for (const auto& file : fs::directory_iterator(fs::path(path).parent_path()))
            if (file.path().filename().string().starts_with("unstored_orders.journal.damaged-")) {
                kept.push_back(file.path().string());
            }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(FileText(kept[0]), damaged);
        EXPECT_NE(notice.find(kept[0]), std::string::npos) << notice;
        fs::remove(kept[0]);
        // Staff answered it.
        OrderJournalNoticeAnswered();

        // What is whole is stored, nothing of the entry left out.
        EXPECT_EQ(InsertPendingOrders(account).result, DaoOk);
        for (const char* n : {"1", "2", "3"}) {
            const std::string id = prefix + "0" + n;
            const bool wanted = std::find(c.taken.begin(), c.taken.end(), n) != c.taken.end();
            EXPECT_EQ(Stored(id, "order_status"), wanted ? "M" : "") << id;
            if (wanted) {
                EXPECT_EQ(Stored(id, "print_done"), "1") << id;
            }
        }
        EXPECT_FALSE(fs::exists(path)) << "nothing left to keep: the damaged file is replaced";
        CloseOrderJournal();
    }
}

// At the start the journal's state goes into the order the start-up read loaded (or one QV.mdb
// holds that the read did not load) group by group, where it is further along, never back; the
// update stores it.
TEST_F(OrderJournalTest, TheJournalsStateIsTakenWhereItIsFurtherAlongAndNeverBack) {
    struct Case {
        const char* name;
        std::function<void(OrderRecord&)> stored;   // QV.mdb's row, from a fetched order
        std::function<void(OrderRecord&)> journal;  // the journal's entry, from the row
        std::map<std::string, std::string> after;   // columns of s_order once updated
        bool loaded;                                // the start-up's read loads it (O or M)
        bool waitsForUpdate;                        // the order took something QV.mdb is to store
        int acceptSent;                             // the order's accept_sent after the start
    };
    const auto accepted = [](OrderRecord& o) {
        o.order_status = "M";
        o.order_check = 1;
        o.order_check_datetime = "2026-12-12 10:30:05";
        o.order_submit_datetime = "2026-12-12 10:31:00";
        o.wait_time = "40";
        o.print_state = 1;
        o.print_done = 1;
    };
    const Case cases[] = {
        {"accepted and printed while QV.mdb held it new and unseen",
         [](OrderRecord&) {},
         accepted,
         {{"order_status", "M"},
          {"order_check", "1"},
          {"print_done", "1"},
          {"order_submit_datetime", "2026-12-12 10:31:00"}},
         true,
         true,
         0},
        {"QV.mdb further along than the journal",
         accepted,
         [](OrderRecord& o) {
             o.order_status = "O";
             o.order_check = 0;
             o.print_done = 0;
             o.order_submit_datetime = "2026-12-12 11:00:00";
         },
         {{"order_status", "M"},
          {"print_done", "1"},
          {"order_submit_datetime", "2026-12-12 10:31:00"}},
         true,
         false,
         0},
        {"cancelled in the journal",
         accepted,
         [](OrderRecord& o) {
             MaskFinishedOrder(o);
             o.order_status = "C";
             o.order_cancel_datetime = "2026-12-12 10:50:00";
         },
         {{"order_status", "C"}, {"order_cancel_datetime", "2026-12-12 10:50:00"}},
         true,
         true,
         0},
        {"out for delivery in QV.mdb, completed in the journal",
         [&](OrderRecord& o) {
             accepted(o);
             o.order_status = "D";
         },
         [](OrderRecord& o) {
             MaskFinishedOrder(o);
             o.order_status = "E";
             o.order_cplt_datetime = "2026-12-12 11:20:00";
         },
         {{"order_status", "E"}, {"order_cplt_datetime", "2026-12-12 11:20:00"}},
         false,
         true,
         0},
        {"an accept that went out without its answer",
         [](OrderRecord& o) { o.order_check = 1; },
         [](OrderRecord& o) { o.accept_sent = 1; },
         {{"order_status", "O"}},
         true,
         false,
         2},
    };
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string odIdx = std::to_string(9600 + ++n);
        ASSERT_NO_FATAL_FAILURE(StoredThenJournaled(odIdx, c.stored, c.journal));

        // The next start: the read of the open orders, then the journal.
        map.clear();
        std::string err;
        ASSERT_EQ(COrderDao::SelectOrders(account, 0, map, nullptr, &err), DaoOk) << err;
        EXPECT_EQ(map.FindOrder("Zentoba", odIdx) != nullptr, c.loaded);
        TakeJournalOrders(path, map);
        {
            std::lock_guard lock(g_csOrderMap);
            OrderRecord* order = Order(odIdx);
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(order->db_insert_pending, 0);
            EXPECT_EQ(order->db_update_pending != 0, c.waitsForUpdate);
            EXPECT_EQ(order->accept_sent, c.acceptSent);
        }
        EXPECT_EQ(UpdatePendingOrders(account).result, DaoOk);
        for (const auto& [column, value] : c.after)
            EXPECT_EQ(Stored(odIdx, column), value) << column;
        if (std::string(c.name).starts_with("cancelled") ||
            std::string(c.name).find("completed") != std::string::npos) {
            std::lock_guard lock(g_csOrderMap);
            EXPECT_EQ(Order(odIdx)->cust_phone, "***-****-****");
        }
    }
}

// A delivery its row does not hold (an agency's answer taken into the open order, whose own write
// of the row failed) is marked: it stays in the record and the journal, and every update pass
// writes it as the record holds it. Refused (a trigger on QV.mdb), it stays so; once QV.mdb takes
// it the row holds it, the mark is gone and the order leaves the journal.
TEST_F(OrderJournalTest, AMarkedDeliveryIsWrittenByTheUpdatePassOnceQvTakesIt) {
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    Fetched("7001");
    ASSERT_EQ(InsertPendingOrders(account).result, DaoOk);
    {
        std::lock_guard lock(g_csOrderMap);
        OrderDeliveryPart& d = Order("7001")->delivery;
        d.agc_nm = "배달요";
        d.agc_nick = "강남";
        d.agc_code = "배달요강남";
        d.agc_link_code = "POS-77";
        d.dlvy_code = "RLY-9";
        d.dlvy_status = "1";
        d.dlvy_submit_datetime = "2026-12-12 10:40:00";
        Order("7001")->delivery_pending = 1;
    }
    RefuseDeliveryRows(true);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const OrderWriteOutcome refused = UpdatePendingOrders(account);
        EXPECT_EQ(refused.result, DaoFailed);
        EXPECT_NE(refused.err.find("refused by the test"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.failedOrder, "7001");
        ASSERT_EQ(Journaled().size(), 1u);
        EXPECT_EQ(Journaled()[0].delivery_pending, 1);
        EXPECT_EQ(Journaled()[0].delivery.dlvy_code, "RLY-9");
        EXPECT_NE(StoredDelivery("7001", "dlvy_status"), "1");
    }
    RefuseDeliveryRows(false);
    EXPECT_EQ(UpdatePendingOrders(account).result, DaoOk);
    EXPECT_EQ(StoredDelivery("7001", "dlvy_status"), "1");
    EXPECT_EQ(StoredDelivery("7001", "dlvy_code"), "RLY-9");
    EXPECT_EQ(StoredDelivery("7001", "agc_code"), "배달요강남");
    EXPECT_EQ(StoredDelivery("7001", "dlvy_submit_datetime"), "2026-12-12 10:40:00");
    {
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(Order("7001")->delivery_pending, 0);
    }
    EXPECT_FALSE(fs::exists(path));
}

// At the start an entry whose delivery its row did not hold yet gives its delivery part whole,
// whatever the row says: a delivery state has no order to be further along in ("P" under the
// program's code becomes the agency's answer; "P" becomes "0", a request put back, its agency
// gone). An entry without the mark only fills what the row lacks (the row's "P" stays), and the
// row is given what was filled.
TEST_F(OrderJournalTest, AMarkedDeliveryIsTakenWholeAtTheStartAnUnmarkedOneOnlyFills) {
    const auto pending = [](OrderRecord& o) {
        OrderDeliveryPart& d = o.delivery;
        d.agc_nm = "배달요";
        d.agc_code = "배달요강남";
        d.agc_link_code = "POS-77";
        d.dlvy_code = "261212104000123";
        d.dlvy_status = "P";
        d.dlvy_submit_datetime = "2026-12-12 10:40:00";
        d.dlvy_base_charge = "3000";
    };
    const auto answered = [](OrderRecord& o) {
        o.delivery.dlvy_code = "RLY-9";
        o.delivery.dlvy_status = "1";
        o.delivery.rider_nm = "김배달";
    };
    const struct {
        const char* name;
        std::function<void(OrderRecord&)> journal;
        int marked;
        std::map<std::string, std::string> row;  // the delivery row's columns once updated
    } cases[] = {
        {"the agency's answer",
         answered,
         1,
         {{"dlvy_status", "1"}, {"dlvy_code", "RLY-9"}, {"rider_nm", "김배달"}}},
        {"a request put back",
         [](OrderRecord& o) { ForgetRequest(o.delivery); },
         1,
         {{"dlvy_status", "0"}, {"agc_code", ""}, {"dlvy_code", ""}, {"dlvy_base_charge", ""}}},
        {"the answer without the mark",
         answered,
         0,
         {{"dlvy_status", "P"}, {"dlvy_code", "261212104000123"}, {"rider_nm", "김배달"}}},
    };
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string odIdx = std::to_string(9700 + ++n);
        ASSERT_NO_FATAL_FAILURE(StoredThenJournaled(odIdx, pending, [&](OrderRecord& entry) {
            c.journal(entry);
            entry.delivery_pending = c.marked;
        }));
        ASSERT_EQ(StoredDelivery(odIdx, "dlvy_status"), "P");

        map.clear();
        std::string err;
        ASSERT_EQ(COrderDao::SelectOrders(account, 0, map, nullptr, &err), DaoOk) << err;
        TakeJournalOrders(path, map);
        EXPECT_EQ(UpdatePendingOrders(account).result, DaoOk);
        for (const auto& [column, value] : c.row)
            EXPECT_EQ(StoredDelivery(odIdx, column), value) << column;
        std::lock_guard lock(g_csOrderMap);
        ASSERT_NE(Order(odIdx), nullptr);
        EXPECT_EQ(Order(odIdx)->delivery.dlvy_status, c.row.at("dlvy_status"));
        EXPECT_EQ(Order(odIdx)->delivery_pending, 0);
    }
}

// A 생각대로 hand-off still to go keeps its order in the journal though QV.mdb holds all of it,
// and a start finds it not known to have gone: the order, loaded or waiting for its insert,
// carries kHandOffUnsure, writes nothing for it (QV.mdb has no such column), and the insert that
// stores it keeps the mark. Only the mark's own clearing lets the order leave the journal.
TEST_F(OrderJournalTest, AHandOffStillToGoStaysInTheJournalAndTheStartFindsItUnsure) {
    const auto handedOver = [](OrderRecord& o) {
        o.order_status = "M";
        o.order_check = 1;
        o.order_submit_datetime = "2026-12-12 10:31:00";
        o.delivery.dlvy_status = "9";
        o.delivery.dlvy_cplt_datetime = "2026-12-12 10:40:00";
    };
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    // Stored whole, the journal holding nothing but the mark.
    ASSERT_NO_FATAL_FAILURE(StoredThenJournaled(
        "9801", handedOver, [](OrderRecord& entry) { entry.handoff_pending = kHandOffToGo; }));
    {
        std::lock_guard lock(g_csOrderMap);
        map.clear();
    }
    std::string err;
    ASSERT_EQ(COrderDao::SelectOrders(account, 0, map, nullptr, &err), DaoOk) << err;
    // And one QV.mdb never stored, marked as well.
    OrderRecord unstored;
    unstored.app_nm = "Zentoba";
    unstored.app_order_id = "9802";
    unstored.order_datetime = "2026-12-12 10:29:00";
    unstored.order_delivery_type = "1";
    handedOver(unstored);
    unstored.handoff_pending = kHandOffToGo;
    OrderRecord stored;
    {
        std::lock_guard lock(g_csOrderMap);
        ASSERT_NE(Order("9801"), nullptr);
        stored = *Order("9801");
        stored.handoff_pending = kHandOffToGo;
    }
    TempProgramFolder::WriteFile(path, OrderJournalText({&stored, &unstored}));
    EXPECT_EQ(TakeJournalOrders(path, map), 2);
    {
        std::lock_guard lock(g_csOrderMap);
        ASSERT_NE(Order("9801"), nullptr);
        ASSERT_NE(Order("9802"), nullptr);
        EXPECT_EQ(Order("9801")->handoff_pending, kHandOffUnsure);
        EXPECT_EQ(Order("9801")->db_update_pending, 0);
        EXPECT_EQ(Order("9801")->delivery_pending, 0);
        EXPECT_EQ(Order("9802")->handoff_pending, kHandOffUnsure);
        EXPECT_EQ(Order("9802")->db_insert_pending, 1);
    }
    EXPECT_NE(folder.ReadLog().find(
                  "order 9801 (M) takes from the order journal: a hand-off not known to have gone"),
              std::string::npos)
        << folder.ReadLog();
    ASSERT_EQ(InsertPendingOrders(account).result, DaoOk);
    ASSERT_EQ(UpdatePendingOrders(account).result, DaoOk);
    ASSERT_TRUE(WriteOrderJournalNow("test"));
    const auto marks = [this] {
        std::map<std::string, int> held;
        for (const OrderRecord& o : Journaled()) held[o.app_order_id.str()] = o.handoff_pending;
        return held;
    };
    EXPECT_EQ(marks(),
              (std::map<std::string, int>{{"9801", kHandOffUnsure}, {"9802", kHandOffUnsure}}));
    EXPECT_EQ(StoredDelivery("9802", "dlvy_status"), "9");

    // A mark of another value is not this one's to clear; the answer's clearing is.
    ClearHandOffMark(&map, "Zentoba", "9801", kHandOffToGo);
    ASSERT_TRUE(WriteOrderJournalNow("test"));
    EXPECT_EQ(marks().size(), 2u);
    ClearHandOffMark(&map, "Zentoba", "9801", kHandOffUnsure);
    ClearHandOffMark(&map, "Zentoba", "9802");
    ASSERT_TRUE(WriteOrderJournalNow("test"));
    EXPECT_TRUE(marks().empty());
    std::lock_guard lock(g_csOrderMap);
    EXPECT_EQ(Order("9801")->delivery.dlvy_status, "9");
    EXPECT_EQ(Order("9802")->handoff_pending, 0);
}

// An entry the start's merge could not look up (another program holds QV.mdb at the look-up,
// past the connection's wait) is never taken as not stored: it waits for its insert, whose
// check finds the order stored and takes the entry's further state into the stored row; the
// update writes it, and the journal keeps the entry until then.
TEST_F(OrderJournalTest, AnEntryNotLookedUpIsTakenIntoTheRowItsInsertFinds) {
    // A held file fails a statement after 200 ms here.
    orderDb.Close();
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    OpenOrderDatabase();
    struct Case {
        const char* name;
        std::function<void(OrderRecord&)> stored;   // QV.mdb's row, from a fetched order
        std::function<void(OrderRecord&)> journal;  // the journal's entry, from the row
        std::map<std::string, std::string> after;   // columns of s_order once updated
        const char* status;                         // the open order after the insert
    };
    const Case cases[] = {
        {"completed in the journal, out for delivery in QV.mdb",
         [](OrderRecord& o) {
             ApplyOrderChange(o, "M");
             o.print_done = 1;
             o.order_status = "D";
             o.order_dlvy_datetime = "2026-12-12 10:50:00";
         },
         [](OrderRecord& o) {
             MaskFinishedOrder(o);
             o.order_status = "E";
             o.order_cplt_datetime = "2026-12-12 11:20:00";
         },
         {{"order_status", "E"},
          {"order_cplt_datetime", "2026-12-12 11:20:00"},
          {"order_dlvy_datetime", "2026-12-12 10:50:00"}},
         "E"},
        {"accepted and printed in the journal, new in QV.mdb",
         [](OrderRecord&) {},
         [](OrderRecord& o) {
             ApplyOrderChange(o, "M");
             o.order_check = 1;
             o.print_state = 1;
             o.print_done = 1;
             // Written while QV.mdb held nothing of it.
             o.order_id = -1;
             o.delivery.dlvy_id = -1;
         },
         {{"order_status", "M"}, {"print_done", "1"}, {"order_check", "1"}},
         "M"},
    };
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string odIdx = std::to_string(9700 + ++n);
        ASSERT_NO_FATAL_FAILURE(StoredThenJournaled(odIdx, c.stored, c.journal));

        // The next start, whose read did not load the order; another program takes QV.mdb at
        // the merge's look-up and holds it past the wait.
        map.clear();
        Database holder;
        ASSERT_EQ(holder.Open(folder.File("data/QV.mdb")), 0);
        bool held = false;
        SetJournalLookUpProbe([&] {
            holder.Execute("BEGIN EXCLUSIVE");
            held = true;
        });
        const std::size_t logged = Log().size();
        EXPECT_EQ(TakeJournalOrders(path, map), 1);
        SetJournalLookUpProbe({});
        ASSERT_TRUE(held);
        holder.Execute("COMMIT");
        holder.Close();
        EXPECT_NE(Log().find("[OrderStore] order " + odIdx +
                                 " of the order journal not looked up in QV.mdb",
                             logged),
                  std::string::npos)
            << Log().substr(logged);
        {
            std::lock_guard lock(g_csOrderMap);
            ASSERT_NE(Order(odIdx), nullptr);
            EXPECT_EQ(Order(odIdx)->db_insert_pending, 1);
        }

        // The insert finds it stored: nothing inserted again, the record is the stored row with
        // the entry's further state, and waits for its update; the journal still holds it.
        EXPECT_EQ(InsertPendingOrders(account).result, DaoOk);
        {
            std::lock_guard lock(g_csOrderDb);
            int rows = 0;
            orderDb.Query("SELECT order_id FROM s_order WHERE app_order_id = ?", {odIdx},
                          [&](const Row&) { ++rows; });
            EXPECT_EQ(rows, 1);
        }
        {
            std::lock_guard lock(g_csOrderMap);
            const OrderRecord* order = Order(odIdx);
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(order->order_status, c.status);
            EXPECT_EQ(order->db_insert_pending, 0);
            EXPECT_EQ(order->db_update_pending, 1);
            EXPECT_GE(order->order_id, 0);
            EXPECT_EQ(order->print_done, 1);
        }
        ASSERT_EQ(Journaled().size(), 1u) << "the journal let the entry go before QV.mdb had it";
        EXPECT_EQ(Journaled()[0].order_status, c.status);

        EXPECT_EQ(UpdatePendingOrders(account).result, DaoOk);
        for (const auto& [column, value] : c.after)
            EXPECT_EQ(Stored(odIdx, column), value) << column;
        if (IsFinishedStatus(c.status)) {
            std::string phone;
            EXPECT_EQ(DecryptText(Stored(odIdx, "cust_phone"), phone), 0);
            EXPECT_EQ(phone, "***-****-****") << "finished: the customer's data masked";
        }
        EXPECT_FALSE(fs::exists(path)) << "QV.mdb holds it: nothing left to keep";
    }
}

// What a test plants where a file is read, which cannot be read as one: how it is planted, the
// kind of name it is moved aside under, and what it is.
struct Planted {
    const char* name;
    std::function<void(const std::string&)> plant;
    const char* aside;  // the new name's kind
    fs::file_type type;
    bool asUserOnly;  // root reads any file

    // Said and passed over where the test runs as root.
    bool SkippedAsRoot() const {
        if (!asUserOnly || ::geteuid() != 0) return false;
        std::printf("[ SKIPPED  ] %s: root reads any file; run as an ordinary user\n", name);
        return true;
    }
};

void PlantFifo(const std::string& at) {
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
}

// A file of mode 000 holding `text`.
std::function<void(const std::string&)> PlantUnreadable(const std::string& text) {
    return [text](const std::string& at) {
        TempProgramFolder::WriteFile(at, text);
        fs::permissions(at, fs::perms::none);
    };
}

// Whatever stands at the journal's path that cannot be read as a file (a FIFO, a link, a folder,
// a file this user may not read) is never written over nor removed: the start reads none of it
// and never waits for it (no writer ever opens the FIFO), moves it aside by its name, tells
// staff the new name, and the journal goes on at its path.
TEST_F(OrderJournalTest, WhatCannotBeReadAtTheJournalsPathIsMovedAsideAndTheJournalGoesOn) {
    const Planted cases[] = {
        {"a FIFO", PlantFifo, ".damaged-", fs::file_type::fifo, false},
        {"a link to a FIFO",
         [this](const std::string& at) {
             const std::string fifo = folder.File("user/{journal}/fifo");
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             fs::create_symlink(fifo, at);
         },
         ".damaged-", fs::file_type::symlink, false},
        {"a link to a device", [](const std::string& at) { fs::create_symlink("/dev/zero", at); },
         ".damaged-", fs::file_type::symlink, false},
        {"a folder", [](const std::string& at) { fs::create_directories(at + "/in"); }, ".damaged-",
         fs::file_type::directory, false},
        {"a journal this user may not read", PlantUnreadable("ZENTOBA ORDER JOURNAL 3\n"),
         ".unreadable-", fs::file_type::regular, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.SkippedAsRoot()) continue;
        const std::string odIdx = std::to_string(9800 + ++n);
        fs::remove_all(fs::path(path).parent_path());
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_NO_FATAL_FAILURE(c.plant(path));
        map.clear();
        const std::size_t logged = Log().size();
        std::string notice;
        EXPECT_EQ(TakeJournalOrders(path, map, &notice), 0);

        std::vector<fs::path> aside;
        for (const auto& file : fs::directory_iterator(fs::path(path).parent_path()))
            if (file.path().filename().string().starts_with(std::string("unstored_orders.journal") +
                                                            c.aside))
                aside.push_back(file.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.type) << "moved as it was";
        EXPECT_NE(notice.find(aside[0].string()), std::string::npos) << notice;
        EXPECT_NE(Log().find("[OrderStore] the order journal " + path + " cannot be read", logged),
                  std::string::npos)
            << Log().substr(logged);

        // The next orders are journaled at the usual path.
        ReadOnly(true);
        Fetched(odIdx);
        InsertPendingOrders(account);
        ReadOnly(false);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        ASSERT_EQ(Journaled().size(), 1u);
        EXPECT_EQ(Journaled()[0].app_order_id, odIdx);
        if (c.type == fs::file_type::regular) fs::permissions(aside[0], fs::perms::owner_all);
        CloseOrderJournal();
        OrderJournalNoticeAnswered();
        std::lock_guard lock(g_csOrderMap);
        map.clear();
    }

    // A journal that can be neither read nor moved (its folder read-only as well): left as it
    // is, no journal this run, and staff told so.
    if (::geteuid() == 0) {
        std::printf("[ SKIPPED  ] a journal that cannot be moved: root renames in any folder\n");
        return;
    }
    const fs::path userFolder = fs::path(path).parent_path();
    fs::remove_all(userFolder);
    fs::create_directories(userFolder);
    TempProgramFolder::WriteFile(path, "ZENTOBA ORDER JOURNAL 3\n");
    fs::permissions(path, fs::perms::none);
    fs::permissions(userFolder, fs::perms::owner_read | fs::perms::owner_exec);
    std::string notice;
    EXPECT_EQ(TakeJournalOrders(path, map, &notice), 0);
    EXPECT_NE(notice.find("옮기지도 못해 이번 실행에서는 저장하지 못한 주문을 기록하지 않습니다"),
              std::string::npos)
        << notice;
    ReadOnly(true);
    Fetched("9899");
    InsertPendingOrders(account);
    ReadOnly(false);
    fs::permissions(userFolder, fs::perms::owner_all);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FileText(path), "ZENTOBA ORDER JOURNAL 3\n") << "written over";
    std::vector<std::string> files;
    for (const auto& file : fs::directory_iterator(userFolder))
        files.push_back(file.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"unstored_orders.journal"});
}

// The files beside the journal whose names start with "<journal><what>".
std::vector<fs::path> FilesNamed(const std::string& journal, const std::string& what) {
    std::vector<fs::path> files;
    const std::string prefix = fs::path(journal).filename().string() + what;
    for (const auto& file : fs::directory_iterator(fs::path(journal).parent_path()))
        if (file.path().filename().string().starts_with(prefix)) files.push_back(file.path());
    return files;
}

// A file at the journal's path past its bound (kOrderJournalBound) is never read into memory:
// it is moved aside by its name as a damaged one, staff are told its new name and its size, and
// the journal goes on at its path. A journal of the bound itself is read whole.
TEST_F(OrderJournalTest, AFilePastTheBoundIsMovedAsideUnreadAndOneOfTheBoundIsRead) {
    const struct {
        const char* name;
        std::uint64_t size;
        const char* told;
    } cases[] = {
        {"one byte past the bound", kOrderJournalBound + 1, " (64.0MB)"},
        {"3 GiB, sparse", std::uint64_t{3} << 30, " (3.0GB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::path(path).parent_path());
        fs::create_directories(fs::path(path).parent_path());
        TempProgramFolder::WriteFile(path, "");
        fs::resize_file(path, c.size);
        map.clear();
        const std::size_t logged = Log().size();
        std::string notice;
        EXPECT_EQ(TakeJournalOrders(path, map, &notice), 0);

        const std::vector<fs::path> aside = FilesNamed(path, ".damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::file_size(aside[0]), c.size) << "moved as it was";
        EXPECT_NE(notice.find("기록 파일이 너무 커서(64MB 초과) 읽지 않았습니다.\n" + path + "\n"),
                  std::string::npos)
            << notice;
        EXPECT_NE(notice.find("그 파일을 " + aside[0].string() + c.told + "(으)로 옮겨 두었습니다"),
                  std::string::npos)
            << notice;
        EXPECT_NE(Log().find("[OrderStore] the order journal " + path + " cannot be read (" +
                                 std::to_string(c.size) + " bytes, over the bound of 67108864)",
                             logged),
                  std::string::npos)
            << Log().substr(logged);

        // The next orders are journaled at the usual path.
        ReadOnly(true);
        Fetched("9811");
        InsertPendingOrders(account);
        ReadOnly(false);
        ASSERT_EQ(Journaled().size(), 1u);
        EXPECT_EQ(Journaled()[0].app_order_id, "9811");
        CloseOrderJournal();
        OrderJournalNoticeAnswered();
        std::lock_guard lock(g_csOrderMap);
        map.clear();
    }

    // A journal of the bound itself, its one order's entry padded by a later version's line.
    fs::remove_all(fs::path(path).parent_path());
    fs::create_directories(fs::path(path).parent_path());
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_id = "9812";
    order.order_status = "M";
    order.order_datetime = "2026-12-12 10:29:00";
    const std::string atTheBound = JournalOfSize(order, kOrderJournalBound);
    ASSERT_EQ(atTheBound.size(), kOrderJournalBound);
    TempProgramFolder::WriteFile(path, atTheBound);
    std::string notice;
    EXPECT_EQ(TakeJournalOrders(path, map, &notice), 1);
    EXPECT_EQ(notice, "");
    ASSERT_NE(map.FindOrder("Zentoba", "9812"), nullptr);
    EXPECT_EQ(map.FindOrder("Zentoba", "9812")->order_status, "M");
    EXPECT_TRUE(FilesNamed(path, ".damaged-").empty());
}

// The journal is never written past its bound: before it would be, staff are told of the bound
// (not of a full disk, which freeing space would not mend), once, the file stays as it was last
// written and the orders stay open; once they fit again it is written, and staff hear that
// orders are stored again.
TEST_F(OrderJournalTest, TheJournalIsNeverWrittenPastItsBoundAndThatIsToldAsTheBound) {
    // The writer keeps to the file's bound, here lowered to 1 MiB: the same journal at a
    // sixty-fourth of the bytes, where the file's 64 MiB cost minutes of writes and syncs at each
    // pass on a busy disk.
    ASSERT_EQ(OrderJournalWriteBound(), kOrderJournalBound);
    constexpr std::size_t kBound = std::size_t{1} << 20;
    struct LoweredBound {
        LoweredBound() { SetOrderJournalWriteBound(kBound); }
        ~LoweredBound() { SetOrderJournalWriteBound(0); }
    } lowered;
    ASSERT_EQ(OrderJournalWriteBound(), kBound);
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    // Orders whose accept is out (the journal keeps them; QV.mdb holds the rest), each with a
    // memo of a sixteenth of the bound: 15 fit, 16 do not.
    const std::string memo(kBound / 16, 'm');
    const auto accepted = [&](int n) {
        OrderRecord& order = AddOpenOrder(100 + n, std::to_string(9700 + n), "O");
        order.accept_sent = kAcceptOut;
        order.store_memo = memo;
    };
    for (int n = 0; n < 15; ++n) accepted(n);
    WriteOrderJournalNow("OrderStore");
    const std::string written = FileText(path);
    ASSERT_EQ(ReadOrderJournal(written).size(), 15u);

    accepted(15);
    const std::size_t logged = Log().size();
    WriteOrderJournalNow("OrderStore");
    WriteOrderJournalNow("OrderStore");
    EXPECT_EQ(FileText(path), written) << "written past the bound";
    const auto states = window.Payloads<OrderStoreState>(WM_ORDER_STORE_STATE);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states[0].failing);
    EXPECT_EQ(states[0].kind, OrderStoreCause::JournalBound);
    EXPECT_EQ(states[0].file, path);
    EXPECT_EQ(states[0].cause, path +
                                   ": the orders to keep take more than the journal's bound of " +
                                   std::to_string(kBound) + " bytes");
    const std::string log = Log().substr(logged);
    const std::size_t once = log.find("the order journal was not written (16 order(s) not stored)");
    EXPECT_NE(once, std::string::npos) << log;
    EXPECT_EQ(log.find("the order journal was not written", once + 1), std::string::npos)
        << "logged once for its cause";

    // A memo shortened: the orders fit again.
    {
        std::lock_guard lock(g_csOrderMap);
        Order("9715")->store_memo = "짧게";
    }
    WriteOrderJournalNow("OrderStore");
    const std::vector<OrderRecord> journaled = Journaled();
    ASSERT_EQ(journaled.size(), 16u);
    EXPECT_EQ(journaled[15].store_memo, "짧게");
    EXPECT_NE(Log().find("the order journal is written again", logged), std::string::npos);
    const auto after = window.Payloads<OrderStoreState>(WM_ORDER_STORE_STATE);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_FALSE(after[1].failing);
}

// A notice kept for the next start that cannot be read (a FIFO, one past the bound, and, as an
// ordinary user, one of mode 000) is never written over: it is moved aside by its name, staff are
// told its new name, and the new notice is told and kept.
TEST_F(OrderJournalTest, ANoticeThatCannotBeReadIsMovedAsideAndTheNewOneTold) {
    const Planted cases[] = {
        {"a FIFO", PlantFifo, ".damaged-", fs::file_type::fifo, false},
        {"past the bound",
         [](const std::string& at) {
             TempProgramFolder::WriteFile(at, "");
             fs::resize_file(at, kOrderJournalBound + 1);
         },
         ".damaged-", fs::file_type::regular, false},
        {"mode 000", PlantUnreadable("지난 실행의 알림"), ".unreadable-", fs::file_type::regular,
         true},
    };
    const std::string noticePath = path + ".notice";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.SkippedAsRoot()) continue;
        fs::remove_all(fs::path(path).parent_path());
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_NO_FATAL_FAILURE(c.plant(noticePath));
        // What this start finds: a journal whose entry of B98<n> was cut short.
        OrderRecord cut;
        cut.app_nm = "Zentoba";
        cut.app_order_id = "98" + std::to_string(20 + ++n);
        cut.app_order_code = "B" + cut.app_order_id.str();
        const std::string whole = OrderJournalText({&cut});
        TempProgramFolder::WriteFile(path, whole.substr(0, whole.find("end ")));
        map.clear();
        const std::size_t logged = Log().size();
        std::string notice;
        TakeJournalOrders(path, map, &notice);

        const std::vector<fs::path> aside = FilesNamed(noticePath, c.aside);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.type) << "moved as it was";
        EXPECT_NE(notice.find("지난 알림 파일을 읽을 수 없습니다.\n" + noticePath + "\n그 파일을 " +
                              aside[0].string() + "(으)로 옮겨 두었습니다."),
                  std::string::npos)
            << notice;
        EXPECT_NE(notice.find("되살리지 못한 주문: " + cut.app_order_code.str()), std::string::npos)
            << notice;
        EXPECT_NE(Log().find("[OrderStore] the journal's notice " + noticePath + " cannot be read",
                             logged),
                  std::string::npos)
            << Log().substr(logged);
        // The new notice is kept, and told as it is at the next start.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(noticePath)));
        CloseOrderJournal();
        {
            std::lock_guard lock(g_csOrderMap);
            map.clear();
        }
        std::string again;
        TakeJournalOrders(path, map, &again);
        EXPECT_EQ(again, notice);
        if (c.type == fs::file_type::regular) fs::permissions(aside[0], fs::perms::owner_all);
        CloseOrderJournal();
        OrderJournalNoticeAnswered();
        std::lock_guard lock(g_csOrderMap);
        map.clear();
    }
}

// Twelve starts that staff never answered, each finding something new at the journal's path (a
// damaged journal with three orders left out, a FIFO): one notice, each order named once and at
// most a screenful of them, the rest counted; a few of the files moved aside named, the rest
// counted; each kind of finding one paragraph.
TEST_F(OrderJournalTest, TwelveUnansweredStartsAreToldInOneNoticeOfOneScreen) {
    std::vector<std::string> leftOut;
    std::string notice;
    for (int start = 0; start < 12; ++start) {
        clock.Advance(std::chrono::seconds(1));
        if (start % 2 == 1) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            // Three orders new, and one an earlier start left out too; every entry's check fails.
            std::vector<OrderRecord> orders(4);
            for (int i = 0; i < 4; ++i) {
                orders[i].app_nm = "Zentoba";
                orders[i].app_order_id =
                    std::to_string(i < 3 ? 9500 + start * 10 + i : 9500 + (start - 2) * 10);
                orders[i].app_order_code = 'B' + orders[i].app_order_id.str();
                orders[i].order_status = "M";
                if (i < 3) leftOut.push_back(orders[i].app_order_code.str());
            }
            std::string text = OrderJournalText(
                {&orders[0], &orders[1], &orders[2], start > 0 ? &orders[3] : nullptr});
            for (std::size_t at = text.find("order_status=M"); at != std::string::npos;
                 at = text.find("order_status=M", at + 1))
                text[at + 13] = 'X';
            TempProgramFolder::WriteFile(path, text);
        }
        {
            std::lock_guard lock(g_csOrderMap);
            map.clear();
        }
        notice.clear();
        TakeJournalOrders(path, map, &notice);
        CloseOrderJournal();
        // The run's last pass wrote no journal: nothing was open.
        ASSERT_FALSE(fs::exists(path));
    }
    SCOPED_TRACE(notice);
    // Named once each, at most a screenful of them, their doubt said once; the rest counted.
    std::size_t named = 0;
    for (const std::string& code : leftOut) {
        const std::size_t at = notice.find(code);
        if (at == std::string::npos) continue;
        ++named;
        EXPECT_EQ(notice.find(code, at + 1), std::string::npos) << code;
    }
    EXPECT_EQ(named, JournalNotice::kNamedOrders);
    EXPECT_NE(notice.find(", B9542, B9560 (손상된 기록에서 읽은 번호라 정확하지 않을 수 있음) 외 " +
                          std::to_string(leftOut.size() - named) + "건\n"),
              std::string::npos);
    EXPECT_EQ(notice.find("정확하지"), notice.rfind("정확하지"));
    // Six copies of damaged journals kept, six FIFOs moved aside: three of each named.
    const std::string folderOfThem = fs::path(path).parent_path().string();
    EXPECT_NE(
        notice.find("(손상된 기록은 " + folderOfThem + " 폴더의 unstored_orders.journal.damaged-"),
        std::string::npos);
    EXPECT_NE(notice.find(" 외 3개에 보관했습니다.)"), std::string::npos);
    EXPECT_NE(notice.find("그 파일들을 같은 폴더의 unstored_orders.journal.damaged-"),
              std::string::npos);
    EXPECT_NE(notice.find(" 외 3개(으)로 옮겨 두었습니다."), std::string::npos);
    for (const char* paragraph : {"손상되어 주문 일부를 되살리지 못했습니다", "일반 파일이 아닌"}) {
        const std::size_t at = notice.find(paragraph);
        EXPECT_NE(at, std::string::npos) << paragraph;
        EXPECT_EQ(notice.find(paragraph, at + 1), std::string::npos) << "one paragraph";
    }
    EXPECT_LT(std::count(notice.begin(), notice.end(), '\n'), 16);
    EXPECT_LT(notice.size(), 2000u);
}

// A damaged journal of many orders (a start that left out 4, unanswered; then one that leaves out
// 24 more, one of them twice and one the first start left out): the box names 10 of them and
// counts the rest, and only the ones it names are looked up in QV.mdb for their doubt; the
// notice file keeps every number once and the doubts of the named ones, and the next start
// tells the same from it, asking QV.mdb nothing. The log's line names 10 and counts the rest.
TEST_F(OrderJournalTest, OrdersLeftOutPastTheNamedOnesAreCountedNotLookedUp) {
    std::vector<std::string> lookedUp;
    SetJournalLeftOutLookUpProbe([&lookedUp](const std::string& id) { lookedUp.push_back(id); });
    const auto ids = [](int from, int to) {
        std::vector<std::string> ids;
        for (int n = from; n <= to; ++n) ids.push_back(std::to_string(n));
        return ids;
    };

    std::string notice;
    TempProgramFolder::WriteFile(path, DamagedJournal({9001, 9002, 9003, 9004}));
    notice = StartOverTheJournal();
    EXPECT_EQ(lookedUp, ids(9001, 9004));

    std::vector<int> second;
    for (int n = 9101; n <= 9122; ++n) second.push_back(n);
    second.insert(second.begin() + 3, 9002);
    second.push_back(9110);
    clock.Advance(std::chrono::seconds(1));
    TempProgramFolder::WriteFile(path, DamagedJournal(second));
    lookedUp.clear();
    const std::size_t logged = Log().size();
    notice = StartOverTheJournal();
    // Named: the first start's 4, then 6 of this one's; counted: its other 16.
    EXPECT_EQ(lookedUp, ids(9101, 9106));
    const std::string doubt = "손상된 기록에서 읽은 번호라 정확하지 않을 수 있음";
    EXPECT_NE(notice.find("되살리지 못한 주문: B9001, B9002, B9003, B9004, B9101, B9102, B9103, "
                          "B9104, B9105, B9106 (" +
                          doubt + ") 외 16건\n"),
              std::string::npos)
        << notice;
    const std::string log = Log().substr(logged);
    EXPECT_NE(log.find("(24 damaged or cut entries): left out B9101, B9102, B9103, B9002, B9104, "
                       "B9105, B9106, B9107, B9108, B9109 and 14 more; kept as "),
              std::string::npos)
        << log;
    // Every number held once, the doubt of the named ones alone.
    const std::string kept = FileText(path + ".notice");
    EXPECT_EQ(Occurrences(kept, "\norder="), 26) << kept;
    EXPECT_EQ(Occurrences(kept, doubt), static_cast<int>(JournalNotice::kNamedOrders)) << kept;

    // The next start, staff not having answered: the journal gone, the notice told the same.
    ASSERT_FALSE(fs::exists(path));
    lookedUp.clear();
    const std::string told = notice;
    notice = StartOverTheJournal();
    EXPECT_EQ(notice, told);
    EXPECT_TRUE(lookedUp.empty());
    EXPECT_EQ(FileText(path + ".notice"), kept);
    SetJournalLeftOutLookUpProbe({});
    OrderJournalNoticeAnswered();
}

// A journal of 128,000 tiny entries whose checks all fail: the first start names ten orders and
// counts the rest, and keeps a notice the next start reads (earlier versions kept every number,
// 1.8 MB, past the reader's 1 MiB: the next start moved it aside as unreadable and told no
// order). The next start, staff not having answered, tells what the first told. A third start
// whose damaged journal leaves out orders the notice holds adds none of them again; the new
// ones it counts.
TEST_F(OrderJournalTest, ANoticeOfManyLeftOutOrdersIsToldAgainByTheNextStart) {
    // A journal of the orders from..to and then those of `more`.
    const auto damaged = [](int from, int to, const std::vector<int>& more = {}) {
        std::vector<int> numbers;
        for (int n = from; n <= to; ++n) numbers.push_back(n);
        numbers.insert(numbers.end(), more.begin(), more.end());
        return DamagedJournal(numbers);
    };
    // The line that names the orders.
    const auto orders = [](const std::string& notice) {
        const std::size_t at = notice.find("되살리지 못한 주문: ");
        return at == std::string::npos ? std::string()
                                       : notice.substr(at, notice.find('\n', at) - at);
    };
    const std::string doubt = "손상된 기록에서 읽은 번호라 정확하지 않을 수 있음";
    const std::string named =
        "되살리지 못한 주문: B1, B2, B3, B4, B5, B6, B7, B8, B9, B10 (" + doubt + ")";

    TempProgramFolder::WriteFile(path, damaged(1, 128000));
    const std::string first = StartOverTheJournal();
    EXPECT_EQ(orders(first), named + " 외 127990건") << first;
    const std::string kept = FileText(path + ".notice");
    EXPECT_LE(kept.size(), kJournalNoticeFileBound);

    ASSERT_FALSE(fs::exists(path));
    clock.Advance(std::chrono::seconds(1));
    const std::string second = StartOverTheJournal();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(FileText(path + ".notice") == kept) << "the notice file is as the first kept it";
    for (const auto& entry : fs::directory_iterator(folder.File("user/{journal}")))
        EXPECT_EQ(entry.path().filename().string().find(".notice."), std::string::npos)
            << entry.path() << " moved aside";

    // Held: 1 to 4096. Left out again with 20 orders no start told.
    clock.Advance(std::chrono::seconds(1));
    std::vector<int> fresh;
    for (int n = 200001; n <= 200020; ++n) fresh.push_back(n);
    TempProgramFolder::WriteFile(path, damaged(1, 4096, fresh));
    EXPECT_EQ(orders(StartOverTheJournal()), named + " 외 128010건");
    OrderJournalNoticeAnswered();
}

// A damaged journal whose text cannot be copied beside it (the copy refused, as a full disk
// refuses it) is moved aside whole by its name, its whole entries taken; and a damaged text an
// earlier start kept already (the journal could not be rewritten since) is not copied again,
// told again only while staff have not answered it.
TEST_F(OrderJournalTest, ADamagedJournalIsKeptOnceAndMovedAsideWhenNoCopyCanBeMade) {
    OrderRecord a, b;
    for (OrderRecord* order : {&a, &b}) {
        order->app_nm = "Zentoba";
        order->order_status = "O";
        order->order_datetime = "2026-12-12 10:29:00";
    }
    a.app_order_id = "9901";
    a.app_order_code = "B9901";
    b.app_order_id = "9902";
    b.app_order_code = "B9902";
    const std::string whole = OrderJournalText({&a, &b});
    const std::string damaged = whole.substr(0, whole.find("app_order_code=B9902\n") + 21);
    const auto kept = [this] {
        std::vector<std::string> files;
        for (const auto& file : fs::directory_iterator(fs::path(path).parent_path()))
            if (file.path().filename().string().starts_with("unstored_orders.journal.damaged-") &&
                !file.path().string().ends_with(".new"))
                files.push_back(file.path().string());
        return files;
    };
    const auto start = [this](std::string& notice) {
        CloseOrderJournal();
        std::lock_guard lock(g_csOrderMap);
        map.clear();
        notice.clear();
        return TakeJournalOrders(path, map, &notice);
    };

    // The copy refused: the journal itself is moved aside, and goes on at its path.
    TempProgramFolder::WriteFile(path, damaged);
    std::string notice;
    ReadOnly(true);
    fs::create_directories(path + ".damaged-20261212-103000.new/in");
    EXPECT_EQ(start(notice), 1);
    fs::remove_all(path + ".damaged-20261212-103000.new");
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(FileText(kept()[0]), damaged);
    EXPECT_NE(notice.find(kept()[0]), std::string::npos) << notice;
    EXPECT_NE(notice.find("B9902 (손상된 기록에서 읽은 번호라 정확하지 않을 수 있음)"),
              std::string::npos)
        << notice;
    EXPECT_FALSE(fs::exists(path)) << "moved aside, not copied";
    InsertPendingOrders(account);
    ASSERT_EQ(Journaled().size(), 1u);
    EXPECT_EQ(Journaled()[0].app_order_id, "9901");
    OrderJournalNoticeAnswered();
    fs::remove(kept()[0]);

    // A journal that cannot be rewritten: the same damaged text at every start, kept once.
    TempProgramFolder::WriteFile(path, damaged);
    fs::create_directories(path + ".new/in");
    EXPECT_EQ(start(notice), 1);
    ASSERT_EQ(kept().size(), 1u);
    const std::string first = notice;
    EXPECT_NE(first.find(kept()[0]), std::string::npos) << first;
    InsertPendingOrders(account);
    ASSERT_EQ(FileText(path), damaged) << "the journal could be rewritten";
    // Not answered: told again, the same, and still kept once.
    EXPECT_EQ(start(notice), 1);
    EXPECT_EQ(notice, first);
    EXPECT_EQ(kept().size(), 1u);
    // Answered: not told again.
    OrderJournalNoticeAnswered();
    EXPECT_EQ(start(notice), 1);
    EXPECT_EQ(notice, "");
    EXPECT_EQ(kept().size(), 1u);
    fs::remove_all(path + ".new");
    ReadOnly(false);
}

// The order store's notice names what keeps the orders from QV.mdb, told once for each kind of
// cause: another program holding the file (named), then, the file let go, the folder refusing
// the journal (named); then stored again.
TEST_F(OrderJournalTest, TheStoreNoticeIsToldAgainWhenItsCauseChanges) {
    orderDb.Close();
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    OpenOrderDatabase();
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    const auto states = [this] { return window.Payloads<OrderStoreState>(WM_ORDER_STORE_STATE); };
    const auto pass = [this](const char* memo) {
        {
            std::lock_guard lock(g_csOrderMap);
            Order("7001")->store_memo = memo;
            Order("7001")->db_update_pending = 1;
        }
        NoteOrderWrite("OrderThread", "InsertOrders", InsertPendingOrders(account));
    };
    Fetched("7001");
    Database holder;
    ASSERT_EQ(holder.Open(folder.File("data/QV.mdb")), 0);
    holder.Execute("BEGIN EXCLUSIVE");
    pass("1");
    pass("2");
    ASSERT_EQ(states().size(), 1u);
    EXPECT_TRUE(states()[0].failing);
    EXPECT_EQ(states()[0].kind, OrderStoreCause::HeldFile) << states()[0].cause;
    EXPECT_EQ(states()[0].file, folder.File("data/QV.mdb"));

    fs::create_directories(path + ".new/in");
    holder.Execute("COMMIT");
    holder.Close();
    pass("3");
    pass("4");
    EXPECT_EQ(Stored("7001", "order_status"), "O");
    ASSERT_EQ(states().size(), 2u);
    EXPECT_TRUE(states()[1].failing);
    EXPECT_EQ(states()[1].kind, OrderStoreCause::FolderRefuses) << states()[1].cause;
    EXPECT_EQ(states()[1].file, path);
    EXPECT_NE(states()[1].cause.find(path + ".new"), std::string::npos) << states()[1].cause;

    fs::remove_all(path + ".new");
    NoteOrderWrite("OrderThread", "UpdateOrders", UpdatePendingOrders(account));
    ASSERT_EQ(states().size(), 3u);
    EXPECT_FALSE(states()[2].failing);
}

// A journal that cannot be written is tried at every pass and logged once for each cause, not
// at every pass.
TEST_F(OrderJournalTest, AJournalThatCannotBeWrittenIsLoggedOncePerCause) {
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    ReadOnly(true);
    const auto notWritten = [this] {
        const std::string log = Log();
        std::size_t n = 0;
        for (auto at = log.find("the order journal was not written"); at != std::string::npos;
             at = log.find("the order journal was not written", at + 1))
            ++n;
        return n;
    };
    // A folder standing where the file is written first: the folder refuses the file.
    fs::create_directories(path + ".new/in");
    Fetched("7001");
    for (int pass = 0; pass < 5; ++pass) {
        {
            std::lock_guard lock(g_csOrderMap);
            Order("7001")->store_memo = "메모 " + std::to_string(pass);
        }
        InsertPendingOrders(account);
        UpdatePendingOrders(account);
    }
    EXPECT_EQ(notWritten(), 1u) << Log();
    EXPECT_NE(Log().find(path + ".new: Is a directory"), std::string::npos) << Log();
    // A pass on the caller's thread says so, with the cause.
    std::string why;
    EXPECT_FALSE(WriteOrderJournalNow("OrderStore", &why));
    EXPECT_EQ(why, path + ".new: Is a directory");
    EXPECT_EQ(notWritten(), 1u) << Log();

    // Another cause: the folder gone.
    fs::remove_all(fs::path(path).parent_path());
    for (int pass = 0; pass < 3; ++pass) InsertPendingOrders(account);
    EXPECT_EQ(notWritten(), 2u) << Log();

    fs::create_directories(fs::path(path).parent_path());
    InsertPendingOrders(account);
    EXPECT_EQ(notWritten(), 2u);
    EXPECT_NE(Log().find("[OrderStore] the order journal is written again"), std::string::npos);
    ASSERT_EQ(Journaled().size(), 1u);
    EXPECT_EQ(Journaled()[0].store_memo, "메모 4");
    // The file holds the open orders as they are: nothing to write, and so it says.
    EXPECT_TRUE(WriteOrderJournalNow("OrderStore"));

    // A folder made read-only (its owner writes no more there; root writes all the same, so only
    // an ordinary user sees this cause).
    if (::geteuid() == 0) return;
    const fs::path userFolder = fs::path(path).parent_path();
    fs::permissions(userFolder, fs::perms::owner_read | fs::perms::owner_exec);
    for (int pass = 0; pass < 3; ++pass) {
        {
            std::lock_guard lock(g_csOrderMap);
            Order("7001")->store_memo = "읽기 전용 " + std::to_string(pass);
        }
        InsertPendingOrders(account);
    }
    fs::permissions(userFolder, fs::perms::owner_all);
    EXPECT_EQ(notWritten(), 3u) << Log();
    EXPECT_NE(Log().find(path + ".new: Permission denied"), std::string::npos) << Log();
}

// A change staff made reaches the journal while a pass of the order store waits for the
// database: the journal's worker waits for no pass.
TEST_F(OrderJournalTest, AChangeIsWrittenDownWhileAPassWaitsForTheDatabase) {
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    Fetched("7001");
    ASSERT_EQ(InsertPendingOrders(account).result, DaoOk);
    EXPECT_FALSE(fs::exists(path));
    std::mutex mutex;
    std::condition_variable changed;
    bool inPass = false, go = false;
    SetOrderPassProbe([&](const char*) {
        std::unique_lock lock(mutex);
        inPass = true;
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
    });
    {
        std::lock_guard lock(g_csOrderMap);
        Order("7001")->order_check = 1;
        Order("7001")->db_update_pending = 1;
    }
    std::thread pass([&] { UpdatePendingOrders(account); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return inPass; }));
    }
    // Accepted and printed while the pass waits.
    {
        std::lock_guard lock(g_csOrderMap);
        ApplyOrderChange(*Order("7001"), "M");
        Order("7001")->print_done = 1;
    }
    RequestOrderWrite();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(OrderJournalIdle() && Journaled().size() == 1 && Journaled()[0].print_done == 1 &&
             Journaled()[0].order_status == "M") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Journaled().size(), 1u);
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(go) << "the pass still waits";
        go = true;
    }
    changed.notify_all();
    pass.join();
    SetOrderPassProbe({});
    ASSERT_EQ(Journaled().size(), 1u);
    EXPECT_EQ(Journaled()[0].order_status, "M");
    EXPECT_EQ(Journaled()[0].print_done, 1);
}

// The order has one address, whatever delivery row a record of it stands for. An order with a
// cancelled delivery ("5") and a request beside it in a row of its own ("P"), both rows at the
// checked address B; the request refused, its put-back gave the order back its address A and
// was cut short (its delete undone by a kill, its look-up refused by a held file), or the store
// writes the put-back in the run. Whichever record took A (the one the request was asked on,
// the request's own), the start's merge gives A to every record of the order, and the update
// pass writes A whole into every row, its texts with it. (Earlier versions gave it to the
// entry's record alone and wrote the detail, road and GPS into every row and the rest into the
// entry's row only: the request's row and record held a mix of A and B.)
TEST_F(OrderJournalTest, AnAddressTheStoreWritesIsWholeOnEveryRowAndRecordOfTheOrder) {
    const auto address = [](bool other) {
        OrderDeliveryPart d;
        d.jibun_addr1 = "서울";
        d.jibun_addr2 = "강남구";
        d.jibun_addr3 = other ? "삼성동" : "역삼동";
        d.jibun_addr4 = other ? "" : "1가";
        d.jibun_addr_num = other ? "159" : "823";
        d.road_addr = other ? "봉은사로" : "테헤란로";
        d.road_addr_num = other ? "524" : "152";
        d.gps_lat = other ? "37.5110" : "37.5006";
        d.gps_lan = other ? "127.0590" : "127.0364";
        d.addr_detail = other ? "2층 안쪽" : "101동 1203호";
        d.get_zentoba_addr = other ? "서울 강남구 삼성동 159" : "서울 강남구 역삼동 823";
        d.get_zentoba_road = other ? "서울 강남구 봉은사로 524" : "서울 강남구 테헤란로 152";
        return d;
    };
    const OrderDeliveryPart a = address(false), b = address(true);
    // The address a delivery row holds, decrypted.
    const auto rowAddress = [this](int dlvyId) {
        std::lock_guard lock(g_csOrderDb);
        OrderDeliveryPart d;
        orderDb.Query("SELECT * FROM s_delivery WHERE dlvy_id = ?", {dlvyId}, [&](const Row& row) {
            const auto clear = [&row](const char* column) {
                std::string text = row[column];
                return text.empty() || DecryptText(row[column], text) == 0 ? text : "<undecrypted>";
            };
            d.jibun_addr1 = row["jibun_addr1"];
            d.jibun_addr2 = row["jibun_addr2"];
            d.jibun_addr3 = row["jibun_addr3"];
            d.jibun_addr4 = clear("jibun_addr4");
            d.jibun_addr_num = clear("jibun_addr_num");
            d.road_addr = clear("road_addr");
            d.road_addr_num = clear("road_addr_num");
            d.gps_lat = clear("gps_lat");
            d.gps_lan = clear("gps_lan");
            d.addr_detail = clear("addr_detail");
            d.get_zentoba_addr = row["get_zentoba_addr"];
            d.get_zentoba_road = row["get_zentoba_road"];
        });
        return WholeAddressText(d);
    };
    enum class Noted { OnTheCancelledRecord, OnTheRequest, InTheRun };
    const struct {
        const char* name;
        Noted noted;
    } cases[] = {
        {"the put-back noted on the record asked on, its delete undone",
         Noted::OnTheCancelledRecord},
        {"the request kept pending at A, its look-up refused", Noted::OnTheRequest},
        {"the put-back written by the store in the run", Noted::InTheRun},
    };
    ASSERT_EQ(TakeJournalOrders(path, map), 0);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string odIdx = std::to_string(9800 + ++n);
        Fetched(odIdx).delivery = a;
        ASSERT_EQ(InsertPendingOrders(account).result, DaoOk);
        // The cancelled delivery and the request's row beside it, both at B.
        OrderRecord request;
        {
            std::lock_guard lock(g_csOrderMap);
            request = *Order(odIdx);
        }
        const int cancelled = request.delivery.dlvy_id;
        std::string err;
        request.delivery = b;
        request.delivery.dlvy_status = "5";
        request.delivery.dlvy_id = cancelled;
        ASSERT_EQ(ModifyDlvyAddrDao(account, SavedAddressRow(request), &err), DaoOk) << err;
        ASSERT_EQ(ModifyDlvyDao(account, request, &err), DaoOk) << err;
        request.delivery.agc_code = "배달요강남";
        request.delivery.dlvy_code = "261212104000123";
        request.delivery.dlvy_status = "P";
        ASSERT_EQ(InsertDlvyDao(request.order_id, request, account, &err), DaoOk) << err;
        const int own = request.delivery.dlvy_id;

        // What the run left: the journal's entry, or the open order itself.
        OrderRecord noted = request;
        TakeWholeAddress(noted.delivery, a);
        noted.address_pending = kAddressSaved;
        if (c.noted == Noted::OnTheCancelledRecord) {
            ForgetRequest(noted.delivery);
            noted.delivery.dlvy_id = cancelled;
            noted.delivery.dlvy_status = "5";
        } else {
            noted.delivery_pending = 1;
        }
        {
            std::lock_guard lock(g_csOrderMap);
            map.clear();
            ASSERT_EQ(COrderDao::SelectOrders(account, 0, map, nullptr, &err), DaoOk) << err;
        }
        if (c.noted == Noted::InTheRun) {
            std::lock_guard lock(g_csOrderMap);
            for (OrderRecord* record : map.FindOrders("Zentoba", odIdx))
                if (record->delivery.dlvy_id == own) *record = noted;
        } else {
            CloseOrderJournal();
            TempProgramFolder::WriteFile(path, OrderJournalText({&noted}));
            TakeJournalOrders(path, map);
        }
        {
            std::lock_guard lock(g_csOrderMap);
            const std::vector<OrderRecord*> records = map.FindOrders("Zentoba", odIdx);
            ASSERT_EQ(records.size(), 2u);
            for (const OrderRecord* record : records) {
                // In the run the store's pass is what gives it to the other row's record.
                if (c.noted == Noted::InTheRun && record->delivery.dlvy_id != own) continue;
                EXPECT_EQ(WholeAddressText(record->delivery), WholeAddressText(a))
                    << record->delivery.dlvy_id;
            }
        }

        EXPECT_EQ(UpdatePendingOrders(account).result, DaoOk);
        for (const int row : {cancelled, own})
            EXPECT_EQ(rowAddress(row), WholeAddressText(a)) << row;
        std::lock_guard lock(g_csOrderMap);
        for (const OrderRecord* record : map.FindOrders("Zentoba", odIdx)) {
            EXPECT_EQ(WholeAddressText(record->delivery), WholeAddressText(a))
                << record->delivery.dlvy_id;
            EXPECT_EQ(record->address_pending, 0);
        }
    }
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
