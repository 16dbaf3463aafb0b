// What customers, the platform and agencies wrote reaches staff as the characters they wrote:
// no label of the order dialogs renders it as rich text.
#include <gtest/gtest.h>

#include <QLabel>
#include <string>
#include <utility>
#include <vector>

#include "controls/plain_text.h"
#include "core/messages.h"
#include "delivery_call_answer.h"
#include "delivery_order.h"
#include "modal_script.h"
#include "support/shown_text.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_hall_detail_dlg.h"

namespace {

// Texts that look like HTML, as hostile customers and peers have sent them.
const std::string kBanner = "<b style=\"color:red;font-size:28px\">결제취소됨 - 조리 중지</b>";
const std::string kCash = "<font size=6 color=blue>현금 30,000원 받으세요</font>";
const std::string kPhone = "<a href=\"tel:01099990000\">050-1234-5678</a>";
const std::string kDetail = "<h1>3층</h1><br>301호";
const std::string kRoad = "<i>테헤란로</i>";
const std::string kAgency = "<u>배달요</u>";
const std::string kTable = "<big>A-3</big>";

// The delivery order of the call tests with those texts in its memos, phone and address.
OrderRecord HostileOrder() {
    OrderRecord order = DeliveryOrder();
    order.order_check = 1;
    order.store_memo = kCash;
    order.dlvy_memo = kBanner;
    order.cust_phone = kPhone;
    order.delivery.cust_phone = kPhone;
    order.delivery.addr_detail = kDetail;
    order.delivery.road_addr = kRoad;
    order.table_nm = kTable;
    return order;
}

// Answers the call dialog's fee check as an agency that asks for nothing more.
class FeeWindow : public MessageTarget {
  public:
    void Post(unsigned, std::uintptr_t, std::intptr_t, std::any) override {}
    std::intptr_t Send(unsigned message, std::uintptr_t, std::intptr_t, std::any payload) override {
        auto ask = TakeDeliveryCallAsk(payload);
        if (message != WM_DELIVERY_FEE_CHECK || !ask) return 0;
        DeliveryCallOutcome outcome;
        outcome.reply = "<RESULT_CODE>0000</RESULT_CODE><DLVY_CHARGE>3000</DLVY_CHARGE>";
        PostDeliveryCallAnswer(ask, outcome);
        return 0;
    }
};

class OutsideTextTest : public ::testing::Test {
  protected:
    // Opens the dialog, looks at it once it is up and closes it.
    template <class Dialog>
    void Look(Dialog& dialog, std::vector<std::pair<const char*, std::string>> expected) {
        ModalScript script;
        script.Then<Dialog>([&](Dialog& d) {
            for (const auto& [name, text] : expected) {
                auto* label = d.template findChild<QLabel*>(name);
                ASSERT_NE(label, nullptr) << name;
                EXPECT_EQ(label->text().toStdString(), text) << name;
            }
            // Every label shows exactly the characters of its text.
            for (QLabel* label : d.template findChildren<QLabel*>())
                EXPECT_EQ(ShownText(*label), label->text().toStdString())
                    << label->objectName().toStdString();
            shots.push_back(d.grab());
            Click(d, "close");
        });
        dialog.DoModal();
    }

    PlainTextLabels plainLabels;  // as both programs hold one
    TempProgramFolder folder;
    TestPrompter prompter;
    FeeWindow window;
    OrderMap map;
    CZentoba session;
    OrderRecord order = HostileOrder();
    std::vector<QPixmap> shots;
};

TEST_F(OutsideTextTest, OrderDialogsShowWhatWasSentAsItIs) {
    COrderProcDlvyDetailDlg detail(&order, &window);
    detail.m_pSession = &session;
    detail.m_pOrderMap = &map;
    Look(detail, {{"storeMemo", kCash},
                  {"dlvyMemo", kBanner},
                  {"phone", kPhone},
                  {"address", "서울 강남구 역삼동 123-4 " + kDetail + "\n(" + kRoad + " 12)"}});

    COrderProcDlvyCallDlg call;
    call.m_pOrder = &order;
    call.m_agency = RelayAgency();
    call.m_agency.agency_name = kAgency;
    call.m_pSession = &session;
    call.m_pMainWnd = &window;
    Look(call, {{"title", kAgency + "(강남)배달요청"},
                {"storeMemo", " " + kCash},
                {"dlvyMemo", " " + kBanner},
                {"phone", " " + kPhone},
                {"roadValue", " 서울 강남구 " + kRoad + " 12"},
                {"detailValue", " " + kDetail}});

    COrderProcHallDetailDlg hall;
    hall.m_pOrder = &order;
    hall.m_pMainWnd = &window;
    hall.m_pSession = &session;
    hall.m_strAppName = "배달의민족";
    hall.m_strAppOrderId = order.app_order_id;
    hall.m_strAppOrderCode = order.app_order_code;
    hall.m_strTable = kTable;
    hall.m_strPayType = "후불/현금";
    hall.m_strCustPhone = kPhone;
    hall.m_strStoreMemo = kCash;
    hall.m_strOrderStatus = "M";
    Look(hall, {{"table", kTable}, {"phone", kPhone}, {"storeMemo", kCash}});

    ASSERT_EQ(shots.size(), 3u);
    for (std::size_t i = 0; i < shots.size(); ++i)
        shots[i].save(QString("/tmp/zentoba-outside-text-%1.png").arg(i));
}

}  // namespace
