/*
 * Tests the store map-link dialog against a StoreLinkDriver that keeps candidate stores in one map
 * per agency family. BindMapLinkList ties the dialog to the driver and an agency name, and
 * OnInitDialog fills the list from that binding. The tests check which rows and columns are
 * listed, and how a row can be chosen. They check that 선택 keeps only the chosen candidate, and
 * that every way of dismissing the dialog empties the candidate map. Show queues a ModalScript
 * before calling DoModal, so the test's actions run while the dialog is modal.
 */
#include "settings/manage_delivery_map_link_dlg.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/store_link_driver.h"
#include "support/temp_program_folder.h"
#include "ui/modal_script.h"

namespace {

// Derives the phone and address from the number, so "102" gives phone "02-555-01102" and address
// "서울 강남구 역삼동 102", the values the listing test expects in row 1.
CombineNetStoreInfo DaligoRow(const std::string& number, const std::string& name) {
    CombineNetStoreInfo row;
    row.field[daligo_row::store_num] = number;
    row.field[daligo_row::store_nm] = name;
    row.field[daligo_row::store_tel] = "02-555-01" + number;
    row.field[daligo_row::store_addr] = "서울 강남구 역삼동 " + number;
    return row;
}

class MapLinkDialogTest : public ::testing::Test {
  protected:
    // All three rows go in under the same key, so the list's row order is their insertion order.
    // OnInitDialog is not called here, so each test decides when the list is filled.
    MapLinkDialogTest() {
        // Daligo keys every row by "": the rows keep the reply's order.
        for (const char* number : {"101", "102", "103"})
            driver.DaligoStores().emplace("", DaligoRow(number, std::string("골목분식 ") + number));
        BindMapLinkList(dialog, driver, "달리고 강남");
    }

    // Reads the four cells of one row in column order: name, store code, phone, address.
    std::vector<std::string> Row(int row) {
        std::vector<std::string> texts;
        for (int column = 0; column < 4; ++column)
            texts.push_back(dialog.List().GetItemText(row, column).toStdString());
        return texts;
    }
    // Reads the store numbers in the map's iteration order, which shows which candidates the
    // dialog left behind.
    std::vector<std::string> DaligoNumbers() {
        std::vector<std::string> numbers;
        for (const auto& [key, row] : driver.DaligoStores())
            numbers.push_back(row.field[daligo_row::store_num]);
        return numbers;
    }
    // Shows the dialog, lets `act` play the owner, and gives how it ended.
    int Show(std::function<void(CManageDeliveryMapLinkDlg&)> act) {
        // The script is queued before DoModal starts its loop, which lets `act` run against the
        // live modal dialog. The return value is the dialog's end code, which the tests expect to
        // be IDOK or IDCANCEL.
        ModalScript script;
        script.Then<CManageDeliveryMapLinkDlg>(std::move(act));
        return dialog.DoModal();
    }

    // Declared first, so the language constructs it before the driver and the dialog.
    TempProgramFolder folder;
    StoreLinkDriver driver;
    CManageDeliveryMapLinkDlg dialog;
};

TEST_F(MapLinkDialogTest, ListsTheBoundCandidatesInListOrder) {
    // Fills the list without showing the dialog.
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.List().GetItemCount(), 3);
    // Row 1 is the second insertion, "102", so the list keeps the map's order.
    EXPECT_EQ(Row(1), (std::vector<std::string>{"골목분식 102", "102", "02-555-01102",
                                                "서울 강남구 역삼동 102"}));
    EXPECT_EQ(dialog.List().GetColumnCount(), 4);
    const char* headings[] = {"상호", "상점코드", "전화번호", "주소"};
    const int widths[] = {160, 100, 100, 200};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(
            dialog.List().model()->headerData(column, Qt::Horizontal).toString().toStdString(),
            headings[column]);
        EXPECT_EQ(dialog.List().GetColumnWidth(column), widths[column]);
    }
    // A second showing lists the rows afresh.
    dialog.OnInitDialog();
    // The count is 3, not 6, so each OnInitDialog clears the list before it fills it again.
    EXPECT_EQ(dialog.List().GetItemCount(), 3);
}

// Each family's columns; Roadvoy shows its old address with the address detail.
TEST_F(MapLinkDialogTest, EachFamilyShowsItsOwnFields) {
    // Each family's store goes into its own map in the driver. The Daligo rows from the fixture
    // stay, but the binding decides which map is listed.
    RoadvoyStoreRecord roadvoy;
    roadvoy.team_code = "T-1";
    roadvoy.team_name = "로드 김밥";
    roadvoy.tel = "02-1";
    roadvoy.old_addr = "역삼동 1";
    roadvoy.new_addr = "테헤란로 12 3층";
    roadvoy.addr_desc = "3층";
    driver.RoadvoyStores().emplace("T-1", roadvoy);
    BeyondStoreInfo beyond;
    beyond.store_code = "B-1";
    beyond.store_name = "비욘드 김밥";
    beyond.store_phone = "02-2";
    beyond.store_jibun_addr = "역삼동 2";
    driver.BeyondStores().emplace("B-1", beyond);
    StoreSearchRecord sg;
    sg.field[saenggakdaero_row::SHOP_CD] = "S-1";
    sg.field[saenggakdaero_row::SHOP_NAME] = "생각 김밥";
    sg.field[saenggakdaero_row::TELNO] = "02-3";
    sg.field[saenggakdaero_row::ADDR] = "역삼동 3";
    driver.SaenggakdaeroStores().emplace("S-1", sg);
    StoreSearchRecord moacall;
    moacall.field[moacall_row::arr_moacall_code] = "M-1";
    moacall.field[moacall_row::arr_store_name] = "모아 김밥";
    moacall.field[moacall_row::arr_store_phone] = "02-4";
    moacall.field[moacall_row::arr_store_addr] = "역삼동 4";
    driver.MoacallStores().emplace("M-1", moacall);
    CombineNetStoreInfo combineNet;
    combineNet.field[combinenet_row::storeCode] = "C-1";
    combineNet.field[combinenet_row::storeName] = "콤바인 김밥";
    combineNet.field[combinenet_row::storeTel] = "02-5";
    combineNet.field[combinenet_row::storeAddress] = "역삼동 5";
    driver.CombineNetStores().emplace("C-1", combineNet);
    AgencyStoreInfo shared;
    shared.store_code = "V-1";
    shared.store_name = "배달요 김밥";
    shared.store_phone = "02-6";
    shared.store_addr = "역삼동 6";
    driver.AgencyStores().emplace("V-1", shared);

    struct Case {
        const char* agency;
        std::vector<std::string> row;
    };
    // Some families leave the store-code column empty. The Roadvoy address joins old_addr and
    // addr_desc with a space, and new_addr is not shown. The last three agencies all read the same
    // AgencyStores map.
    const Case cases[] = {
        {"로드보이", {"로드 김밥", "", "02-1", "역삼동 1 3층"}},
        {"레몬콜", {"비욘드 김밥", "", "02-2", "역삼동 2"}},
        {"생각대로", {"생각 김밥", "S-1", "02-3", "역삼동 3"}},
        {"와따", {"모아 김밥", "", "02-4", "역삼동 4"}},
        {"행복콜", {"콤바인 김밥", "", "02-5", "역삼동 5"}},
        {"배달요", {"배달요 김밥", "V-1", "02-6", "역삼동 6"}},
        {"딜리온", {"배달요 김밥", "V-1", "02-6", "역삼동 6"}},
        {"만나플래닛", {"배달요 김밥", "V-1", "02-6", "역삼동 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agency);
        // Rebinding replaces the previous binding, which is why each case lists exactly one row
        // even though the fixture's Daligo rows remain.
        BindMapLinkList(dialog, driver, c.agency);
        dialog.OnInitDialog();
        ASSERT_EQ(dialog.List().GetItemCount(), 1);
        EXPECT_EQ(Row(0), c.row);
    }
    // An agency of no family binds nothing.
    BindMapLinkList(dialog, driver, "바로고");
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.List().GetItemCount(), 0);
}

TEST_F(MapLinkDialogTest, SelectKeepsTheChosenCandidateOnly) {
    const int ended = Show([](CManageDeliveryMapLinkDlg& d) {
        // Marks row 1 as selected through its item state before 선택 is clicked. Afterwards only
        // "102" remains, and the list is emptied.
        d.List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        Click(d, "select");
    });
    EXPECT_EQ(ended, IDOK);
    EXPECT_EQ(DaligoNumbers(), std::vector<std::string>{"102"});
    EXPECT_EQ(dialog.List().GetItemCount(), 0);
}

TEST_F(MapLinkDialogTest, ARowIsChosenByClickingIt) {
    const int ended = Show([](CManageDeliveryMapLinkDlg& d) {
        CMyListCtrl& list = d.List();
        // Clicks the centre of row 2's first cell, which selects the third candidate, "103".
        const QRect cell = list.visualRect(list.model()->index(2, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        Click(d, "select");
    });
    EXPECT_EQ(ended, IDOK);
    EXPECT_EQ(DaligoNumbers(), std::vector<std::string>{"103"});
}

// Nothing chosen: nothing is left to link, and the link step asks nothing.
TEST_F(MapLinkDialogTest, SelectWithoutAChoiceLeavesNoCandidate) {
    // Even with no row chosen, 선택 ends with IDOK and clears every candidate.
    EXPECT_EQ(Show([](CManageDeliveryMapLinkDlg& d) { Click(d, "select"); }), IDOK);
    EXPECT_TRUE(driver.DaligoStores().empty());
    // With no candidates left, PrepareLink builds no request and gives an empty refusal text.
    const StoreLinkStart link = driver.PrepareLink("달리고 강남", "123");
    EXPECT_FALSE(link.request);
    EXPECT_EQ(link.refusal.text, "");
}

// 취소, Escape and closing the window all drop every candidate: the page links nothing.
TEST_F(MapLinkDialogTest, CancelEscapeAndCloseDropEveryCandidate) {
    // The three ways are the 취소 button, the Escape key and closing the window.
    const std::function<void(CManageDeliveryMapLinkDlg&)> ways[] = {
        [](CManageDeliveryMapLinkDlg& d) { Click(d, "cancel"); },
        [](CManageDeliveryMapLinkDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CManageDeliveryMapLinkDlg& d) { d.close(); },
    };
    int way = 0;
    for (const auto& close : ways) {
        SCOPED_TRACE(way++);
        // The rows are added again on each pass because the previous dismissal emptied the map.
        // The selection on row 0 does not keep anything.
        driver.DaligoStores().emplace("", DaligoRow("201", "a"));
        driver.DaligoStores().emplace("", DaligoRow("202", "b"));
        EXPECT_EQ(Show([&](CManageDeliveryMapLinkDlg& d) {
                      d.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                      close(d);
                  }),
                  IDCANCEL);
        EXPECT_TRUE(driver.DaligoStores().empty());
        EXPECT_EQ(dialog.List().GetItemCount(), 0);
    }
}

// The frame as the owner sees it, written to /tmp for a person to look at.
TEST_F(MapLinkDialogTest, LayoutAndScreenshot) {
    bool saved = false;
    Show([&](CManageDeliveryMapLinkDlg& d) {
        // Pins the fixed dialog size, then the geometry of the buttons, the list and the title.
        EXPECT_EQ(d.size(), QSize(500, 350));
        auto* select = d.findChild<CMyMfcButton*>("select");
        auto* cancel = d.findChild<CMyMfcButton*>("cancel");
        ASSERT_TRUE(select && cancel);
        EXPECT_EQ(select->text().toStdString(), "선택");
        EXPECT_EQ(cancel->text().toStdString(), "취소");
        EXPECT_EQ(select->geometry(), QRect(340, 310, 60, 20));
        EXPECT_EQ(cancel->geometry(), QRect(420, 310, 60, 20));
        EXPECT_EQ(d.List().geometry(), QRect(20, 70, 460, 220));
        EXPECT_EQ(d.findChild<QLabel*>("title")->text().toStdString(), "매핑매장 선택");
        const QImage image = d.grab().toImage();
        // Pixel checks on the grabbed frame: a black pixel at x=1 sits between dark pixels at x=0
        // and x=2 on row 100. Point (370, 312) lies inside the 선택 button's rectangle.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(26, 26, 26));
        EXPECT_EQ(image.pixelColor(1, 100), QColor(0, 0, 0));
        EXPECT_EQ(image.pixelColor(2, 100), QColor(26, 26, 26));
        EXPECT_EQ(image.pixelColor(370, 312), QColor(68, 68, 68));
        // A row is selected before the second grab, so the saved image shows the selection
        // highlight.
        d.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        saved = d.grab().save("/tmp/zentoba-map-link.png");
        Click(d, "cancel");
    });
    // The save result is checked after Show returns. It is set inside the scripted lambda, and any
    // ASSERT in that lambda only leaves the lambda, not the test.
    EXPECT_TRUE(saved);
}

}  // namespace
