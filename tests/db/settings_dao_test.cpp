// What every data-access function of the settings database shares: the connection they use
// and how a failing statement ends a writer.
#include <gtest/gtest.h>

#include <functional>

#include "db/agency_link_dao.h"
#include "db/app_dao.h"
#include "db/print_dao.h"
#include "db/qvst_dao.h"
#include "db/store_dao.h"
#include "settings_db_fixture.h"

namespace {

using SettingsDaoTest = SettingsDbTest;

TEST_F(SettingsDaoTest, WithoutTheSettingsConnectionEveryFunctionFails) {
    g_pSettingsDb = nullptr;  // the start-up open failed
    CompanyList stores;
    stores.push_back(std::make_unique<CompanyRecord>());
    AppList apps;
    apps.push_back(std::make_unique<AppRecord>());
    DeliveryAgencyList links;
    links.push_back(std::make_unique<DeliveryAgencyRecord>());
    // The writers get flagged records, so each of them has a write to attempt.
    links.back()->is_modified = 1;
    PrinterMap printers;
    printers.emplace(1, std::make_unique<PrinterRecord>());
    printers.begin()->second->is_modified = 1;
    int value = 5;
    std::string port = "COM1";
    // Each call is paired with its name, so a failing EXPECT names the function.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"SelectStoreCompDao", [&] { return SelectStoreCompDao(session, stores, &err); }},
        {"ModifyStoreCompDaoById", [&] { return ModifyStoreCompDaoById(session, stores, &err); }},
        {"ModifyStoreCompDaoByMBLinkCode",
         [&] { return ModifyStoreCompDaoByMBLinkCode(session, stores, &err); }},
        {"SelectDeliveryDao", [&] { return SelectDeliveryDao(session, links, &err); }},
        {"ModifyDeliveryDao", [&] { return ModifyDeliveryDao(session, links, &err); }},
        {"SelectAppDao", [&] { return SelectAppDao(session, apps, &err); }},
        {"ModifyAppDaoById", [&] { return ModifyAppDaoById(session, apps, &err); }},
        {"ModifyAppDaoByLinkCode", [&] { return ModifyAppDaoByLinkCode(session, apps, &err); }},
        {"SelectPrintInfoDao", [&] { return SelectPrintInfoDao(session, printers, &err); }},
        {"ModifyPrintDao", [&] { return ModifyPrintDao(session, printers, &err); }},
        {"SelectPrintComNoDao", [&] { return SelectPrintComNoDao(session, "L-1", port, &err); }},
        {"SelectQvstDao", [&] { return SelectQvstDao(session, value, &err); }},
        {"ModifyQvstDao", [&] { return ModifyQvstDao(session, 1, &err); }},
    };
    for (const auto& [name, call] : calls) {
        // err is cleared per call, so each call must set the message itself.
        err.clear();
        EXPECT_EQ(call(), DaoFailed) << name;
        EXPECT_EQ(err, "[0] 데이터베이스 접속실패!") << name;
    }
    // No list or output value changes when the connection is missing.
    EXPECT_EQ(stores.size(), 1u);
    EXPECT_EQ(apps.size(), 1u);
    EXPECT_EQ(links.size(), 1u);
    EXPECT_EQ(printers.size(), 1u);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(port, "COM1");
}

// A statement the database refuses ends the walk: the records before it keep what was
// written, the ones after it are untouched.
TEST_F(SettingsDaoTest, ARefusedStatementStopsTheWriter) {
    // The trigger refuses only an update that sets app_name to 'refused'.
    Sql("CREATE TRIGGER refuse BEFORE UPDATE ON s_app WHEN NEW.app_name = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Sql("INSERT INTO s_app (app_id, app_code, app_name) VALUES (1, 'a', 'a'), (2, 'b', 'b'), "
        "(3, 'c', 'c')");
    AppList list;
    ASSERT_EQ(SelectAppDao(session, list, &err), DaoOk);
    // All three rows are flagged. The second is then renamed so that its update is the one
    // refused.
    for (auto& r : list) {
        r->app_name += "2";
        r->is_modified = 1;
    }
    (*std::next(list.begin()))->app_name = "refused";
    EXPECT_EQ(ModifyAppDaoById(session, list, &err), DaoFailed);
    // The failure text starts with "[", as the connection-failure text does, and carries the
    // database's message.
    EXPECT_EQ(err.substr(0, 1), "[");
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
    EXPECT_EQ(list.back()->is_modified, 1);
    // Only app 1 was written. App 2 was refused and app 3 was never reached, so it keeps
    // is_modified.
    EXPECT_EQ(Sql("SELECT app_name FROM s_app ORDER BY app_id"), "a2\nb\nc\n");
}

}  // namespace
