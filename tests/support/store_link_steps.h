#pragma once
#include <string>
#include <vector>

#include "core/prompter.h"
#include "dispatch/store_link_driver.h"

// The delivery-agency page's code issue driven step by step on the test's thread, in the order
// the page takes the answers: every box through the Prompter (a TestPrompter answers them) and
// every link code the page's box would take, kept in order. The exchanges run here, not beside
// a window: the steps' own logic is what is under test.
class StoreLinkSteps {
  public:
    // The store 골목분식 with its business number, phone and address, selected in the page.
    CompanyRecord& AddStore(const std::string& name = "골목분식",
                            const std::string& bizNo = "123-45-67890") {
        CompanyRecord& store = page.stores.emplace_back();
        store.comp_nm = name;
        store.biz_no = bizNo;
        store.shop_phone = "02-555-0101";
        store.jibun_addr1 = "서울";
        store.jibun_addr2 = "강남구";
        store.jibun_addr3 = "역삼동";
        store.jibun_addr_num = "123-4";
        store.addr_detail = "3층";
        page.storeName = name;
        return store;
    }

    // 1 when stores were found or a mapping was requested; 0 after the boxes that say why not.
    int Search(const std::string& agency) {
        page.agencyName = agency;
        driver.ClearMappingRequested();
        StoreSearchStart start = driver.PrepareSearch(page);
        if (!start.request) {
            Show(start.refusal);
            return 0;
        }
        agencyName = start.request->agencyName;
        bizNo = start.request->bizNo;
        StoreSearchAnswer answer = RunStoreSearch(*start.request);
        driver.TakeSearch(answer);
        if (!answer.linkCode.empty()) linkCodes.push_back(answer.linkCode);
        for (const StoreLinkBox& box : answer.boxes) Show(box);
        p2p = answer.p2p;
        using Outcome = StoreSearchAnswer::Outcome;
        return answer.outcome == Outcome::Found || answer.outcome == Outcome::MappingRequested;
    }
    // 1 when linked: the question answered Yes and the agency took the link.
    int Link() {
        StoreLinkStart start = driver.PrepareLink(agencyName, bizNo);
        if (!start.request) {
            if (!start.refusal.text.empty()) Show(start.refusal);
            return 0;
        }
        if (Show(start.request->Question()) != IDYES) return 0;
        StoreLinkAnswer answer = RunStoreLink(*start.request);
        for (const StoreLinkBox& box : answer.boxes) Show(box);
        if (!answer.linkCode.empty()) linkCodes.push_back(answer.linkCode);
        return answer.linked ? 1 : 0;
    }

    StoreLinkPageCopy page;
    StoreLinkDriver driver;
    std::vector<std::string> linkCodes;
    // As the last search that went out had them.
    std::string agencyName;
    std::string bizNo;
    bool p2p = false;

  private:
    static int Show(const StoreLinkBox& box) {
        return ShowMessage(box.text, box.type, box.caption);
    }
};
