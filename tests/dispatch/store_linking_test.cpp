#include "dispatch/store_linking.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mock_clients.h"

namespace {

// A family client that offers its orders and its store search on one object, as every
// family with a store interface registers it.
class MoacallWithStores : public MockMoacall, public MoacallStoreLinking {
  public:
    int StoreSearch(const std::string& bizNo, CandidateList<StoreSearchRecord>& rows,
                    AgencyResultText& result) override {
        StoreSearchRecord row;
        row.field[moacall_row::arr_moacall_code] = "M-" + bizNo;
        rows.emplace(row.field[moacall_row::arr_moacall_code], row);
        result = {"0000", "OK"};
        return 0;
    }
    int StoreLink(std::string& storeCode, const std::string& moacallCode,
                  AgencyResultText&) override {
        storeCode += "@" + moacallCode;
        return 0;
    }
};

class StoreLinkingTest : public ::testing::Test {
  protected:
    ~StoreLinkingTest() override { RegisterAgencyClient(AgencyFamily::Moacall, nullptr); }
};

TEST_F(StoreLinkingTest, AFamilysStoreInterfaceIsFoundInTheRegistryOfItsOrders) {
    ASSERT_TRUE(RegisterAgencyClient(AgencyFamily::Moacall, std::make_unique<MoacallWithStores>()));
    const auto linking = FindAgencyClient<MoacallStoreLinking>(AgencyFamily::Moacall);
    ASSERT_NE(linking, nullptr);
    EXPECT_NE(FindAgencyClient<MoacallClient>(AgencyFamily::Moacall), nullptr);

    CandidateList<StoreSearchRecord> rows;
    AgencyResultText result;
    EXPECT_EQ(linking->StoreSearch(StoreSearchNumber(" 123-45 6789 "), rows, result), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "M-123456789");
    std::string storeCode = "S1";
    EXPECT_EQ(linking->StoreLink(storeCode, rows.begin()->first, result), 0);
    EXPECT_EQ(storeCode, "S1@M-123456789");

    // A client of the orders alone offers no store search, and another family's interface
    // is not found under this family.
    ASSERT_TRUE(RegisterAgencyClient(AgencyFamily::Moacall, std::make_unique<MockMoacall>()));
    EXPECT_EQ(FindAgencyClient<MoacallStoreLinking>(AgencyFamily::Moacall), nullptr);
    EXPECT_EQ(FindAgencyClient<DelionStoreLinking>(AgencyFamily::Delion), nullptr);
}

TEST(StoreSearchNumberTest, TheNumberIsTrimmedAndLosesItsHyphensAndBlanks) {
    EXPECT_EQ(StoreSearchNumber(" 1-2 3 "), "123");
    EXPECT_EQ(StoreSearchNumber("\t123-45-67890\r\n"), "1234567890");
    EXPECT_EQ(StoreSearchNumber("12\t3"), "12\t3");  // only the ends are trimmed
    EXPECT_EQ(StoreSearchNumber(""), "");
}

TEST(CandidateListTest, RowsAreOrderedByTheirKeysUtf16UnitsAndKeepTheOrderAdded) {
    CandidateList<AgencyStoreInfo> rows;
    auto add = [&rows](const std::string& code, const std::string& name) {
        AgencyStoreInfo row;
        row.store_code = code;
        row.store_name = name;
        rows.emplace(code, row);
    };
    add("B2", "second B2");
    add("A1", "a");
    add("B2", "third B2");
    add("\xef\xbc\xa1", "fullwidth A (U+FF21)");
    add("\xf0\x9f\x8d\x95", "pizza (U+1F355)");
    add("가", "hangul");
    add("", "empty");
    std::vector<std::string> names;
    for (const auto& [code, row] : rows) names.push_back(row.store_name);
    // U+1F355 is a surrogate pair (D83C DF55), which orders before U+FF21 in UTF-16 although
    // its UTF-8 bytes order after.
    EXPECT_EQ(names, (std::vector<std::string>{"empty", "a", "second B2", "third B2", "hangul",
                                               "pizza (U+1F355)", "fullwidth A (U+FF21)"}));

    const Utf16Order less;
    EXPECT_TRUE(less("a", "ab"));
    EXPECT_FALSE(less("ab", "a"));
    EXPECT_FALSE(less("a", "a"));
    EXPECT_TRUE(less("\xff", "\xef\xbc\xa1"));  // a stray byte stands for itself
}

}  // namespace
