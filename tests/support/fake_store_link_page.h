#pragma once
#include <string>
#include <vector>

#include "dispatch/store_link_driver.h"

// The delivery-agency page as the store linking sees it: the boxes' texts and the stores as a
// test sets them, and every link code written into the page.
class FakeStoreLinkPage : public StoreLinkPage {
  public:
    std::string AgencyName() override { return agencyName; }
    std::string StoreName() override { return storeName; }
    std::vector<CompanyRecord> Stores() override { return stores; }
    void SetLinkCode(const std::string& linkCode) override { linkCodes.push_back(linkCode); }

    // The store 김밥천국 with its business number, phone and address, selected in the page.
    CompanyRecord& AddStore(const std::string& name = "김밥천국",
                            const std::string& bizNo = "123-45-67890") {
        CompanyRecord& store = stores.emplace_back();
        store.comp_nm = name;
        store.biz_no = bizNo;
        store.shop_phone = "02-555-0101";
        store.jibun_addr1 = "서울";
        store.jibun_addr2 = "강남구";
        store.jibun_addr3 = "역삼동";
        store.jibun_addr_num = "123-4";
        store.addr_detail = "3층";
        storeName = name;
        return store;
    }

    std::string agencyName;
    std::string storeName;
    std::vector<CompanyRecord> stores;
    std::vector<std::string> linkCodes;
};
