// The order journal in a long outage: 1,000 orders wait for QV.mdb (their insert or update keeps
// failing), each shaped as a store's order (three dishes with options, memos, phone, address),
// all written down in the journal. One staff action (the seen flag, an accept, a print mark) is
// one journal pass: the product looks at the open orders, encodes the one order that changed
// again, and writes the file (all 1,000 entries, forced to the disk, renamed over the old one).
// Against it, in the same run, the floor: the one changed order's entry encoded and written
// alone, the same way (a file of its own, forced to the disk, renamed).
//
// A second line puts the way earlier versions wrote the journal beside the same floor: every
// order encoded again at every pass, and the file written.
//
// The sides run in pairs by turns (bench/paired.h); each line prints the median and range of
// each side and of the per-pair ratios, with the file's size. `--pairs=N` (9).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cipher.h"
#include "core/log.h"
#include "core/order_record.h"
#include "menu_dish.h"
#include "os/private_files.h"
#include "paired.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "support/temp_program_folder.h"

namespace {

constexpr int kWaiting = 1000;

// A delivery order of the evening rush as the platform sends it, waiting for its insert.
std::unique_ptr<OrderRecord> WaitingOrder(int n) {
    static const std::string menu =
        "<orderlist>" +
        MenuDish("뼈없는 닭갈비 (2인분, 보통맛)", 1, "기본", 26000,
                 {{"사리", "우동 사리"}, {"사리", "치즈 사리"}, {"볶음밥", "김치 볶음밥 2인"}}) +
        MenuDish("계란찜 (뚝배기)", 1, "기본", 5000, {{"맛", "순한맛"}}) +
        MenuDish("콜라 500ml", 2, "기본", 2000, {}) + "</orderlist>";
    auto order = std::make_unique<OrderRecord>();
    order->app_nm = "Zentoba";
    order->app_order_id = std::to_string(880000 + n);
    // Appended: GCC 12's overlap check mistakes "B" + text for a copy over itself.
    std::string code = "B";
    code += std::to_string(880000 + n);
    order->app_order_code = code;
    order->app_link_code = "77";
    order->order_status = "O";
    order->order_datetime = "2026-12-13 19:02:41";
    order->order_get_datetime = "2026-12-13 19:02:43";
    order->order_price = "35000";
    order->paytype = "1";
    order->order_delivery_type = "1";
    order->menu_detail = menu;
    order->store_memo = "닭갈비는 조금 덜 맵게 부탁드려요. 수저는 2개만 주세요.";
    order->dlvy_memo = "1층 공동현관 호출 후 올라와 주세요. 아기가 자고 있어 노크만 해주세요";
    order->cust_phone = order->delivery.cust_phone = "050-7123-4567";
    order->delivery.get_zentoba_addr = "서울특별시 마포구 서교동 395-166 서교 자이 웨스트밸리";
    order->delivery.get_zentoba_road = "서울특별시 마포구 양화로 45 (서교동)";
    order->delivery.addr_detail = "102동 704호";
    order->delivery.dlvy_status = "0";
    order->delivery.order_total_price = "38000";
    order->db_insert_pending = 1;
    return order;
}

struct World {
    World() {
        std::filesystem::create_directories(folder.File("user/{bench}"));
        for (int n = 0; n < kWaiting; ++n) map.emplace(-1, WaitingOrder(n));
        for (const auto& [key, order] : map) orders.push_back(order.get());
        g_pOrderMap = &map;
        TakeJournalOrders(path, map);
        // The outage's journal as it stands before the action.
        WriteOrderJournalNow("bench");
        if (!std::filesystem::exists(path)) throw std::runtime_error("no journal written");
    }
    ~World() {
        CloseOrderJournal();
        g_pOrderMap = nullptr;
    }
    // One staff action on the next order: its seen flag set, or cleared again (a change either
    // way, so each pass has one order to encode again).
    OrderRecord& Act() {
        OrderRecord& order = *orders[next++ % orders.size()];
        std::lock_guard lock(g_csOrderMap);
        order.order_check = order.order_check ? 0 : 1;
        return order;
    }

    TempProgramFolder folder;
    std::string path = folder.File("user/{bench}/unstored_orders.journal");
    std::string alone = folder.File("user/{bench}/one_order.journal");
    OrderMap map;
    std::vector<OrderRecord*> orders;
    std::size_t next = 0;
};

// The floor: the changed order's entry alone, encoded and put in place of a file of its own.
double OneOrderAlone(World& world) {
    const OrderRecord& order = world.Act();
    const auto start = std::chrono::steady_clock::now();
    const StoredTextCipher cipher;
    std::string text(OrderJournalHeader());
    {
        std::lock_guard lock(g_csOrderMap);
        text += OrderJournalEntry(order, cipher);
    }
    JournalClosing closing;
    closing.Add(text.substr(OrderJournalHeader().size()));
    text += closing.Line();
    std::string why;
    if (!ReplacePrivateFile(world.alone, text, &why)) throw std::runtime_error(why);
    return bench::MsSince(start);
}

// The product: the journal's pass after one staff action.
double JournalPassAfterAnAction(World& world) {
    world.Act();
    const auto start = std::chrono::steady_clock::now();
    WriteOrderJournalNow("bench");
    return bench::MsSince(start);
}

// Earlier versions: every waiting order encoded again, and the file written.
double EveryOrderEncodedAgain(World& world) {
    world.Act();
    const auto start = std::chrono::steady_clock::now();
    std::vector<OrderRecord> copies;
    {
        std::lock_guard lock(g_csOrderMap);
        for (const OrderRecord* order : world.orders) copies.push_back(*order);
    }
    std::vector<const OrderRecord*> orders;
    for (const OrderRecord& copy : copies) orders.push_back(&copy);
    std::string why;
    if (!ReplacePrivateFile(world.path, OrderJournalText(orders), &why))
        throw std::runtime_error(why);
    return bench::MsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    SetLogLevel('e');
    const int pairs = bench::PairsOption(argc, argv, 9);
    int rc = 0;
    {
        const bench::LoadReport load;
        try {
            World world;
            const auto size = std::filesystem::file_size(world.path);
            const bench::Paired product =
                bench::RunPairs([&] { return JournalPassAfterAnAction(world); },
                                [&] { return OneOrderAlone(world); }, pairs);
            std::printf("order journal, %d orders waiting (%.1f MB), one staff action: %s\n",
                        kWaiting, size / 1e6,
                        product.Text("journal pass", "the one order alone", "ms").c_str());
            std::fflush(stdout);
            const bench::Paired earlier =
                bench::RunPairs([&] { return EveryOrderEncodedAgain(world); },
                                [&] { return OneOrderAlone(world); }, pairs);
            std::printf(
                "order journal, %d orders waiting, earlier versions' pass: %s\n", kWaiting,
                earlier.Text("every order encoded again", "the one order alone", "ms").c_str());
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        }
    }
    return rc;
}
