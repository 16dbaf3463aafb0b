#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "fakes/fake_peer.h"
#include "settings/manage_company_dlg.h"
#include "settings/store_address_check.h"
#include "settings_fixture.h"

namespace {

class StorePageTest : public SettingsFixture {
  protected:
    // Two enabled stores and a disabled one, as the platform's store sync leaves them.
    void AddStores() {
        Sql("INSERT INTO s_comp (comp_nm, biz_no, owner_nm, shop_phone, jibun_addr1, jibun_addr2, "
            "jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, addr_detail, "
            "delivery_type, packing_discount, reservation_people_cnt, comp_enable) VALUES "
            "('골목분식', '123-45-67890', '홍길동', '02-555-0101', '서울', '강남구', '역삼동', '', "
            "'123-4', '테헤란로', '12', '3층', '11001', '1000', '4', 1),"
            "('골목분식 2호점', '222-22-22222', 'O''Neil', '02-555-0202', '서울', '서초구', "
            "'서초동', '우면', '55', '', '', '', '1000', '', '', 1),"
            "('문 닫은 가게', '333', '', '', '', '', '', '', '', '', '', '', '', '', '', 0);");
    }
    CManageCompanyDlg& Page() { return manage->CompanyPage(); }
    QLineEdit& Edit(const char* name) { return *Page().findChild<QLineEdit*>(name); }
    QCheckBox& OrderType(int kind) {
        return *Page().findChild<QCheckBox*>(QString("orderType%1").arg(kind));
    }
    void ClickRow(int row) {
        CMyListCtrl& list = Page().List();
        list.SetItemState(-1, 0, LVIS_SELECTED);
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        emit list.itemClicked(row, 1);
    }
};

// The enabled stores one a row, with their addresses and order types in words; after the load
// only the last row is selected.
TEST_F(StorePageTest, ListsTheEnabledStores) {
    AddStores();
    CManageDlg& dlg = OpenSettings();
    ASSERT_EQ(dlg.VisiblePage(), &Page());
    CMyListCtrl& list = Page().List();
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(Page().RowCount(), 2);
    const std::vector<std::vector<std::string>> expected = {
        {"1", "골목분식", "123-45-67890", "02-555-0101", "서울 강남구 역삼동 123-4",
         "배달 포장 테이블오더", "1000", "4"},
        {"2", "골목분식 2호점", "222-22-22222", "02-555-0202", "서울 서초구 서초동 우면 55",
         " 포장", "", ""},
    };
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(list.GetItemText(row, column).toStdString(), expected[row][column])
                << row << "," << column;
    const std::vector<std::string> captions = {"",           "가맹점 상호",  "사업자번호",
                                               "전화번호",   "주소",         "주문종류",
                                               "포장할인가", "방문예약 제한"};
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(list.model()->headerData(column, Qt::Horizontal).toString().toStdString(),
                  captions[column]);
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), 0u);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
    // A view: no editing function is offered, every box is read-only.
    for (const char* name : {"add", "delete", "save", "cancel", "sync", "jibunCheck", "roadCheck"})
        EXPECT_TRUE(Page().findChild<QWidget*>(name)->isHidden()) << name;
    for (const char* name : {"storeName", "bizNo", "phone", "jibun", "road", "addrDetail"})
        EXPECT_TRUE(Edit(name).isReadOnly()) << name;
    EXPECT_EQ(Page().findChild<QLabel*>("notice")->text().toStdString(),
              "※ 변경사항이 있을 시, 사장님 사이트에서 수정후\n   재로그인 하시기 바랍니다.");
    Shot(dlg, "settings_store_page");
}

// A click shows the store: owner and business number together, both addresses, the order types
// ticked; the boxes only show them.
TEST_F(StorePageTest, ClickShowsTheStoreAndTheOrderTypesStay) {
    AddStores();
    OpenSettings();
    ClickRow(0);
    EXPECT_EQ(Edit("storeName").text().toStdString(), "골목분식");
    EXPECT_EQ(Edit("bizNo").text().toStdString(), "홍길동 / 123-45-67890");
    EXPECT_EQ(Edit("owner").text().toStdString(), "");
    EXPECT_EQ(Edit("phone").text().toStdString(), "02-555-0101");
    EXPECT_EQ(Edit("jibun").text().toStdString(), "서울 강남구 역삼동 123-4");
    EXPECT_EQ(Edit("road").text().toStdString(), "서울 강남구 테헤란로 12");
    EXPECT_EQ(Edit("addrDetail").text().toStdString(), "3층");
    EXPECT_EQ(Edit("discount").text().toStdString(), "1000");
    EXPECT_EQ(Edit("reservation").text().toStdString(), "4");
    EXPECT_EQ(Page().OrderTypeFlags(), (std::array<int, 5>{1, 1, 0, 0, 1}));
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(OrderType(kind).isChecked(), kind == 0 || kind == 1 || kind == 4) << kind;
    // Filling the addresses marks both as not checked, as typing would.
    EXPECT_TRUE(Page().JibunNeedsCheck());
    EXPECT_TRUE(Page().RoadNeedsCheck());
    Shot(*manage, "settings_store_page_clicked");

    OrderType(2).click();
    OrderType(0).click();
    EXPECT_FALSE(OrderType(2).isChecked());
    EXPECT_TRUE(OrderType(0).isChecked());

    ClickRow(1);
    EXPECT_EQ(Edit("storeName").text().toStdString(), "골목분식 2호점");
    EXPECT_EQ(Edit("bizNo").text().toStdString(), "O'Neil / 222-22-22222");
    EXPECT_EQ(Edit("road").text().toStdString(), "서울 서초구");
    EXPECT_EQ(Page().OrderTypeFlags(), (std::array<int, 5>{0, 1, 0, 0, 0}));
}

TEST(StoreOrderTypes, WordsAndFlagsFromTheFiveDigits) {
    struct Case {
        const char* type;
        const char* words;
        std::array<int, 5> flags;
    } cases[] = {
        {"11001", "배달 포장 테이블오더", {1, 1, 0, 0, 1}},
        {"11111", "배달 포장 방문예약 배달예약 테이블오더", {1, 1, 1, 1, 1}},
        {"00000", "", {0, 0, 0, 0, 0}},
        {"", "", {0, 0, 0, 0, 0}},
        {"1000", " 포장", {0, 1, 0, 0, 0}},
        {"00110", " 방문예약 배달예약", {0, 0, 1, 1, 0}},
        {"10", " 배달예약", {0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrderTypeWords(c.type), c.words) << c.type;
        EXPECT_EQ(OrderTypeFlagsOf(c.type), c.flags) << c.type;
    }
}

TEST(StoreAddressTexts, PartsJoinedBySingleBlanks) {
    CompanyRecord store;
    store.jibun_addr1 = "서울";
    store.jibun_addr2 = "강남구";
    store.jibun_addr3 = "역삼동";
    store.jibun_addr_num = "123-4";
    store.road_addr = "테헤란로";
    EXPECT_EQ(JibunAddressText(store), "서울 강남구 역삼동 123-4");
    EXPECT_EQ(RoadAddressText(store), "서울 강남구 테헤란로");
}

// Enter and Escape on the page change nothing and close nothing.
TEST_F(StorePageTest, EnterAndEscapeLeaveThePage) {
    AddStores();
    CManageDlg& dlg = OpenSettings();
    ClickRow(0);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QTest::keyClick(&Edit("storeName"), key);
        QTest::keyClick(&Page(), key);
        QTest::keyClick(&dlg, key);
    }
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.VisiblePage(), &Page());
    EXPECT_EQ(Edit("storeName").text().toStdString(), "골목분식");
    EXPECT_EQ(mainWindow.announcements, 0);
}

// ---- The hidden editing functions, as they behave when called ----------------------------------

class StoreAddressCheckTest : public StorePageTest {
  protected:
    void SetUp() override {
        StorePageTest::SetUp();
        folder.SetSetting("network", "connect_to",
                          geocodePage.ConnectTo("status.maker.example", 80));
    }
    static std::string Document(const std::string& address, const std::string& road) {
        return R"({"documents":[{"address":{)" + address + "}" + road + "}]}";
    }
    // The store's parcel as the geocode page finds it.
    const std::string kYeoksam =
        Document(R"("region_1depth_name":"서울","region_2depth_name":"강남구",)"
                 R"("region_3depth_name":"역삼동","main_address_no":"123","sub_address_no":"4",)"
                 R"("x":"127.0366","y":"37.5006")",
                 R"(,"road_address":{"road_name":"테헤란로","main_building_no":"12"})");
    FakePeer geocodePage;
};

// The page's address check asks the geocode page with the address in code page 949 and takes
// the first document; the sub number is read under its name and under the older misspelling.
TEST_F(StoreAddressCheckTest, AddressPartsFromTheFirstDocument) {
    struct Case {
        const char* what;
        std::string reply;
        int result;
        const char* parcel;
        const char* road;
    } cases[] = {
        {"sub number",
         Document(R"("region_1depth_name":"서울","region_2depth_name":"강남구",)"
                  R"("region_3depth_name":"역삼동 대치","mountain_yn":"N","main_address_no":"123",)"
                  R"("sub_address_no":"4","x":"127.03","y":"37.50")",
                  R"(,"road_address":{"road_name":"테헤란로","main_building_no":"12",)"
                  R"("sub_building_no":"3"})"),
         0, "123-4", "테헤란로 12-3"},
        {"older misspelling, mountain",
         Document(R"("region_1depth_name":"서울","region_2depth_name":"강남구",)"
                  R"("region_3depth_name":"역삼동","mountain_yn":"y","main_address_no":"7",)"
                  R"("sub_adderss_no":"0","x":"127.03","y":"37.50")",
                  ""),
         0, "산7-0", ""},
        {"blank sub number",
         Document(
             R"("region_1depth_name":"서울","region_3depth_name":"역삼동",)"
             R"("main_address_no":"9","sub_address_no":" ","x":"1","y":"2")",
             R"(,"road_address":{"road_name":"언주로","main_building_no":"5","sub_building_no":""})"),
         0, "9", "언주로 5"},
        {"no document", R"({"documents":[]})", -2, "", ""},
        {"no position", Document(R"("region_1depth_name":"서울","main_address_no":"1")", ""), -1,
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geocodePage.Enqueue(FakeReply::Json(c.reply));
        CompanyRecord verified;
        EXPECT_EQ(CheckStoreAddress("서울 강남구 역삼동 123-4", verified), c.result);
        const RecordedRequest request = geocodePage.LastRequest();
        EXPECT_EQ(request.path, "/vorlanPOS/vorlan/map/t2_dgeocode_winhttp.html");
        EXPECT_EQ(request.query, "query=%bc%ad%bf%ef+%b0%ad%b3%b2%b1%b8+%bf%aa%bb%ef%b5%bf+123-4");
        if (c.result != 0) continue;
        EXPECT_EQ(verified.jibun_addr_num, c.parcel);
        EXPECT_EQ(verified.road_addr + (verified.road_addr_num.empty() ? "" : " ") +
                      verified.road_addr_num,
                  c.road);
    }
    EXPECT_TRUE(LogHas("Parsing Geocode Result parse fail."));
}

// Saving the store (hidden) checks the boxes in order, needs both addresses checked, and writes
// the store to s_comp, apostrophes included; the main window is told.
TEST_F(StoreAddressCheckTest, SaveChecksInOrderAndWritesTheStore) {
    AddStores();
    OpenSettings();
    ClickRow(0);
    CManageCompanyDlg& page = Page();
    Edit("owner").setText("O'Brien");
    Edit("storeName").setText("");
    page.OnBnClickedSave();
    Edit("storeName").setText("골목 '분식'");
    page.OnBnClickedSave();
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"가맹점상호를 입력해주세요.",
                                                          "지번 주소를 확인해주세요."}));

    geocodePage.Enqueue(FakeReply::Json(kYeoksam));
    page.OnBnClickedJibunCheck();
    Settle();
    EXPECT_FALSE(page.JibunNeedsCheck());
    EXPECT_FALSE(page.RoadNeedsCheck());
    EXPECT_EQ(Edit("road").text().toStdString(), "서울 강남구 테헤란로 12");
    ClickRow(0);
    Edit("owner").setText("O'Brien");
    Edit("storeName").setText("골목 '분식'");
    // The click filled the address boxes again: they need a check again.
    page.OnBnClickedSave();
    EXPECT_EQ(prompter.Texts().back(), "지번 주소를 확인해주세요.");
    geocodePage.Enqueue(FakeReply::Json(kYeoksam));
    page.OnBnClickedJibunCheck();
    Settle();
    page.OnBnClickedSave();
    EXPECT_EQ(mainWindow.announcements, 1);
    EXPECT_EQ(mainWindow.announcedHoldingStores, 0);  // told once the store list was let go
    EXPECT_EQ(Sql("SELECT comp_nm, owner_nm, jibun_addr_num, road_addr, gps_lan, gps_lat FROM "
                  "s_comp WHERE comp_id = 1;"),
              "골목 '분식'|O'Brien|123-4|테헤란로|127.0366|37.5006\n");
    // The reload shows the store as the table holds it.
    EXPECT_EQ(page.List().GetItemText(0, 1).toStdString(), "골목 '분식'");
}

// A failed check says so and empties the other box; the check stays owed.
TEST_F(StoreAddressCheckTest, FailedCheckEmptiesTheOtherBox) {
    AddStores();
    OpenSettings();
    ClickRow(0);
    geocodePage.Enqueue(FakeReply::Json(R"({"documents":[]})"));
    Page().OnBnClickedRoadCheck();
    Settle();
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"주소 변환 실패\n정확한 주소를 입력해주세요."}));
    EXPECT_EQ(Edit("jibun").text().toStdString(), "");
    EXPECT_TRUE(Page().JibunNeedsCheck());
    Edit("road").setText("");
    Page().OnBnClickedRoadCheck();
    EXPECT_EQ(prompter.Texts().back(), "주소를 입력해주세요.");
}

// Deleting (hidden) with no row selected still rewrites the table and tells the main window,
// having let the store list go: the window's reload takes the locks that come before it.
TEST_F(StorePageTest, DeleteWithoutSelectionStillAnnounces) {
    AddStores();
    OpenSettings();
    Page().List().SetItemState(-1, 0, LVIS_SELECTED);
    Page().OnBnClickedDelete();
    EXPECT_EQ(mainWindow.announcements, 1);
    EXPECT_EQ(Page().List().GetItemCount(), 2);
    ClickRow(0);
    Page().OnBnClickedDelete();
    EXPECT_EQ(mainWindow.announcements, 2);
    EXPECT_EQ(Sql("SELECT comp_nm FROM s_comp ORDER BY comp_id;"),
              "골목분식 2호점\n문 닫은 가게\n");
    EXPECT_EQ(Page().List().GetItemText(0, 1).toStdString(), "골목분식 2호점");
    EXPECT_EQ(mainWindow.announcedHoldingStores, 0);
}

// Two 추가 in a row leave one blank row at the end.
TEST_F(StorePageTest, TwoAddsLeaveOneBlankRow) {
    AddStores();
    OpenSettings();
    Page().OnBnClickedAdd();
    Page().OnBnClickedAdd();
    EXPECT_EQ(Page().List().GetItemCount(), 3);
    EXPECT_EQ(Page().List().GetItemText(2, 0).toStdString(), "3");
}

}  // namespace
