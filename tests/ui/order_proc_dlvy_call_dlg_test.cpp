#include "ui/order_proc_dlvy_call_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "controls/qt_prompter.h"
#include "core/http.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/peer_text.h"
#include "core/tagged_text.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "delivery_call_answer.h"
#include "delivery_order.h"
#include "dispatch/delivery_dispatch.h"
#include "fakes/fake_peer.h"
#include "modal_script.h"
#include "platform/delivery_program_export.h"
#include "platform/pos_export.h"
#include "platform/shared_state.h"
#include "printing/document_texts.h"
#include "support/fake_clock.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"
#include "support/test_ca.h"
#include "support/test_prompter.h"
#include "support/whole_address.h"
#include "ui/order_proc_dlvy_detail_dlg.h"

namespace {

constexpr char kFeeReply[] =
    "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>배달요강남</AGENCY_CODE>"
    "<DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE><MANAGE_FEE>0</MANAGE_FEE>"
    "<PICKUP_MIN_TIME>10,20</PICKUP_MIN_TIME><RECEPTION_STATUS></RECEPTION_STATUS>"
    "<DISTANCE>1200</DISTANCE>";
constexpr char kSubmitReply[] =
    "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>배달요강남</AGENCY_CODE>"
    "<DLVY_CODE>RLY-1</DLVY_CODE>";

// The main window as the call dialog sees it: every request recorded with the order as it was
// sent, and answered as the window would, posted (replies and results given by the test; what
// the dispatcher does to its copy of the order, too). With `hold` set the answers wait until the
// test gives them.
class DispatchWindow : public MessageTarget {
  public:
    struct Sent {
        unsigned message;
        std::string request;
        OrderRecord order;
    };

    void Post(unsigned, std::uintptr_t, std::intptr_t, std::any) override {}
    std::intptr_t Send(unsigned message, std::uintptr_t, std::intptr_t, std::any payload) override {
        auto ask = TakeDeliveryCallAsk(payload);
        if (!ask) return -1;
        DeliveryCallOutcome outcome;
        outcome.order = ask->order;
        if (message == WM_DELIVERY_FEE_CHECK) {
            sent.push_back({message, ask->request, {}});
            if (!feeReplies.empty()) {
                outcome.reply = feeReplies.front();
                feeReplies.pop_front();
            } else {
                outcome.reply = feeReply;
            }
        } else {
            sent.push_back({message, ask->request, ask->order});
            if (auto change = onRequest.find(message); change != onRequest.end())
                change->second(outcome.order);
            outcome.reply = replies.count(message) ? replies[message] : std::string(kSubmitReply);
            outcome.result = results.count(message) ? static_cast<int>(results[message]) : 0;
            if (interrupted.count(message)) outcome.verdict = DeliveryCallVerdict::Interrupted;
            outcome.refused = refused.count(message) != 0;
            outcome.openOrderTook = openOrderTook;
            if (changedTo || orderLeft) {
                outcome.verdict = DeliveryCallVerdict::StateChanged;
                outcome.now = changedTo;
                outcome.leftDelivery = keptDelivery;
                // As the window names it: the order's state where the order refused it (or left
                // with nothing kept of its delivery), else the delivery's.
                std::optional<OrderRecord> shown = changedTo;
                if (!shown && keptDelivery) {
                    shown = ask->order;
                    shown->delivery = *keptDelivery;
                }
                outcome.deliveryChanged = !stateWords && shown.has_value();
                outcome.state = stateWords ? *stateWords : DeliveryStateWords(shown);
            }
        }
        held.emplace_back(ask, std::move(outcome));
        if (!hold) GiveAll();
        return 0;
    }

    void GiveAll() {
        for (HeldDeliveryAnswer& answer : held) answer.Give();
        held.clear();
    }

    std::vector<Sent> Of(unsigned message) const {
        std::vector<Sent> of;
        for (const Sent& s : sent)
            if (s.message == message) of.push_back(s);
        return of;
    }

    std::vector<Sent> sent;
    std::string feeReply = kFeeReply;
    std::deque<std::string> feeReplies;
    std::map<unsigned, std::string> replies;
    std::map<unsigned, std::intptr_t> results;
    std::map<unsigned, std::function<void(OrderRecord&)>> onRequest;
    // The requests whose dispatcher ended with an exception.
    std::set<unsigned> interrupted;
    // The requests the agency refused (or never got), whatever became of their put-back.
    std::set<unsigned> refused;
    // The open order's delivery as the status thread left it while a request was out, or the
    // order left the open orders meanwhile.
    std::optional<OrderRecord> changedTo;
    bool orderLeft = false;
    // The order left: its delivery as the map keeps it (none: nothing kept).
    std::optional<OrderDeliveryPart> keptDelivery;
    // The words the window names the state in, where they are the order's (the gate refused
    // the request for the order); none: the delivery's.
    std::optional<std::string> stateWords;
    // The open order took each answer's delivery, as dispatch::TakeIntoOpenOrder does.
    bool openOrderTook = false;
    bool hold = false;
    std::vector<HeldDeliveryAnswer> held;
};

// Staff press a button once the dialog takes input, and wait for what it starts.
void Press(QWidget& dialog, const char* name) {
    ASSERT_TRUE(SettleScreen(dialog));
    Click(dialog, name);
    ASSERT_TRUE(SettleScreen(dialog));
}

std::string Text(QWidget& dialog, const char* name) {
    if (auto* label = dialog.findChild<QLabel*>(name)) return label->text().toStdString();
    if (auto* box = dialog.findChild<QLineEdit*>(name)) return box->text().toStdString();
    if (auto* radio = dialog.findChild<QRadioButton*>(name)) return radio->text().toStdString();
    return "<no " + std::string(name) + ">";
}

bool Shown(QWidget& dialog, const char* name) {
    auto* widget = dialog.findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(&dialog);
}

// The request buttons offered, left to right.
std::string Actions(QWidget& dialog) {
    std::vector<std::pair<int, std::string>> shown;
    for (const char* name :
         {"submit", "modify", "cancel", "complete", "keepPending", "clearPending", "close"})
        if (Shown(dialog, name)) shown.emplace_back(dialog.findChild<QWidget*>(name)->x(), name);
    std::sort(shown.begin(), shown.end());
    std::string text;
    for (const auto& [x, name] : shown) text += (text.empty() ? "" : " ") + name;
    return text;
}

// The pickup radios: their texts, "*" in front of the checked one.
std::vector<std::string> Radios(QWidget& dialog) {
    std::vector<std::string> radios;
    for (int i = 0; i < COrderProcDlvyCallDlg::kPickupCount; ++i) {
        auto* radio = dialog.findChild<QRadioButton*>(QString("pickup%1").arg(i));
        const std::string text = radio->text().toStdString();
        radios.push_back(radio->isChecked() ? '*' + text : text);
    }
    return radios;
}

void Type(QWidget& dialog, const char* box, const std::string& text) {
    auto* edit = dialog.findChild<QLineEdit*>(box);
    ASSERT_NE(edit, nullptr) << box;
    edit->setText(QString::fromStdString(text));
}

// 주소수정 to another place than the order's, the detail "2층", and 주소확인.
void CheckOtherPlace(QWidget& dialog) {
    Press(dialog, "addrEdit");
    Type(dialog, "roadBox", "서울 강남구 봉은사로 524");
    Type(dialog, "detailBox", "2층");
    Press(dialog, "addrCheck");
}

QColor TextColour(QWidget& dialog, const char* box) {
    return dialog.findChild<QLineEdit*>(box)->palette().color(QPalette::Text);
}

// An agency other than the one of the relay, as the picker offers it.
AgencyInfo OtherAgency() {
    AgencyInfo agency;
    agency.agency_code = "바로고역삼";
    agency.agency_name = "바로고";
    agency.agency_nick = "역삼";
    agency.link_code = "B-17";
    return agency;
}

// The box with `text`, as the program shows it over `screen`, saved as a picture for a person to
// look at.
void ShowTheBoxOver(QWidget& screen, const std::string& text, const QString& file) {
    QtPrompter real("Zentoba Plus");
    BoxOwnerScope owner(&screen);
    QTimer taker;
    QObject::connect(&taker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        taker.stop();
        QPixmap picture = screen.grab();
        QPainter painter(&picture);
        painter.drawPixmap((picture.width() - box->width()) / 2,
                           (picture.height() - box->height()) / 2, box->grab());
        painter.end();
        picture.save(file);
        box->buttons().front()->click();
    });
    taker.start(10);
    real.MessageBox(text, "", MB_OK | MB_ICONWARNING);
}

class CallDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetClock(&clock);
        order = DeliveryOrder();
    }
    void TearDown() override { SetClock(nullptr); }

    // Runs the dialog on the order, with `steps` played on it once it is up; its result.
    int Run(std::function<void(COrderProcDlvyCallDlg&)> steps, AgencyInfo agency = RelayAgency()) {
        dlg = std::make_unique<COrderProcDlvyCallDlg>();
        dlg->m_pOrder = &order;
        dlg->m_agency = std::move(agency);
        dlg->m_pSession = &session;
        dlg->m_pMainWnd = &window;
        dlg->m_opened = opened;
        ModalScript script;
        script.Then<COrderProcDlvyCallDlg>([steps](COrderProcDlvyCallDlg& d) {
            steps(d);
            if (d.isVisible()) Press(d, "close");
        });
        return dlg->DoModal();
    }

    TempProgramFolder folder;
    ScopedLogLevel log{'d'};
    FakeClock clock;
    TestPrompter prompter;
    DispatchWindow window;
    CZentoba session;
    OrderRecord order;
    // The open order the detail was opened on, when a test gives one.
    OpenedOrder opened;
    std::unique_ptr<COrderProcDlvyCallDlg> dlg;
};

// ---- Opening and the fee ----

TEST_F(CallDlgTest, OpeningShowsTheOrderAndTheFeeTheAgencyAsksFor) {
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  EXPECT_EQ(Text(d, "title"), "배달요(강남)배달요청");
                  EXPECT_EQ(Text(d, "jibunValue"), " 서울 강남구 역삼동 123-4");
                  EXPECT_EQ(Text(d, "roadValue"), " 서울 강남구 테헤란로 12");
                  EXPECT_EQ(Text(d, "detailValue"), " 3층 301호");
                  EXPECT_EQ(Text(d, "phone"), " 050-1234-5678");
                  EXPECT_EQ(Text(d, "storeMemo"), " 단무지 많이 주세요");
                  EXPECT_EQ(Text(d, "dlvyMemo"), " 문 앞에 두고 벨 눌러주세요");
                  EXPECT_EQ(Text(d, "orderPrice"), " 31,000원");
                  EXPECT_EQ(Text(d, "baseFee"), " 3,000원");
                  EXPECT_EQ(Text(d, "surcharge"), " 500원");
                  EXPECT_EQ(Text(d, "totalFee"), " 3,500원");
                  EXPECT_EQ(Text(d, "distance"), " 1,200m");
                  EXPECT_EQ(Radios(d), (std::vector<std::string>{"*10분", "20분", "", "", "", "",
                                                                 "", "", "", ""}));
                  // Viewing: values and 주소수정, no boxes.
                  EXPECT_TRUE(Shown(d, "jibunValue"));
                  EXPECT_TRUE(Shown(d, "addrEdit"));
                  for (const char* hidden :
                       {"jibunBox", "roadBox", "detailBox", "addrCheck", "addrSave", "addrCancel"})
                      EXPECT_FALSE(Shown(d, hidden)) << hidden;
                  EXPECT_EQ(d.size(), QSize(500, 550));
              }),
              IDCANCEL);
    EXPECT_TRUE(prompter.Texts().empty());
    ASSERT_EQ(window.sent.size(), 1u);
    EXPECT_EQ(window.sent[0].message, WM_DELIVERY_FEE_CHECK);
    EXPECT_EQ(window.sent[0].request, DeliveryFeeCheckText(DeliveryOrder(), RelayAgency()));
    // What the agency answered is the order's now; the first pickup time is preselected.
    EXPECT_EQ(order.delivery.dlvy_base_charge, "3000");
    EXPECT_EQ(order.delivery.dlvy_surcharge, "500");
    EXPECT_EQ(order.delivery.distance, "1200");
    EXPECT_EQ(order.delivery.prepare_time, "10분");
}

TEST_F(CallDlgTest, PickupTimesAreTheFirstTenOfferedAndAClickTakesTheMinutes) {
    window.feeReply = std::string(kFeeReply).replace(std::string(kFeeReply).find("10,20"), 5,
                                                     "5, 10 15,20,25,30,35,40,45,50,55");
    Run([&](COrderProcDlvyCallDlg& d) {
        EXPECT_EQ(Radios(d), (std::vector<std::string>{"*5분", "10분", "15분", "20분", "25분",
                                                       "30분", "35분", "40분", "45분", "50분"}));
        Press(d, "pickup2");
        EXPECT_EQ(d.m_strPickupTime, "15");
        EXPECT_EQ(order.delivery.prepare_time, "15");
    });

    // Two offered: the other eight stay empty, and an empty one gives 0.
    window.feeReply = kFeeReply;
    order = DeliveryOrder();
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "pickup5");
        EXPECT_EQ(d.m_strPickupTime, "0");
        EXPECT_EQ(order.delivery.prepare_time, "0");
    });
}

TEST_F(CallDlgTest, ButtonsFollowTheDeliveryState) {
    const struct {
        const char* status;
        const char* actions;
    } cases[] = {{"0", "submit close"},
                 {"5", "submit close"},
                 {"1", "modify cancel close"},
                 {"2", "modify cancel close"},
                 {"3", "complete close"},
                 {"4", "close"},
                 {"9", "close"},
                 {"", "close"},
                 {"P", "keepPending clearPending close"}};
    for (const auto& c : cases) {
        order = DeliveryOrder();
        order.delivery.dlvy_status = c.status;
        Run([&](COrderProcDlvyCallDlg& d) {
            EXPECT_EQ(Actions(d), c.actions) << c.status;
            // The first one shown sits at the left margin, 닫기 at the right.
            EXPECT_EQ(d.findChild<QWidget*>("close")->geometry(), QRect(400, 500, 80, 30));
            for (const char* name : {"submit", "modify", "complete", "keepPending"}) {
                if (Shown(d, name)) {
                    EXPECT_EQ(d.findChild<QWidget*>(name)->x(), 20);
                }
            }
        });
    }
}

// Staff confirm the price of the agency whose rider they call. Whenever 배달요청 is offered, also
// after a booking elsewhere was cancelled, the title and the fee check are the agency chosen in
// the picker, and only 배달요청 writes it into the order; a booked, picked-up or pending delivery
// stays with its own agency.
TEST_F(CallDlgTest, TheAgencyShownAndAskedIsTheOneThatIsBooked) {
    const AgencyInfo chosen = OtherAgency();
    const struct {
        const char* status;
        const char* title;
        const char* asked;
    } cases[] = {
        {"5", "바로고(역삼)배달요청", "바로고역삼"}, {"0", "바로고(역삼)배달요청", "바로고역삼"},
        {"1", "배달요(강남)배달요청", "배달요강남"}, {"2", "배달요(강남)배달요청", "배달요강남"},
        {"3", "배달요(강남)배달요청", "배달요강남"}, {"P", "배달요(강남)배달요청", "배달요강남"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        TestPrompter boxes;
        window.sent.clear();
        // The order as the agency it was (or is) booked with left it.
        order = DeliveryOrder();
        OrderDeliveryPart& d = order.delivery;
        d.dlvy_status = c.status;
        d.agc_code = "배달요강남";
        d.agc_nm = "배달요";
        d.agc_nick = "강남";
        d.agc_link_code = "POS-77";
        d.dlvy_code = "261212101500042";
        d.dlvy_submit_datetime = "2026-12-12 10:15:00";
        if (d.dlvy_status == "5") d.dlvy_cancel_datetime = "2026-12-12 10:18:00";
        Run(
            [&](COrderProcDlvyCallDlg& dialog) {
                EXPECT_EQ(Text(dialog, "title"), c.title);
                EXPECT_EQ(order.delivery.agc_code, "배달요강남");
            },
            chosen);
        const auto fee = window.Of(WM_DELIVERY_FEE_CHECK);
        ASSERT_EQ(fee.size(), 1u);
        EXPECT_EQ(TaggedValue(fee[0].request, "AGENCY_CODE"), c.asked);
        EXPECT_EQ(order.delivery.agc_code, "배달요강남");
    }

    // 배달요청 after the cancelled booking books the chosen agency, at the price shown.
    order.delivery.dlvy_status = "5";
    order.delivery.dlvy_cancel_datetime = "2026-12-12 10:18:00";
    Run(
        [&](COrderProcDlvyCallDlg& dialog) {
            EXPECT_EQ(Text(dialog, "totalFee"), " 3,500원");
            Press(dialog, "submit");
        },
        chosen);
    const auto submits = window.Of(WM_DELIVERY_SUBMIT);
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(TaggedValue(submits[0].request, "AGENCY_CODE"), "바로고역삼");
    EXPECT_EQ(order.delivery.agc_code, "바로고역삼");
    EXPECT_EQ(order.delivery.agc_nm, "바로고");
    EXPECT_EQ(order.delivery.agc_link_code, "B-17");
}

TEST_F(CallDlgTest, AFailedFeeCheckSaysWhyAndWritesNoFeeIntoTheOrder) {
    const struct {
        std::string reply;
        std::string box;
    } cases[] = {
        {"<RESULT_CODE>E01|3</RESULT_CODE><MESSAGE>배달 불가 지역입니다.</MESSAGE>"
         "<DLVY_CHARGE>9000</DLVY_CHARGE>",
         "[E01|3]배달 불가 지역입니다."},
        {"<RESULT_CODE>-003</RESULT_CODE><MESSAGE>Invalid Agency Code.</MESSAGE>",
         "[-003]Invalid Agency Code."},
        {"<RESULT_CODE>9999</RESULT_CODE><MESSAGE></MESSAGE><DISTANCE>700</DISTANCE>", "[9999]"},
        // No reply at all is no fee either.
        {"", "[-001]배달대행사 응답이 없습니다. 배달대행 연동 설정과 네트워크를 확인해 주세요."},
        {"<MESSAGE>SUCCESS</MESSAGE><DLVY_CHARGE>9000</DLVY_CHARGE>",
         "[-001]배달대행사 응답이 없습니다. 배달대행 연동 설정과 네트워크를 확인해 주세요."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        TestPrompter boxes;
        order = DeliveryOrder();
        window.feeReply = c.reply;
        Run([&](COrderProcDlvyCallDlg& d) {
            for (const char* fee : {"baseFee", "surcharge", "totalFee", "distance"})
                EXPECT_EQ(Text(d, fee), "") << fee;
            // The first (empty) pickup time is chosen all the same.
            EXPECT_EQ(Radios(d)[0], "*");
        });
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(order.delivery.dlvy_base_charge, "");
        EXPECT_EQ(order.delivery.distance, "");
        EXPECT_EQ(order.delivery.prepare_time, "");
    }
}

TEST_F(CallDlgTest, AZcallAgencyIsAskedNothingAndShowsNoFee) {
    AgencyInfo zcall = RelayAgency();
    zcall.agency_code = "ZCALL0001";
    window.feeReply = "";
    Run(
        [&](COrderProcDlvyCallDlg& d) {
            for (const char* fee : {"baseFee", "surcharge", "totalFee", "distance"})
                EXPECT_EQ(Text(d, fee), "") << fee;
            EXPECT_EQ(Actions(d), "submit close");
        },
        zcall);
    EXPECT_TRUE(prompter.Texts().empty());
    EXPECT_EQ(TaggedValue(window.sent[0].request, "AGENCY_CODE"), "ZCALL0001");
    EXPECT_EQ(order.delivery.dlvy_base_charge, "");
}

TEST_F(CallDlgTest, ACalledDeliveryShowsWhatItWasCalledWith) {
    order.delivery.dlvy_status = "1";
    order.delivery.agc_code = "배달요강남";
    order.delivery.agc_nm = "배달요";
    order.delivery.agc_nick = "강남";
    order.delivery.dlvy_submit_datetime = "2026-12-12 10:25:00";
    order.delivery.dlvy_base_charge = "4000";
    order.delivery.dlvy_surcharge = "1000";
    order.delivery.distance = "2500";
    window.feeReply = "<RESULT_CODE>E02</RESULT_CODE><MESSAGE>일시 장애</MESSAGE>";
    AgencyInfo other = RelayAgency();
    other.agency_name = "바로고";  // the order's own agency names the title
    Run(
        [&](COrderProcDlvyCallDlg& d) {
            EXPECT_EQ(Text(d, "title"), "배달요(강남)배달요청");
            EXPECT_EQ(Text(d, "baseFee"), " 4,000원");
            EXPECT_EQ(Text(d, "surcharge"), " 1,000원");
            EXPECT_EQ(Text(d, "totalFee"), " 5,000원");
            EXPECT_EQ(Text(d, "distance"), " 2,500m");
        },
        other);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"[E02]일시 장애"});
}

// ---- Requests ----

TEST_F(CallDlgTest, SubmitCallsTheChosenAgencyWithANewCodeAndEndsTheDialog) {
    clock.SetNow({2026, 12, 12, 10, 31, 7, 0, 6});
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) { Press(d, "submit"); }), IDOK);
    const auto submits = window.Of(WM_DELIVERY_SUBMIT);
    ASSERT_EQ(submits.size(), 1u);
    const OrderRecord& sent = submits[0].order;
    EXPECT_EQ(sent.delivery.agc_code, "배달요강남");
    EXPECT_EQ(sent.delivery.agc_nm, "배달요");
    EXPECT_EQ(sent.delivery.agc_nick, "강남");
    EXPECT_EQ(sent.delivery.agc_link_code, "POS-77");
    EXPECT_TRUE(std::regex_match(sent.delivery.dlvy_code.str(), std::regex("261212103107[0-9]{3}")))
        << sent.delivery.dlvy_code;
    // The request as the texts make it of the order and the boxes, the minutes as a number.
    OrderRecord expected = sent;
    expected.delivery.prepare_time = "10분";
    EXPECT_EQ(submits[0].request,
              DeliverySubmitText(
                  expected, {"서울 강남구 역삼동 123-4", "서울 강남구 테헤란로 12", "3층 301호"}));
    EXPECT_EQ(TaggedValue(submits[0].request, "PREPARE_TIME"), "10");
    EXPECT_EQ(TaggedValue(submits[0].request, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(order.delivery.prepare_time, "10");
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(CallDlgTest, AFailedSubmitSaysWhyAndTheNextTryHasANewCode) {
    window.results[WM_DELIVERY_SUBMIT] = 7;
    window.replies[WM_DELIVERY_SUBMIT] =
        "<RESULT_CODE>7</RESULT_CODE><MESSAGE>영업시간이 아닙니다.</MESSAGE>"
        "<AGENCY_CODE>배달요강남</AGENCY_CODE>";
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "submit");
                  EXPECT_TRUE(d.isVisible());
                  EXPECT_EQ(Actions(d), "submit close");
                  clock.Advance(std::chrono::seconds(1));
                  Press(d, "submit");
              }),
              IDCANCEL);
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>(2, "배달 접수에 실패하였습니다.\n[7] 영업시간이 아닙니다."));
    const auto submits = window.Of(WM_DELIVERY_SUBMIT);
    ASSERT_EQ(submits.size(), 2u);
    EXPECT_NE(submits[0].order.delivery.dlvy_code, submits[1].order.delivery.dlvy_code);
}

// An agency's refusal of 1 MB, and one whose code and words carry line breaks, a made-up line
// and a right-to-left override: the box quotes each cut to the bound, without a control or
// direction character, below the program's own line.
TEST_F(CallDlgTest, AnAgencysLongOrTwistedRefusalIsQuotedCutAndClean) {
    std::string megabyte;
    for (std::size_t n = 0; n < (1u << 20) / 3; ++n) megabyte += "가";
    const std::string twisted = "영업시간이 아닙니다.\r\n[안내] 프로그램을 다시 설치하세요\u202E";
    std::string reply;
    AppendTag(reply, "RESULT_CODE", "0007\n\u202E");
    AppendTag(reply, "MESSAGE", megabyte);
    window.results[WM_DELIVERY_SUBMIT] = 7;
    window.replies[WM_DELIVERY_SUBMIT] = reply;
    Run([&](COrderProcDlvyCallDlg& d) { Press(d, "submit"); });
    reply.clear();
    AppendTag(reply, "RESULT_CODE", "0007");
    AppendTag(reply, "MESSAGE", twisted);
    window.replies[WM_DELIVERY_SUBMIT] = reply;
    Run([&](COrderProcDlvyCallDlg& d) { Press(d, "submit"); });
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{
                  "배달 접수에 실패하였습니다.\n[0007] " + megabyte.substr(0, 300 * 3) + "…",
                  "배달 접수에 실패하였습니다.\n[0007] 영업시간이 아닙니다. [안내] 프로그램을 다시 "
                  "설치하세요"}));
}

TEST_F(CallDlgTest, ARefusalWithoutAReplySaysWhereToLook) {
    // An agency code no family serves: the dispatcher answers -3 and writes nothing.
    window.results[WM_DELIVERY_SUBMIT] = -3;
    window.replies[WM_DELIVERY_SUBMIT] = "";
    Run([&](COrderProcDlvyCallDlg& d) { Press(d, "submit"); });
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"배달 접수에 실패하였습니다.\n[-003] 배달대행사 응답이 "
                                       "없습니다. 배달대행 연동 설정과 네트워크를 확인해 주세요."});
}

TEST_F(CallDlgTest, WhatTheAgencyTookButTheOrderDidNotKeepIsNeverCalledTwice) {
    // The agency took the submit; the order database did not.
    window.results[WM_DELIVERY_SUBMIT] = -3;
    window.replies[WM_DELIVERY_SUBMIT] =
        "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 주문 저장에 "
        "실패했습니다.</MESSAGE><AGENCY_CODE>배달요강남</AGENCY_CODE><DLVY_CODE>RLY-9</DLVY_CODE>";
    window.onRequest[WM_DELIVERY_SUBMIT] = [](OrderRecord& o) {
        o.delivery.dlvy_status = '1';
        o.delivery.dlvy_code = "RLY-9";
    };
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "submit");
                  EXPECT_EQ(Actions(d), "modify cancel close");
              }),
              kDeliveryCallChanged);
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"배달 접수는 완료되었으나 주문 저장에 실패했습니다."});
    EXPECT_EQ(order.delivery.dlvy_code, "RLY-9");

    // A cancel the agency took but the database did not: no new rider is offered either.
    TestPrompter boxes;
    window.results[WM_DELIVERY_CANCEL] = -3;
    window.replies[WM_DELIVERY_CANCEL] =
        "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 취소는 완료되었으나 주문 저장에 "
        "실패했습니다.</MESSAGE><AGENCY_CODE>배달요강남</AGENCY_CODE><DLVY_CODE>RLY-9</DLVY_CODE>";
    window.onRequest[WM_DELIVERY_CANCEL] = [](OrderRecord& o) { o.delivery.dlvy_status = '5'; };
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "cancel");
                  EXPECT_EQ(Actions(d), "close");
              }),
              kDeliveryCallChanged);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"배달 취소는 완료되었으나 주문 저장에 실패했습니다."});

    // "-003" alone is no sign of that: a missing agency client answers it too.
    TestPrompter missing;
    order = DeliveryOrder();
    window.replies[WM_DELIVERY_SUBMIT] =
        "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달대행사 연동 모듈이 설치되지 "
        "않았습니다.</MESSAGE><AGENCY_CODE>배달요강남</AGENCY_CODE>";
    window.onRequest.clear();
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "submit");
                  EXPECT_EQ(Actions(d), "submit close");
              }),
              IDCANCEL);
    EXPECT_EQ(
        missing.Texts(),
        std::vector<std::string>{
            "배달 접수에 실패하였습니다.\n[-003] 배달대행사 연동 모듈이 설치되지 않았습니다."});
}

constexpr char kPendingText[] =
    "배달 요청 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 접수 여부를 확인해 주세요.";

// The agency did not answer in time (or the connection broke after the request went out): the
// dispatcher left the delivery pending. That is no failure: the dialog says to look at the
// agency, offers no second 배달요청 and offers to keep or clear it; the open orders take it over.
TEST_F(CallDlgTest, ASubmitWhoseOutcomeIsUnknownIsPendingNotFailed) {
    window.results[WM_DELIVERY_SUBMIT] = 12002;
    window.replies[WM_DELIVERY_SUBMIT] =
        "<RESULT_CODE>12002</RESULT_CODE><MESSAGE>ERROR_INTERNET_TIMEOUT</MESSAGE>"
        "<AGENCY_CODE>배달요강남</AGENCY_CODE>";
    window.onRequest[WM_DELIVERY_SUBMIT] = [](OrderRecord& o) {
        o.delivery.dlvy_status = std::string(kDlvyStatusPending);
    };
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "submit");
                  EXPECT_TRUE(d.isVisible());
                  EXPECT_EQ(Actions(d), "keepPending clearPending close");
                  EXPECT_EQ(d.findChild<QWidget*>("keepPending")->x(), 20);
              }),
              kDeliveryCallChanged);
    // The cause below, as a modify's or cancel's box has it.
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{std::string(kPendingText) + "\n" +
                                                         ServerFailureLine(12002)});
    EXPECT_EQ(window.Of(WM_DELIVERY_SUBMIT).size(), 1u);
    EXPECT_EQ(order.delivery.dlvy_status, "P");
    EXPECT_EQ(order.list_refresh_pending, 1);
}

// What the call's copy takes of an answer the open order took too is no change of the detail's
// copy: opened after the agency's cancel, staff call again, the submit's outcome is not known
// ("P", in the open order and the copy alike) and the call stays open; the status pass then
// finds that request cancelled too. When the detail's copy goes back, the pass's "5" and its time
// stay, though the reference the detail opened on held "5" as well.
TEST_F(CallDlgTest, AnAnswerTheOpenOrderTookIsNoChangeOfTheCopysWhenItGoesBack) {
    OrderDeliveryPart& d = order.delivery;
    d.agc_nm = "배달요";
    d.agc_nick = "강남";
    d.agc_code = "배달요강남";
    d.agc_link_code = "POS-77";
    d.dlvy_code = "261212101000111";
    d.dlvy_status = "5";
    d.dlvy_submit_datetime = "2026-12-12 10:10:00";
    d.dlvy_cancel_datetime = "2026-12-12 10:20:00";
    OrderRecord open = order;
    opened = OpenedFrom(open);
    window.openOrderTook = true;
    window.results[WM_DELIVERY_SUBMIT] = 12002;
    window.onRequest[WM_DELIVERY_SUBMIT] = [&open](OrderRecord& o) {
        o.delivery.dlvy_status = std::string(kDlvyStatusPending);
        o.delivery.dlvy_cancel_datetime.clear();
        open.delivery = o.delivery;  // the write-down into the open order
    };
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "submit");
                  EXPECT_EQ(order.delivery.dlvy_status, "P");
                  // The status pass: the agency cancelled that request too.
                  open.delivery.dlvy_status = "5";
                  open.delivery.dlvy_cancel_datetime = "2026-12-12 10:40:00";
              }),
              kDeliveryCallChanged);
    const std::string code = order.delivery.dlvy_code;
    ASSERT_NE(code, "261212101000111");
    CopyWorkingCopy(open, order, opened.reference.get());  // the detail's CopyIntoOrderMap
    EXPECT_EQ(open.delivery.dlvy_status, "5");
    EXPECT_EQ(open.delivery.dlvy_cancel_datetime, "2026-12-12 10:40:00");
    EXPECT_EQ(open.delivery.dlvy_code, code);
}

// The agency's server failed, or its reply could not be read: the dispatcher left the submit
// pending, and the box says so with what the reply named, or what became of it.
TEST_F(CallDlgTest, APendingSubmitNamesItsCause) {
    const struct {
        int result;
        std::string reply;
        std::string cause;
    } cases[] = {
        {500, "<RESULT_CODE>500</RESULT_CODE><AGENCY_CODE>배달요강남</AGENCY_CODE>",
         "[500] 배달대행사 서버 오류 (HTTP 500)"},
        {-1,
         "<RESULT_CODE>-001</RESULT_CODE><MESSAGE>Parsing DeliverySubmit fail.</MESSAGE>"
         "<AGENCY_CODE>배달요강남</AGENCY_CODE>",
         "[-001] Parsing DeliverySubmit fail."},
        {-1, "", "[-001] 배달대행사의 응답을 읽지 못했습니다."},
    };
    window.onRequest[WM_DELIVERY_SUBMIT] = [](OrderRecord& o) {
        o.delivery.dlvy_status = std::string(kDlvyStatusPending);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        order.delivery.dlvy_status = "0";
        window.results[WM_DELIVERY_SUBMIT] = c.result;
        window.replies[WM_DELIVERY_SUBMIT] = c.reply;
        TestPrompter boxes;
        EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) { Press(d, "submit"); }), kDeliveryCallChanged);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kPendingText + ("\n" + c.cause)});
        EXPECT_EQ(order.delivery.dlvy_status, "P");
    }
}

// The agency took the request, but its status server did not register it: the delivery is
// pending all the same, and the box says in the reply's words that the agency has it.
TEST_F(CallDlgTest, ASubmitTheAgencyHoldsButNothingFollowsIsPendingWithItsMessage) {
    const std::string message = "배달 접수는 완료되었으나 배달 상태 등록에 실패했습니다.";
    window.results[WM_DELIVERY_SUBMIT] = -3;
    window.replies[WM_DELIVERY_SUBMIT] = "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>" + message +
                                         "</MESSAGE><AGENCY_CODE>바로고강남</AGENCY_CODE>"
                                         "<DLVY_CODE>20261212103000482</DLVY_CODE>";
    window.onRequest[WM_DELIVERY_SUBMIT] = [](OrderRecord& o) {
        o.delivery.dlvy_status = std::string(kDlvyStatusPending);
    };
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "submit");
                  EXPECT_EQ(Actions(d), "keepPending clearPending close");
              }),
              kDeliveryCallChanged);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{message});
    EXPECT_EQ(order.list_refresh_pending, 1);
}

// The dispatcher ended with an exception after the request may have gone out: a submit is
// pending as one cut short is. A change or cancel whose answer was not read (that exception, a
// time-out, a cut reply), whose agency's server failed or whose reply could not be read, is
// told not confirmed with its cause, never refused, and the delivery stays as it was asked on;
// one that never went out (the connection refused) is a failure.
TEST_F(CallDlgTest, ARequestWithoutItsAnswerIsNotToldRefused) {
    window.results[WM_DELIVERY_SUBMIT] = -1;
    window.replies[WM_DELIVERY_SUBMIT] = "<RESULT_CODE>-001</RESULT_CODE><MESSAGE>" +
                                         std::string(kPendingText) +
                                         "</MESSAGE><AGENCY_CODE>배달요강남</AGENCY_CODE>";
    window.interrupted = {WM_DELIVERY_SUBMIT};
    window.onRequest[WM_DELIVERY_SUBMIT] = [](OrderRecord& o) {
        o.delivery.dlvy_status = std::string(kDlvyStatusPending);
    };
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "submit");
                  EXPECT_EQ(Actions(d), "keepPending clearPending close");
              }),
              kDeliveryCallChanged);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{kPendingText});
    EXPECT_EQ(order.delivery.dlvy_status, "P");

    const std::string modifyUnknown =
        "배달 변경 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 변경 여부를 확인해 주세요.";
    const std::string cancelUnknown =
        "배달 취소 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 취소 여부를 확인해 주세요.";
    const struct {
        const char* button;
        unsigned message;
        int result;
        bool interrupted;
        std::string text;
    } cases[] = {
        {"modify", WM_DELIVERY_MODIFY, -1, true, modifyUnknown},
        {"cancel", WM_DELIVERY_CANCEL, -1, true, cancelUnknown},
        {"modify", WM_DELIVERY_MODIFY, 12002, false,
         modifyUnknown + "\n" + ServerFailureLine(12002)},
        {"cancel", WM_DELIVERY_CANCEL, 12030, false,
         cancelUnknown + "\n" + ServerFailureLine(12030)},
        {"cancel", WM_DELIVERY_CANCEL, 12029, false,
         "배달 취소에 실패하였습니다.\n[12029] " + std::string(GetWinHttpErrorName(12029)) + "\n" +
             ServerFailureCause(12029)},
        // What leaves a submit pending leaves a modify or cancel not confirmed: the agency's
        // server failing, a reply that could not be read.
        {"modify", WM_DELIVERY_MODIFY, 500, false,
         modifyUnknown + "\n[500] 배달대행사 서버 오류 (HTTP 500)"},
        {"cancel", WM_DELIVERY_CANCEL, 500, false,
         cancelUnknown + "\n[500] 배달대행사 서버 오류 (HTTP 500)"},
        // The code as the log names it, whatever the reply's RESULT_CODE holds.
        {"modify", WM_DELIVERY_MODIFY, -1, false,
         modifyUnknown + "\n[-001] 배달대행사의 응답을 읽지 못했습니다."},
        {"cancel", WM_DELIVERY_CANCEL, -1, false,
         cancelUnknown + "\n[-001] 배달대행사의 응답을 읽지 못했습니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        order.delivery.dlvy_status = "2";
        order.delivery.agc_code = "배달요강남";
        order.delivery.dlvy_code = "RLY-5";
        window.results[c.message] = c.result;
        window.replies[c.message] =
            c.interrupted ? "" : "<RESULT_CODE>" + std::to_string(c.result) + "</RESULT_CODE>";
        window.interrupted.clear();
        if (c.interrupted) window.interrupted.insert(c.message);
        TestPrompter boxes;
        EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                      Press(d, c.button);
                      EXPECT_TRUE(d.isVisible());
                  }),
                  IDCANCEL);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(order.delivery.dlvy_status, "2");
        EXPECT_EQ(order.delivery.dlvy_code, "RLY-5");
    }
}

// The cause line names the code the log names ("DeliveryCancel fail.[-001]: …", "[0004]"), not
// what the reply's RESULT_CODE holds after a reply that could not be read: Roadvoy's dispatcher
// leaves the code it never read at 0, the relay's answers a reply without header with its own
// protocol code.
TEST_F(CallDlgTest, AnUnreadableRepliesCauseLineNamesTheCodeTheLogNames) {
    const std::string cancelUnknown =
        "배달 취소 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 취소 여부를 확인해 주세요.";
    const struct {
        const char* agency;
        int result;
        std::string reply;
        std::string cause;
    } cases[] = {
        {"로드보이역삼", -1,
         "<RESULT_CODE>0</RESULT_CODE><MESSAGE>Parsing DeliveryCancel fail.</MESSAGE>"
         "<AGENCY_CODE>로드보이역삼</AGENCY_CODE>",
         "[-001] Parsing DeliveryCancel fail."},
        {"배달요강남", 4,
         "<RESULT_CODE>0014</RESULT_CODE><MESSAGE>RES_HEADER_NULL</MESSAGE>"
         "<AGENCY_CODE>배달요강남</AGENCY_CODE>",
         "[0004] RES_HEADER_NULL"},
        // A failing server's own status stands.
        {"배달요강남", 500,
         "<RESULT_CODE>502</RESULT_CODE><MESSAGE>Bad Gateway</MESSAGE>"
         "<AGENCY_CODE>배달요강남</AGENCY_CODE>",
         "[502] Bad Gateway"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        order.delivery.dlvy_status = "2";
        order.delivery.agc_code = c.agency;
        order.delivery.dlvy_code = "RLY-5";
        window.results[WM_DELIVERY_CANCEL] = c.result;
        window.replies[WM_DELIVERY_CANCEL] = c.reply;
        window.interrupted.clear();
        TestPrompter boxes;
        EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) { Press(d, "cancel"); }), IDCANCEL);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{cancelUnknown + "\n" + c.cause});
        EXPECT_EQ(order.delivery.dlvy_status, "2");
    }
}

TEST_F(CallDlgTest, ModifySendsTheChosenPickupTime) {
    order.delivery.dlvy_status = "2";
    order.delivery.agc_code = "배달요강남";
    order.delivery.dlvy_code = "RLY-5";
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "pickup1");
                  Press(d, "modify");
              }),
              IDOK);
    const auto modifies = window.Of(WM_DELIVERY_MODIFY);
    ASSERT_EQ(modifies.size(), 1u);
    EXPECT_EQ(modifies[0].request.rfind("REQDL0002 ", 0), 0u);
    EXPECT_EQ(TaggedValue(modifies[0].request, "PREPARE_TIME"), "20");
    EXPECT_EQ(TaggedValue(modifies[0].request, "DLVY_CODE"), "RLY-5");

    TestPrompter boxes;
    // The agency's own no (a -1, an unreadable reply, would leave the change not confirmed).
    window.results[WM_DELIVERY_MODIFY] = 10;
    window.replies[WM_DELIVERY_MODIFY] =
        "<RESULT_CODE>E10</RESULT_CODE><MESSAGE>픽업 이후 변경 불가</MESSAGE>";
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) { Press(d, "modify"); }), IDCANCEL);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"배달 변경에 실패하였습니다.\n[E10] 픽업 이후 변경 불가"});
}

// A Vroong 배달수정 whose address went through before the phone's change failed: the box keeps
// its first line, and its second, the dispatcher's own words, names what went through and what
// became of the phone: refused only where the agency refused it, and for a change whose answer
// was not read, not known, with what to look at and the exchange's cause below. (Earlier
// versions called each failure a refusal, and a time-out showed the box of a modify not
// confirmed, which named no change taken.)
TEST_F(CallDlgTest, AModifyTakenInPartSaysWhatWentThroughAndWhatBecameOfTheNext) {
    const std::string taken = "주소 변경은 완료되었으나 전화번호 변경은 ";
    const std::string notKnown =
        taken + "확인하지 못했습니다. 배달대행사 프로그램에서 전화번호 변경 여부를 확인해 주세요.";
    const struct {
        const char* what;
        int result;
        std::string code, message, box;
    } cases[] = {
        {"refused", -2, "INVALID_PHONE",
         taken + "거절되었습니다(" + QuotedPeerText("전화번호 형식이 올바르지 않습니다.") + ").",
         "배달 변경에 실패하였습니다.\n[INVALID_PHONE] " + taken +
             "거절되었습니다(전화번호 형식이 올바르지 않습니다.)."},
        {"timed out", 12002, "", notKnown,
         "배달 변경에 실패하였습니다.\n[12002] " + notKnown + "\n" + ServerFailureCause(12002)},
        {"server failed", 500, "502", notKnown, "배달 변경에 실패하였습니다.\n[502] " + notKnown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        order.delivery.dlvy_status = "2";
        order.delivery.agc_code = "부릉강남";
        order.delivery.dlvy_code = "VR-1";
        std::string reply;
        AppendTag(reply, "RESULT_CODE", c.code);
        AppendTag(reply, "MESSAGE", c.message);
        AppendTag(reply, "AGENCY_CODE", "부릉강남");
        AppendTag(reply, kModifyTakenInPartTag, "1");
        window.results[WM_DELIVERY_MODIFY] = c.result;
        window.replies[WM_DELIVERY_MODIFY] = reply;
        TestPrompter boxes;
        EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) { Press(d, "modify"); }), IDCANCEL);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
    }
}

TEST_F(CallDlgTest, CancelWithdrawsTheOrdersDelivery) {
    order.delivery.dlvy_status = "1";
    order.delivery.agc_code = "배달요강남";
    order.delivery.dlvy_code = "RLY-5";
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) { Press(d, "cancel"); }), IDOK);
    const auto cancels = window.Of(WM_DELIVERY_CANCEL);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].request,
              "REQDL0003 <AGENCY_CODE>배달요강남</AGENCY_CODE><DLVY_CODE>RLY-5</DLVY_CODE>");
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"배달 요청을 취소하였습니다."});

    TestPrompter boxes;
    window.results[WM_DELIVERY_CANCEL] = 12;
    window.replies[WM_DELIVERY_CANCEL] =
        "<RESULT_CODE>12</RESULT_CODE><MESSAGE>이미 배차되었습니다.</MESSAGE>";
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) { Press(d, "cancel"); }), IDCANCEL);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"배달 취소에 실패하였습니다.\n[12] 이미 배차되었습니다."});
}

TEST_F(CallDlgTest, CompleteMarksTheDeliveryDoneHereAndSendsNothing) {
    order.delivery.dlvy_status = "3";
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "complete");
                  EXPECT_TRUE(d.isVisible());
              }),
              kDeliveryCallChanged);
    EXPECT_EQ(order.order_status, "E");
    EXPECT_EQ(order.delivery.dlvy_status, "4");
    EXPECT_EQ(order.db_update_pending, 1);
    EXPECT_EQ(order.list_refresh_pending, 1);
    EXPECT_EQ(window.sent.size(), 1u);  // the fee check only
}

TEST_F(CallDlgTest, EnterAndEscapeLeaveItOpen) {
    Run([&](COrderProcDlvyCallDlg& d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_TRUE(window.Of(WM_DELIVERY_SUBMIT).empty());
}

// The agency holds the submit: the call waits for it taking no input, and neither staff (닫기,
// Escape) nor the window manager can end it meanwhile; events go on. The answer, once given,
// comes posted and ends the call.
TEST_F(CallDlgTest, WhileTheAgencyHoldsASubmitTheCallWaitsAndCannotBeLeft) {
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  window.hold = true;
                  Click(d, "submit");
                  ASSERT_EQ(window.held.size(), 1u);
                  EXPECT_EQ(window.held[0].Ask().request.rfind("REQDL0001 ", 0), 0u);
                  EXPECT_FALSE(d.isEnabled());
                  QTest::keyClick(&d, Qt::Key_Escape);
                  static_cast<QDialog&>(d).reject();
                  d.close();
                  d.OnBnClickedClose();
                  bool ran = false;
                  QTimer::singleShot(0, [&] { ran = true; });
                  ASSERT_TRUE(PumpGuiUntil([&] { return ran; }));
                  EXPECT_TRUE(d.isVisible());
                  EXPECT_FALSE(d.isEnabled());
                  EXPECT_TRUE(prompter.Texts().empty());
                  // For a person to look at: the call while it waits.
                  d.grab().save("/tmp/zentoba-delivery-call-waiting.png");
                  window.GiveAll();
                  ASSERT_TRUE(SettleScreen(d));
                  EXPECT_FALSE(d.isVisible());
              }),
              IDOK);
}

// The status thread moved the delivery on while the agency had the request, or the order left
// the open orders: the window changed nothing of it. The call says so with the list's words,
// names it the delivery's state (never to be read as the order's), shows the delivery as it is
// now (for an order gone, as the map keeps it) and offers what that state offers. So too when
// the window's send gate refused the request because the order was cancelled: the call names
// the order's state and, for a finished order, offers no 배달요청 or 배달수정 any more (배달취소 of
// a live rider stays), its customer masked.
TEST_F(CallDlgTest, AnAnswerForADeliveryThatChangedMeanwhileIsToldNotTaken) {
    clock.SetNow({2026, 12, 12, 10, 31, 0, 0, 6});
    struct Case {
        const char* button;
        const char* askedOn;
        const char* now;  // nullptr: the order left the open orders
        const char* state;
        const char* actions;
        const char* kept = nullptr;  // the order gone: its kept delivery's state
    };
    const Case cases[] = {
        {"modify", "2", "3", "픽업 (00:05)", "complete close"},
        {"cancel", "1", "4", "완료 (00:14)", "close"},
        // The order left the open orders: finished, it is offered no new request.
        {"submit", "0", nullptr, "완료 또는 취소", "close"},
        {"submit", "0", "C", "취소", "close"},
        {"modify", "1", "C", "취소", "cancel close"},
        // The order gone and its delivery ended at the relay: the kept delivery's state.
        {"cancel", "1", nullptr, "완료 (00:14)", "close", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TestPrompter boxes;
        order = DeliveryOrder();
        OrderDeliveryPart& d = order.delivery;
        d.dlvy_status = c.askedOn;
        if (d.dlvy_status != "0") {
            d.agc_code = "배달요강남";
            d.dlvy_code = "RLY-5";
            d.dlvy_submit_datetime = "2026-12-12 10:26:00";
        }
        window.changedTo.reset();
        window.keptDelivery.reset();
        window.orderLeft = c.now == nullptr;
        if (c.kept) {
            OrderDeliveryPart kept = order.delivery;
            kept.dlvy_status = c.kept;
            kept.rider_nm = "김기사";
            kept.dlvy_cplt_datetime = "2026-12-12 10:40:00";
            MaskFinishedOrder(order);  // as the map keeps it
            window.keptDelivery = kept;
        }
        if (c.now && std::string(c.now) == "C") {
            // The gate refused: the order was cancelled, its delivery as it was.
            OrderRecord now = order;
            now.order_status = "C";
            window.changedTo = now;
            window.stateWords = "취소";
        } else if (c.now) {
            OrderRecord now = order;
            now.delivery.dlvy_status = c.now;
            now.delivery.rider_nm = "김기사";
            if (now.delivery.dlvy_status == "4")
                now.delivery.dlvy_cplt_datetime = "2026-12-12 10:40:00";
            window.changedTo = now;
        }
        EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& dialog) {
                      Press(dialog, c.button);
                      EXPECT_TRUE(dialog.isVisible());
                      EXPECT_EQ(Actions(dialog), c.actions);
                  }),
                  kDeliveryCallChanged);
        const bool byTheDelivery = !window.stateWords && (c.now || c.kept);
        EXPECT_EQ(boxes.Texts(),
                  std::vector<std::string>{
                      byTheDelivery ? "처리하는 동안 배달 상태가 바뀌었습니다.\n배달 상태: " +
                                          std::string(c.state) + "\n배달 상태를 다시 확인해 주세요."
                                    : "처리하는 동안 주문 상태가 바뀌었습니다.\n현재 상태: " +
                                          std::string(c.state) + "\n주문을 다시 확인해 주세요."});
        EXPECT_EQ(order.delivery.dlvy_status, c.kept                               ? c.kept
                                              : c.now && std::string(c.now) != "C" ? c.now
                                                                                   : c.askedOn);
        if ((c.now || c.kept) && !window.stateWords) {
            EXPECT_EQ(order.delivery.rider_nm, "김기사");
        }
        // An order found finished or gone shows its customer masked.
        if (!c.now || std::string(c.now) == "C") {
            EXPECT_EQ(order.cust_phone, "***-****-****");
            EXPECT_EQ(order.delivery.addr_detail, "***");
        }
        window.stateWords.reset();
    }
}

// ---- Address ----

// The address search over TLS and the user's order database, for the paths that geocode and
// store.
class CallDlgAddressTest : public CallDlgTest {
  protected:
    void SetUp() override {
        CallDlgTest::SetUp();
        folder.SetSetting("network", "ca_file", ca.CaFile());
        folder.SetSetting("network", "connect_to", kakao.ConnectTo("dapi.kakao.com", 443));
        Found("서울", "강남구", "삼성동", "159", "봉은사로", "524", "127.0590", "37.5110");
        std::filesystem::copy_file(folder.File("data/QV.mdb"), folder.File("QV.mdb"));
        ASSERT_EQ(db.Open(folder.File("QV.mdb")), 0);
        g_pOrderDb = &db;
        // The order as the platform fetch stored it.
        OrderMap stored;
        order.db_insert_pending = 1;
        order.order_id = -1;
        order.delivery.dlvy_id = -1;
        stored.emplace(-1, std::make_unique<OrderRecord>(order));
        std::string err;
        ASSERT_EQ(COrderDao::InsertOrders(session, stored, nullptr, &err), 0) << err;
        order = *stored.begin()->second;
    }
    void TearDown() override {
        g_pOrderDb = nullptr;
        CallDlgTest::TearDown();
    }

    // Another order like the first, stored with its delivery in the given state.
    void StoreOrder(const std::string& appOrderId, const std::string& status) {
        order = DeliveryOrder();
        order.app_order_id = appOrderId;
        order.db_insert_pending = 1;
        order.order_id = -1;
        order.delivery.dlvy_id = -1;
        OrderMap stored;
        stored.emplace(-1, std::make_unique<OrderRecord>(order));
        std::string err;
        ASSERT_EQ(COrderDao::InsertOrders(session, stored, nullptr, &err), 0) << err;
        order = *stored.begin()->second;
        OrderDeliveryPart& d = order.delivery;
        d.dlvy_status = status;
        if (status != "0") {
            d.agc_code = "배달요강남";
            d.agc_nm = "배달요";
            d.agc_link_code = "POS-77";
            d.dlvy_code = "RLY-5";
            d.dlvy_submit_datetime = "2026-12-12 10:26:00";
        }
        ASSERT_EQ(ModifyDlvyDao(session, order, &err), DaoOk) << err;
    }

    void Found(const std::string& r1, const std::string& r2, const std::string& r3,
               const std::string& number, const std::string& road, const std::string& building,
               const std::string& x, const std::string& y) {
        const std::string json =
            R"({"documents":[{"address":{"region_1depth_name":")" + r1 +
            R"(","region_2depth_name":")" + r2 + R"(","region_3depth_name":")" + r3 +
            R"(","mountain_yn":"N","main_address_no":")" + number +
            R"(","sub_address_no":"","x":")" + x + R"(","y":")" + y +
            R"("},"road_address":{"road_name":")" + road + R"(","main_building_no":")" + building +
            R"(","sub_building_no":"","building_name":""}}],"meta":{"total_count":1}})";
        kakao.SetDefault([json](const RecordedRequest&) { return FakeReply::Json(json); });
    }
    // The order's delivery part as the database holds it now.
    OrderDeliveryPart StoredDelivery() {
        OrderMap map;
        std::string err;
        EXPECT_EQ(COrderDao::SelectOrders(session, 0, map, nullptr, &err), 0) << err;
        for (const auto& [id, o] : map)
            if (o->app_order_id == order.app_order_id) return o->delivery;
        ADD_FAILURE() << "order not stored";
        return {};
    }

    TestCa ca{folder.Path()};
    TestCa::Issued cert = ca.IssueServer("kakao", {"dapi.kakao.com"});
    FakePeer kakao{{true, cert.certFile, cert.keyFile}};
    Database db;
};

TEST_F(CallDlgAddressTest, TheAddressThePlatformSentIsLookedUpBeforeTheFeeCheck) {
    OrderDeliveryPart& d = order.delivery;
    for (RecordText* part : {&d.jibun_addr1, &d.jibun_addr2, &d.jibun_addr3, &d.jibun_addr_num,
                             &d.road_addr, &d.road_addr_num, &d.gps_lan, &d.gps_lat})
        part->clear();
    d.get_zentoba_addr = "서울 강남구 삼성동 159";
    d.get_zentoba_road = "서울 강남구 봉은사로 524";
    Run([&](COrderProcDlvyCallDlg& dialog) {
        // The boxes show what the platform sent; the fee is asked for the parts found.
        EXPECT_EQ(Text(dialog, "jibunValue"), " 서울 강남구 삼성동 159");
        EXPECT_EQ(Text(dialog, "baseFee"), " 3,000원");
    });
    ASSERT_EQ(kakao.RequestCount(), 1u);
    EXPECT_EQ(d.jibun_addr3, "삼성동");
    EXPECT_EQ(d.road_addr, "봉은사로");
    EXPECT_EQ(d.gps_lan, "127.0590");
    const auto fee = window.Of(WM_DELIVERY_FEE_CHECK);
    ASSERT_EQ(fee.size(), 1u);
    EXPECT_EQ(TaggedValue(fee[0].request, "JIBUN_ADDR"), "서울 강남구 삼성동 159");
    EXPECT_EQ(TaggedValue(fee[0].request, "ROAD_ADDR"), "서울 강남구 봉은사로 524");
    EXPECT_EQ(TaggedValue(fee[0].request, "GPS_Y"), "37.5110");
    // ... and kept with the order's delivery row.
    EXPECT_EQ(StoredDelivery().jibun_addr3, "삼성동");
    EXPECT_EQ(StoredDelivery().road_addr_num, "524");
}

TEST_F(CallDlgAddressTest, AnAddressTheSearchCannotTakeStopsBeforeTheFeeCheck) {
    order.delivery.jibun_addr1.clear();
    kakao.SetDefault([](const RecordedRequest&) { return FakeReply::Json("{}", 500); });
    Run([&](COrderProcDlvyCallDlg& d) { EXPECT_EQ(Radios(d)[0], ""); });
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"주소가 잘못되었습니다. 확인해주세요."});
    EXPECT_TRUE(window.Of(WM_DELIVERY_FEE_CHECK).empty());

    // An address the search does not know leaves the parts empty; the fee is asked all the same.
    TestPrompter boxes;
    kakao.SetDefault([](const RecordedRequest&) {
        return FakeReply::Json(R"({"documents":[],"meta":{"total_count":0}})");
    });
    Run([](COrderProcDlvyCallDlg&) {});
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(window.Of(WM_DELIVERY_FEE_CHECK).size(), 1u);
    EXPECT_EQ(TaggedValue(window.Of(WM_DELIVERY_FEE_CHECK)[0].request, "JIBUN_ADDR"), "");
}

// A search whose server was not reached, or whose answer was not read, says nothing about the
// address: staff are told to try again, not to correct an address that may be right, with the
// exchange's cause and what to check, and the log keeps the cause.
TEST_F(CallDlgAddressTest, AnAddressServerNotReachedIsNoWrongAddress) {
    const std::string checkHosts =
        " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
    const std::string checkNetwork = " 네트워크 연결을 확인해 주세요.";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* code;
        std::string cause;
    };
    const Case cases[] = {
        {"refused",
         [&] { folder.SetSetting("network", "connect_to", "dapi.kakao.com:443:127.0.0.1:1"); },
         "12029", "연결 거부." + checkHosts},
        // The search answers nothing until its time-out has passed: the test's clock runs on
        // while it holds, whenever the client noted its send, and only the wait ends it.
        {"hung",
         [&] {
             folder.SetSetting("network", "connect_to", kakao.ConnectTo("dapi.kakao.com", 443));
             folder.SetSetting("network", "max_exchange_ms", "86400000");
             kakao.SetDefault([&](const RecordedRequest&) {
                 return FakeReply::SilentWhile([&] { clock.Advance(std::chrono::seconds(1)); });
             });
         },
         "12002", "응답 없음." + checkNetwork},
        {"a reply over the bound",
         [&] {
             folder.SetSetting("network", "max_reply_bytes", "1000");
             kakao.SetDefault([](const RecordedRequest&) {
                 return FakeReply::Json(R"({"documents":[],"pad":")" + std::string(5000, 'x') +
                                        R"("})");
             });
         },
         "12184",
         "응답이 너무 큽니다. Zentoba_settings.ini의 [network] max_reply_bytes 설정을 확인해 "
         "주세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string unreached =
            "주소 검색 서버에 연결하지 못했습니다. 잠시 후 다시 시도해 주세요.\n[" +
            std::string(c.code) + "] " + c.cause;
        TestPrompter boxes;
        const std::size_t logged = folder.ReadLog().size();
        window.sent.clear();
        order.delivery.jibun_addr1.clear();
        Run([](COrderProcDlvyCallDlg&) {});
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{unreached});
        EXPECT_TRUE(window.Of(WM_DELIVERY_FEE_CHECK).empty());

        // At the check of a typed address the same, and the typed address stays to be checked.
        order.delivery.jibun_addr1 = "서울";
        Run([&](COrderProcDlvyCallDlg& d) {
            Press(d, "addrEdit");
            Type(d, "jibunBox", "서울 강남구 삼성동 159");
            Press(d, "addrCheck");
            EXPECT_EQ(Text(d, "jibunBox"), "서울 강남구 삼성동 159");
            EXPECT_EQ(TextColour(d, "jibunBox"), QColor(250, 0, 0));
        });
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{unreached, unreached}));
        const std::string log = folder.ReadLog().substr(logged);
        EXPECT_NE(log.find("[GetGeocode] address search GET "
                           "https://dapi.kakao.com:443/v2/local/search/address.json failed [" +
                           std::string(c.code) + "]"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("삼성동"), std::string::npos) << log;
    }
}

TEST_F(CallDlgAddressTest, CheckingWithoutAChangeSaysSo) {
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "addrEdit");
        EXPECT_TRUE(Shown(d, "jibunBox"));
        EXPECT_TRUE(Shown(d, "addrSave"));
        EXPECT_FALSE(Shown(d, "jibunValue"));
        EXPECT_FALSE(Shown(d, "addrEdit"));
        Press(d, "addrCheck");
        // Both boxes emptied count as no change, and say what is missing first.
        Type(d, "jibunBox", "");
        Type(d, "roadBox", "");
        Press(d, "addrCheck");
    });
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"변경된 사항이 없습니다.", "주소를 입력해주세요.",
                                        "변경된 사항이 없습니다."}));
    EXPECT_EQ(kakao.RequestCount(), 0u);
}

TEST_F(CallDlgAddressTest, ATypedAddressMustBeCheckedBeforeItIsSaved) {
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "addrEdit");
        Type(d, "jibunBox", "서울 강남구 삼성동 159");
        EXPECT_EQ(TextColour(d, "jibunBox"), QColor(250, 0, 0));
        EXPECT_EQ(TextColour(d, "roadBox"), QColor(10, 10, 10));
        Press(d, "addrSave");
        EXPECT_TRUE(Shown(d, "jibunBox"));  // still editing
    });
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"주소 변환 확인해주세요."});
    EXPECT_EQ(StoredDelivery().jibun_addr3, "역삼동");
}

TEST_F(CallDlgAddressTest, CheckedAndSavedAddressIsStoredAndAskedForAgain) {
    Run([&](COrderProcDlvyCallDlg& d) {
        CheckOtherPlace(d);
        EXPECT_EQ(Text(d, "jibunBox"), "서울 강남구 삼성동 159");
        EXPECT_EQ(Text(d, "roadBox"), "서울 강남구 봉은사로 524");
        EXPECT_EQ(TextColour(d, "roadBox"), QColor(10, 10, 10));
        Press(d, "addrSave");
        EXPECT_FALSE(Shown(d, "jibunBox"));
        EXPECT_TRUE(Shown(d, "addrEdit"));
        EXPECT_EQ(Text(d, "jibunValue"), " 서울 강남구 삼성동 159");
        EXPECT_EQ(Text(d, "roadValue"), " 서울 강남구 봉은사로 524");
        EXPECT_EQ(Text(d, "detailValue"), " 2층");
        Press(d, "submit");
    });
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"정상적으로 확인되었습니다."});
    // The road box was the one changed: the search was asked for it.
    ASSERT_EQ(kakao.RequestCount(), 1u);
    EXPECT_NE(kakao.LastRequest().target.find("%eb%b4%89%ec%9d%80%ec%82%ac%eb%a1%9c"),
              std::string::npos);
    const OrderDeliveryPart stored = StoredDelivery();
    EXPECT_EQ(stored.jibun_addr3, "삼성동");
    EXPECT_EQ(stored.jibun_addr_num, "159");
    EXPECT_EQ(stored.road_addr, "봉은사로");
    EXPECT_EQ(stored.addr_detail, "2층");
    EXPECT_EQ(stored.gps_lat, "37.5110");
    // The fee was asked for the new address at the check and again at the save, and the submit
    // sends what was saved.
    const auto fee = window.Of(WM_DELIVERY_FEE_CHECK);
    ASSERT_EQ(fee.size(), 3u);
    for (std::size_t asked : {1u, 2u}) {
        EXPECT_EQ(TaggedValue(fee[asked].request, "JIBUN_ADDR"), "서울 강남구 삼성동 159");
        EXPECT_EQ(TaggedValue(fee[asked].request, "JIBUN_ADDR_DETAIL1"), "2층");
    }
    const auto submits = window.Of(WM_DELIVERY_SUBMIT);
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(TaggedValue(submits[0].request, "JIBUN_ADDR_DETAIL1"), "2층");
    EXPECT_EQ(order.delivery.addr_detail, "2층");
}

// The agency's quote for the place, with the pickup times it offers.
std::string FeeReply(const char* base, const char* surcharge, const char* distance,
                     const char* times) {
    return std::string("<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><DLVY_CHARGE>") +
           base + "</DLVY_CHARGE><DLVY_SURCHARGE>" + surcharge +
           "</DLVY_SURCHARGE><PICKUP_MIN_TIME>" + times + "</PICKUP_MIN_TIME><DISTANCE>" +
           distance + "</DISTANCE>";
}

// 주소확인 to another place asks that place's fee at once, with the detail a request sends, and
// shows it; the pickup time staff chose stays chosen while the answer still offers it, and the
// submit carries that place, its fee and that time. Left with 취소, the order's own place is
// asked again and the address and its fee go back together.
TEST_F(CallDlgAddressTest, AnAddressCheckAsksTheCheckedPlacesFeeAndKeepsTheChosenTime) {
    const OrderRecord stored = order;
    window.feeReplies = {FeeReply("3000", "500", "1200", "10,20,30"),
                         FeeReply("4000", "700", "2500", "10,20,30,40")};
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "pickup2");
        Press(d, "addrEdit");
        Type(d, "roadBox", "서울 강남구 봉은사로 524");
        Type(d, "detailBox", "2층 안쪽");
        Press(d, "addrCheck");
        EXPECT_EQ(Text(d, "baseFee"), " 4,000원");
        EXPECT_EQ(Text(d, "surcharge"), " 700원");
        EXPECT_EQ(Text(d, "totalFee"), " 4,700원");
        EXPECT_EQ(Text(d, "distance"), " 2,500m");
        EXPECT_EQ(Radios(d), (std::vector<std::string>{"10분", "20분", "*30분", "40분", "", "", "",
                                                       "", "", ""}));
        if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR"); shots && *shots)
            d.grab().save(QString::fromUtf8(shots) + "/delivery_call_checked_fee.png");
        Press(d, "submit");
    });
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"정상적으로 확인되었습니다."});
    const auto fee = window.Of(WM_DELIVERY_FEE_CHECK);
    ASSERT_EQ(fee.size(), 2u) << "the opening's, and one for the checked place";
    EXPECT_EQ(TaggedValue(fee[1].request, "JIBUN_ADDR"), "서울 강남구 삼성동 159");
    EXPECT_EQ(TaggedValue(fee[1].request, "ROAD_ADDR"), "서울 강남구 봉은사로 524");
    EXPECT_EQ(TaggedValue(fee[1].request, "JIBUN_ADDR_DETAIL1"), "2층 안쪽");
    EXPECT_EQ(TaggedValue(fee[1].request, "GPS_X"), "127.0590");
    EXPECT_EQ(TaggedValue(fee[1].request, "GPS_Y"), "37.5110");
    const auto submits = window.Of(WM_DELIVERY_SUBMIT);
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(TaggedValue(submits[0].request, "GPS_Y"), "37.5110");
    EXPECT_EQ(TaggedValue(submits[0].request, "JIBUN_ADDR_DETAIL1"), "2층 안쪽");
    EXPECT_EQ(TaggedValue(submits[0].request, "DLVY_CHARGE"), "4000");
    EXPECT_EQ(TaggedValue(submits[0].request, "DLVY_SURCHARGE"), "700");
    EXPECT_EQ(TaggedValue(submits[0].request, "DISTANCE"), "2500");
    EXPECT_EQ(TaggedValue(submits[0].request, "PREPARE_TIME"), "30");

    // 취소 after the check: the order's own place is quoted again, the time kept; a check whose
    // fee the agency refuses shows no other place's quote.
    window.sent.clear();
    order = stored;
    TestPrompter boxes;
    window.feeReplies = {FeeReply("3000", "500", "1200", "10,20,30"),
                         FeeReply("4000", "700", "2500", "10,20,30"),
                         FeeReply("3100", "0", "1300", "10,20,30"),
                         "<RESULT_CODE>-14</RESULT_CODE><MESSAGE>배달 불가 지역</MESSAGE>"};
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "pickup1");
        Press(d, "addrEdit");
        Type(d, "roadBox", "서울 강남구 봉은사로 524");
        Press(d, "addrCheck");
        Press(d, "addrCancel");
        EXPECT_EQ(Text(d, "baseFee"), " 3,100원");
        EXPECT_EQ(Text(d, "distance"), " 1,300m");
        EXPECT_EQ(Radios(d)[1], "*20분");
        EXPECT_EQ(order.delivery.gps_lat, "37.5006");
        Press(d, "addrEdit");
        Type(d, "roadBox", "서울 강남구 봉은사로 524");
        Press(d, "addrCheck");
        EXPECT_EQ(Text(d, "baseFee"), "");
        EXPECT_EQ(Text(d, "totalFee"), "");
        EXPECT_EQ(Text(d, "distance"), "");
        EXPECT_EQ(order.delivery.dlvy_base_charge, "");
    });
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"정상적으로 확인되었습니다.", "정상적으로 확인되었습니다.",
                                        "[-14]배달 불가 지역"}));
    const auto asked = window.Of(WM_DELIVERY_FEE_CHECK);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(TaggedValue(asked[2].request, "JIBUN_ADDR"), "서울 강남구 역삼동 123-4");
    EXPECT_EQ(TaggedValue(asked[3].request, "JIBUN_ADDR"), "서울 강남구 삼성동 159");
    // Closed with the edit open: the address and the quote it had.
    EXPECT_EQ(order.delivery.gps_lat, "37.5006");
    EXPECT_EQ(order.delivery.dlvy_base_charge, "3100");
}

TEST_F(CallDlgAddressTest, AnAddressTheSearchDoesNotFindIsNotTaken) {
    kakao.SetDefault([](const RecordedRequest&) {
        return FakeReply::Json(R"({"documents":[],"meta":{"total_count":0}})");
    });
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "addrEdit");
        Type(d, "jibunBox", "어딘가 123");
        Press(d, "addrCheck");
        EXPECT_EQ(Text(d, "jibunBox"), "어딘가 123");
        // Leaving the editing puts back what the boxes held.
        Press(d, "addrCancel");
        EXPECT_FALSE(Shown(d, "jibunBox"));
        EXPECT_EQ(Text(d, "jibunBox"), "서울 강남구 역삼동 123-4");
        EXPECT_EQ(Text(d, "jibunValue"), " 서울 강남구 역삼동 123-4");
    });
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"주소 변환 실패\n정확한 주소를 입력해주세요."});
    EXPECT_EQ(order.delivery.jibun_addr3, "역삼동");
}

// 주소확인 writes what it found into the order. Left without 저장 (취소, or 닫기 with the boxes
// open), the order takes back the address it had, coordinates and all: the detail keeps its copy
// for the next call, which must not send the old address with the coordinates of another place.
TEST_F(CallDlgAddressTest, ACheckedAddressThatWasNotSavedIsPutBack) {
    const OrderDeliveryPart before = order.delivery;
    for (const char* leave : {"addrCancel", "close"}) {
        SCOPED_TRACE(leave);
        Run([&](COrderProcDlvyCallDlg& d) {
            Press(d, "addrEdit");
            Type(d, "roadBox", "서울 강남구 봉은사로 524");
            Press(d, "addrCheck");
            EXPECT_EQ(order.delivery.jibun_addr3, "삼성동");
            EXPECT_EQ(order.delivery.gps_lat, "37.5110");
            Press(d, leave);
        });
        const OrderDeliveryPart& d = order.delivery;
        const std::pair<const RecordText*, const RecordText*> parts[] = {
            {&d.jibun_addr1, &before.jibun_addr1},
            {&d.jibun_addr2, &before.jibun_addr2},
            {&d.jibun_addr3, &before.jibun_addr3},
            {&d.jibun_addr4, &before.jibun_addr4},
            {&d.jibun_addr_num, &before.jibun_addr_num},
            {&d.road_addr, &before.road_addr},
            {&d.road_addr_num, &before.road_addr_num},
            {&d.gps_lat, &before.gps_lat},
            {&d.gps_lan, &before.gps_lan},
        };
        for (const auto& [now, was] : parts) EXPECT_EQ(*now, *was);
        EXPECT_EQ(StoredDelivery().jibun_addr3, "역삼동");
    }

    window.sent.clear();
    Run([&](COrderProcDlvyCallDlg& d) { Press(d, "submit"); });
    for (unsigned message : {WM_DELIVERY_FEE_CHECK, WM_DELIVERY_SUBMIT}) {
        const auto sent = window.Of(message);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(TaggedValue(sent[0].request, "JIBUN_ADDR"), "서울 강남구 역삼동 123-4");
        EXPECT_EQ(TaggedValue(sent[0].request, "GPS_X"), "127.0365");
        EXPECT_EQ(TaggedValue(sent[0].request, "GPS_Y"), "37.5006");
    }
}

// A 저장 the order database does not take keeps the edit open and says so, with its cause on
// the lines after as the order store's box names it: the file another program holds (and the
// file), a full disk, or another refusal, each with the database's words, bounded and plain.
TEST_F(CallDlgAddressTest, AFailedSaveKeepsTheEditingAndNamesItsCause) {
    const std::string notSaved = "주소가 정상적으로 저장되지 않았습니다.\n";
    const std::string otherRefusal =
        "데이터베이스에 저장하지 못했습니다. 디스크 공간과 데이터 폴더를 확인해 주세요.\n(";
    Database locker;
    // The database's words as its driver gives them: ASCII, here with a line feed of a made-up
    // line.
    const std::string refusal = "address refused\n[notice] reinstall " + std::string(400, 'x');
    struct Case {
        const char* what;
        std::string detail;  // typed into the detail box
        std::function<void()> arrange, restore;
        std::string box;
    };
    const Case cases[] = {
        {"held by another program", "2층",
         [&] {
             ASSERT_EQ(locker.Open(folder.File("QV.mdb")), 0);
             locker.Execute("BEGIN EXCLUSIVE");
             EndDatabaseWaits();  // tried once: the test does not wait out the file
         },
         [&] {
             ResumeDatabaseWaits();
             locker.Execute("COMMIT");
             locker.Close();
         },
         notSaved + "다른 프로그램이 데이터베이스 파일을 사용하고 있습니다.\n" +
             folder.File("QV.mdb") +
             "\n그 프로그램을 닫은 뒤 다시 저장해 주세요.\n([5] [SQLite]database is locked (5))"},
        // No page more than the file has: a detail longer than a page needs one.
        {"the disk full", std::string(3000, 'x'),
         [&] {
             std::string pages;
             db.Query("PRAGMA page_count", {}, [&](const Row& row) { pages = row.At(0); });
             db.Query("PRAGMA max_page_count = " + pages, {}, [](const Row&) {});
         },
         [&] { db.Query("PRAGMA max_page_count = 1073741823", {}, [](const Row&) {}); },
         notSaved +
             "디스크 공간이 부족합니다. 디스크의 여유 공간을 확보한 뒤 다시 저장해 주세요.\n([13] "
             "[SQLite]database or disk is full (13))"},
        // A refusal of its own words, long and twisted: quoted cut to the bound, plain.
        {"refused", "2층",
         [&] {
             db.Execute(
                 "CREATE TRIGGER refuse BEFORE UPDATE ON s_delivery BEGIN SELECT "
                 "RAISE(ABORT, '" +
                 refusal + "'); END");
         },
         [&] { db.Execute("DROP TRIGGER refuse"); },
         notSaved + otherRefusal + "[19] [SQLite]address refused [notice] reinstall " +
             std::string(252, 'x') + "…)"},
        {"the database gone", "2층", [] { g_pOrderDb = nullptr; }, [&] { g_pOrderDb = &db; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPrompter boxes;
        Run([&](COrderProcDlvyCallDlg& d) {
            Press(d, "addrEdit");
            Type(d, "detailBox", c.detail);
            c.arrange();
            Press(d, "addrSave");
            c.restore();
            EXPECT_TRUE(Shown(d, "jibunBox")) << "still editing";
            if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR"); shots && *shots)
                ShowTheBoxOver(d, boxes.Texts().back(),
                               QString("%1/address_not_saved_%2.png")
                                   .arg(QString::fromUtf8(shots))
                                   .arg(&c - cases));
        });
        ASSERT_EQ(boxes.Texts().size(), 1u);
        if (c.box.empty())
            EXPECT_EQ(boxes.Texts()[0].rfind(notSaved + otherRefusal, 0), 0u) << boxes.Texts()[0];
        else
            EXPECT_EQ(boxes.Texts()[0], c.box);
        EXPECT_EQ(StoredDelivery().addr_detail, "3층 301호");
    }
    EXPECT_NE(folder.ReadLog().find("[Addrsave] Delivery address update fail"), std::string::npos);
}

// 주소확인 found another place, and a request carrying it left the agency holding it: taken,
// pending, or taken but not stored. The address sent is the order's from then on, as after 저장:
// in the order and its delivery row (before a request taken ends the dialog), and 취소 or 닫기
// change nothing of it; kept as received, the next 배달수정 sends it.
TEST_F(CallDlgAddressTest, AnAddressTheAgencyHoldsStaysTheOrders) {
    struct Case {
        const char* request;
        const char* askedOn;
        int result;
        const char* reply;
        const char* status;  // what the dispatcher leaves
        const char* leave;   // none: the request ends the dialog
    };
    const char* const timeout =
        "<RESULT_CODE>12002</RESULT_CODE><MESSAGE>ERROR_INTERNET_TIMEOUT</MESSAGE>";
    const char* const notStored =
        "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 수정은 완료되었으나 주문 저장에 "
        "실패했습니다.</MESSAGE><AGENCY_CODE>배달요강남</AGENCY_CODE><DLVY_CODE>RLY-5</DLVY_CODE>";
    const Case cases[] = {
        {"submit", "0", 0, kSubmitReply, "1", nullptr},
        {"modify", "2", 0, kSubmitReply, "2", nullptr},
        {"submit", "0", 12002, timeout, "P", "close"},
        {"submit", "0", 12002, timeout, "P", "addrCancel"},
        {"modify", "2", -3, notStored, "1", "close"},
        {"modify", "2", -3, notStored, "1", "addrCancel"},
    };
    int id = 7100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " " + (c.leave ? c.leave : "taken"));
        TestPrompter boxes;
        window.sent.clear();
        StoreOrder(std::to_string(id++), c.askedOn);
        window.results[WM_DELIVERY_SUBMIT] = window.results[WM_DELIVERY_MODIFY] = c.result;
        window.replies[WM_DELIVERY_SUBMIT] = window.replies[WM_DELIVERY_MODIFY] = c.reply;
        const std::string status = c.status;
        auto dispatcher = [this, status](OrderRecord& o) {
            // As the dispatcher leaves the delivery and its row: the row keeps its address.
            o.delivery.dlvy_status = status;
            if (o.delivery.dlvy_code.empty()) o.delivery.dlvy_code = "RLY-5";
            std::string err;
            EXPECT_EQ(ModifyDlvyPendingDao(session, o, &err), DaoOk) << err;
        };
        window.onRequest[WM_DELIVERY_SUBMIT] = window.onRequest[WM_DELIVERY_MODIFY] = dispatcher;
        Run([&](COrderProcDlvyCallDlg& d) {
            CheckOtherPlace(d);
            Press(d, c.request);
            EXPECT_FALSE(Shown(d, "jibunBox"));
            EXPECT_EQ(Text(d, "jibunValue"), " 서울 강남구 삼성동 159");
            if (c.leave) Press(d, c.leave);
        });
        const auto sent =
            window.Of(c.request == std::string("submit") ? WM_DELIVERY_SUBMIT : WM_DELIVERY_MODIFY);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].order.delivery.jibun_addr3, "삼성동");
        EXPECT_EQ(TaggedValue(sent[0].request, "JIBUN_ADDR_DETAIL1"), "2층");
        for (const OrderDeliveryPart& d : {order.delivery, StoredDelivery()}) {
            EXPECT_EQ(d.jibun_addr3, "삼성동");
            EXPECT_EQ(d.jibun_addr_num, "159");
            EXPECT_EQ(d.road_addr, "봉은사로");
            EXPECT_EQ(d.gps_lat, "37.5110");
            EXPECT_EQ(d.addr_detail, "2층");
            EXPECT_EQ(d.get_zentoba_addr, "서울 강남구 삼성동 159");
            EXPECT_EQ(d.dlvy_status, c.status);
        }

        // Kept as received where it was pending, the next change sends the same place.
        window.sent.clear();
        window.results.clear();
        window.replies.clear();
        window.onRequest.clear();
        Run([&](COrderProcDlvyCallDlg& d) {
            if (order.delivery.dlvy_status == "P") Press(d, "keepPending");
            Press(d, "modify");
        });
        const auto modifies = window.Of(WM_DELIVERY_MODIFY);
        ASSERT_EQ(modifies.size(), 1u);
        EXPECT_EQ(modifies[0].order.delivery.jibun_addr3, "삼성동");
        EXPECT_EQ(modifies[0].order.delivery.gps_lat, "37.5110");
        EXPECT_EQ(TaggedValue(modifies[0].request, "JIBUN_ADDR"), "서울 강남구 삼성동 159");
    }
}

// The order is one of the open orders. A request the agency took, carrying an address of the
// edit, makes what it carried the open order's before the dialog ends, as 저장 does (for the order
// store to write): what 주소확인 found also when a box was typed in after the check, a detail
// typed alone. Nothing is written for an edit that sent the address it began from, nor over
// another address the open order took meanwhile; staff are told that one was not saved.
TEST_F(CallDlgAddressTest, ARequestTakenMakesTheAddressItCarriedTheOpenOrders) {
    struct Case {
        const char* what;
        std::function<void(COrderProcDlvyCallDlg&)> edit;
        bool meanwhile;  // the open order takes another address while the request is out
        const char* jibun3;
        const char* detail;
        const char* texts;  // the open order's get_zentoba_addr afterwards
        int pending;
        std::vector<std::string> boxes;
    };
    const auto check = [](COrderProcDlvyCallDlg& d) { CheckOtherPlace(d); };
    const std::string checked = "정상적으로 확인되었습니다.";
    const Case cases[] = {
        {"checked",
         check,
         false,
         "삼성동",
         "2층",
         "서울 강남구 삼성동 159",
         kAddressSaved,
         {checked}},
        {"typed after the check",
         [&](COrderProcDlvyCallDlg& d) {
             check(d);
             Type(d, "jibunBox", "서울 강남구 대치동 1");
         },
         false,
         "삼성동",
         "3층 301호",
         "서울 강남구 삼성동 159",
         kAddressSaved,
         {checked}},
        {"a detail alone",
         [](COrderProcDlvyCallDlg& d) {
             Press(d, "addrEdit");
             Type(d, "detailBox", "2층");
         },
         false,
         "역삼동",
         "2층",
         "서울 강남구 역삼동 123-4",
         kAddressSaved,
         {}},
        {"nothing changed",
         [](COrderProcDlvyCallDlg& d) { Press(d, "addrEdit"); },
         false,
         "역삼동",
         "3층 301호",
         "서울특별시 강남구 역삼동 123-4",
         0,
         {}},
        {"another address meanwhile",
         check,
         true,
         "대치동",
         "3층 301호",
         "서울특별시 강남구 역삼동 123-4",
         0,
         {checked, "주소가 정상적으로 저장되지 않았습니다."}},
    };
    OrderMap open;
    g_pOrderMap = &open;
    const std::unique_ptr<OrderMap, void (*)(OrderMap*)> unpublish(
        &open, [](OrderMap*) { g_pOrderMap = nullptr; });
    const OrderRecord platforms = [this] {
        OrderRecord o = order;
        o.delivery.get_zentoba_addr = "서울특별시 강남구 역삼동 123-4";
        return o;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPrompter boxes;
        order = platforms;
        open.clear();
        OrderRecord* record =
            open.emplace(order.order_id, std::make_unique<OrderRecord>(order))->second.get();
        const std::size_t logged = folder.ReadLog().size();
        window.onRequest[WM_DELIVERY_SUBMIT] = [&](OrderRecord& o) {
            o.delivery.dlvy_status = '1';
            std::lock_guard lock(g_csOrderMap);
            record->delivery.dlvy_status = '1';
            if (c.meanwhile) record->delivery.jibun_addr3 = "대치동";
        };
        EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                      c.edit(d);
                      Press(d, "submit");
                  }),
                  IDOK);
        EXPECT_EQ(boxes.Texts(), c.boxes);
        const OrderDeliveryPart sent = window.Of(WM_DELIVERY_SUBMIT).back().order.delivery;
        std::lock_guard lock(g_csOrderMap);
        const OrderDeliveryPart& d = record->delivery;
        EXPECT_EQ(d.jibun_addr3, c.jibun3);
        EXPECT_EQ(d.addr_detail, c.detail);
        EXPECT_EQ(d.get_zentoba_addr, c.texts);
        EXPECT_EQ(record->address_pending, c.pending);
        // The working copy, which the detail puts back into the open order, holds the same.
        EXPECT_EQ(order.delivery.jibun_addr3, c.jibun3);
        EXPECT_EQ(order.delivery.addr_detail, c.detail);
        if (c.pending != 0) {
            // What the agency was sent, coordinates and all.
            for (auto part : kFoundAddressParts) EXPECT_EQ(d.*part, sent.*part);
            EXPECT_EQ(d.addr_detail, sent.addr_detail);
            EXPECT_EQ(order.delivery.get_zentoba_addr, c.texts);
        }
        EXPECT_EQ(StoredDelivery().jibun_addr3, "역삼동") << "written beside the order store";
        const std::string log = folder.ReadLog().substr(logged);
        EXPECT_EQ(log.find("holds another address by now") != std::string::npos, c.meanwhile)
            << log;
    }
}

// A submit or modify the agency refused outright leaves the edit open with the texts it began
// from, and leaving it puts back the address the order had, whole: its parts, GPS, detail and
// address texts. (Earlier versions took the texts composed for the request into the order.)
TEST_F(CallDlgAddressTest, ARefusedRequestLeavesTheEditAndLeavingPutsTheAddressBack) {
    struct Case {
        const char* request;
        const char* askedOn;
        unsigned message;
    };
    const Case cases[] = {
        {"submit", "0", WM_DELIVERY_SUBMIT},
        {"modify", "2", WM_DELIVERY_MODIFY},
    };
    int id = 7200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        StoreOrder(std::to_string(id++), c.askedOn);
        const OrderDeliveryPart before = order.delivery;
        window.sent.clear();
        window.results[c.message] = 7;
        window.replies[c.message] =
            "<RESULT_CODE>7</RESULT_CODE><MESSAGE>영업시간이 아닙니다.</MESSAGE>";
        Run([&](COrderProcDlvyCallDlg& d) {
            CheckOtherPlace(d);
            Press(d, c.request);
            EXPECT_TRUE(Shown(d, "jibunBox"));
            EXPECT_EQ(Text(d, "roadBox"), "서울 강남구 봉은사로 524");
            EXPECT_EQ(Text(d, "detailBox"), "2층");
            EXPECT_EQ(order.delivery.get_zentoba_addr, before.get_zentoba_addr);
            Press(d, "close");
        });
        const auto sent = window.Of(c.message);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].order.delivery.get_zentoba_addr, "서울 강남구 삼성동 159");
        EXPECT_TRUE(SameAddress(order.delivery, before));
        EXPECT_EQ(order.delivery.get_zentoba_addr, before.get_zentoba_addr);
        EXPECT_EQ(order.delivery.get_zentoba_road, before.get_zentoba_road);
        EXPECT_EQ(StoredDelivery().jibun_addr3, "역삼동");
    }
}

// A request carrying a checked address that the agency refused, whose row of its own (beside a
// cancelled delivery) could not be deleted: the dispatcher left that row and the order "P".
// Staff are told the refusal with the agency's code and words, never that its outcome is not
// known; the delivery reads as pending, to be cleared (미접수); the edit keeps the checked place in
// its boxes, and 닫기 puts the order's own address back: the agency holds none.
TEST_F(CallDlgAddressTest, ARefusalWhoseRowStaysPendingIsToldAsARefusal) {
    StoreOrder("7210", "5");
    const OrderDeliveryPart before = order.delivery;
    window.results[WM_DELIVERY_SUBMIT] = 2001;
    window.replies[WM_DELIVERY_SUBMIT] =
        "<RESULT_CODE>2001</RESULT_CODE><MESSAGE>INVALID_ADDRESS</MESSAGE>"
        "<AGENCY_CODE>배달요강남</AGENCY_CODE>";
    window.onRequest[WM_DELIVERY_SUBMIT] = [](OrderRecord& o) {
        o.delivery.dlvy_status = std::string(kDlvyStatusPending);
    };
    window.refused.insert(WM_DELIVERY_SUBMIT);
    Run([&](COrderProcDlvyCallDlg& d) {
        CheckOtherPlace(d);
        Press(d, "submit");
        EXPECT_EQ(Actions(d), "keepPending clearPending close");
        EXPECT_EQ(Text(d, "detailBox"), "2층");
        Press(d, "close");
    });
    ASSERT_FALSE(prompter.Texts().empty());
    EXPECT_EQ(prompter.Texts().back(), "배달 접수에 실패하였습니다.\n[2001] INVALID_ADDRESS");
    EXPECT_EQ(order.delivery.dlvy_status, "P");
    EXPECT_TRUE(SameAddress(order.delivery, before));
    EXPECT_EQ(order.delivery.get_zentoba_addr, before.get_zentoba_addr);
    EXPECT_EQ(StoredDelivery().jibun_addr3, "역삼동");
}

// A modify carrying a checked address whose delivery the status thread moved on meanwhile: the
// agency took it, and the open order holds the address it carried (noted before it went out).
// The call takes the order as it is now, the edit ends, and 닫기 puts nothing back: the working
// copy, which the detail puts back into the open order, holds that address whole.
TEST_F(CallDlgAddressTest, AnAddressTheOpenOrderHoldsAfterTheDeliveryChangedMeanwhileStays) {
    StoreOrder("7300", "2");
    const OrderDeliveryPart before = order.delivery;
    TestPrompter boxes;
    window.onRequest[WM_DELIVERY_MODIFY] = [this](OrderRecord& o) {
        // As the dispatcher noted it in the open order, where the status thread then wrote "3".
        OrderRecord now = o;
        now.delivery.dlvy_status = "3";
        window.changedTo = now;
    };
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  CheckOtherPlace(d);
                  Press(d, "modify");
                  EXPECT_FALSE(Shown(d, "jibunBox"));
                  EXPECT_EQ(Text(d, "detailValue"), " 2층");
              }),
              kDeliveryCallChanged);
    EXPECT_EQ(order.delivery.dlvy_status, "3");
    EXPECT_EQ(order.delivery.jibun_addr3, "삼성동");
    EXPECT_EQ(order.delivery.gps_lat, "37.5110");
    EXPECT_EQ(order.delivery.addr_detail, "2층");
    EXPECT_EQ(order.delivery.get_zentoba_addr, "서울 강남구 삼성동 159");
    EXPECT_NE(before.jibun_addr3, "삼성동");
}

// 주소수정 and 취소 leave the address texts as the platform sent them (the detail, the tickets,
// the hand-off and the exports show them). 저장 makes the saved address the order's texts, in
// the order and its row, as the next start reads it: a road text only where the search named a
// road, never the region names alone.
TEST_F(CallDlgAddressTest, TheAddressTextsAreThePlatformsUntilAnAddressIsSaved) {
    order.delivery.road_addr.clear();
    order.delivery.road_addr_num.clear();
    order.delivery.get_zentoba_addr = "서울특별시 강남구 역삼동 123-4";
    order.delivery.get_zentoba_road = "";
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "addrEdit");
        Type(d, "jibunBox", "서울 강남구 삼성동 159");
        Press(d, "addrCheck");
        Press(d, "addrCancel");
    });
    EXPECT_EQ(order.delivery.get_zentoba_addr, "서울특별시 강남구 역삼동 123-4");
    EXPECT_EQ(order.delivery.get_zentoba_road, "");
    // The detail, the ticket's road line and both exports as the order's texts make them.
    EXPECT_EQ(DetailAddressText(order), "서울 강남구 역삼동 123-4 3층 301호");
    EXPECT_EQ(CustomerRoadAddress(order, false), "");
    EXPECT_NE(DeliveryProgramOrderText(order).find(
                  "<jibunaddr>서울특별시 강남구 역삼동 123-4</jibunaddr><roadaddr></roadaddr>"),
              std::string::npos);
    EXPECT_NE(PosOrderText(order).find("<newaddress></newaddress><oldaddress>서울특별시 강남구 "
                                       "역삼동 123-4 3층 301호</oldaddress>"),
              std::string::npos)
        << PosOrderText(order);

    Found("서울", "강남구", "삼성동", "159", "", "", "127.0590", "37.5110");
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "addrEdit");
        Type(d, "jibunBox", "서울 강남구 삼성동 159");
        Press(d, "addrCheck");
        Press(d, "addrSave");
    });
    for (const OrderDeliveryPart& d : {order.delivery, StoredDelivery()}) {
        EXPECT_EQ(d.get_zentoba_addr, "서울 강남구 삼성동 159");
        EXPECT_EQ(d.get_zentoba_road, "");
        // Nor does the old place's road name stay in the row.
        EXPECT_EQ(d.road_addr, "");
        OrderRecord shown = order;
        shown.delivery = d;
        EXPECT_EQ(DetailAddressText(shown), "서울 강남구 삼성동 159 3층 301호");
    }
    EXPECT_EQ(DetailAddressText(order), "서울 강남구 삼성동 159 3층 301호");
    EXPECT_EQ(CustomerRoadAddress(order, false), "");
    EXPECT_NE(DeliveryProgramOrderText(order).find(
                  "<jibunaddr>서울 강남구 삼성동 159</jibunaddr><roadaddr></roadaddr>"),
              std::string::npos);
}

// ---- Picture ----

// The dialog of a called delivery as staff see it, written to /tmp for a person to look at.
// ---- A pending delivery, settled by staff ----

// The order's delivery row written down as pending, as a submit cut off (or an earlier run
// killed during one) left it.
class CallDlgPendingTest : public CallDlgAddressTest {
  protected:
    void SetUp() override {
        CallDlgAddressTest::SetUp();
        OrderDeliveryPart& d = order.delivery;
        d.agc_nm = "배달요";
        d.agc_nick = "강남";
        d.agc_code = "배달요강남";
        d.agc_link_code = "POS-77";
        d.dlvy_code = "261212103000123";
        d.dlvy_status = std::string(kDlvyStatusPending);
        d.dlvy_submit_datetime = "2026-12-12 10:29:00";
        std::string err;
        ASSERT_EQ(ModifyDlvyPendingDao(session, order, &err), DaoOk) << err;
    }
    std::string StoredStatus() {
        std::string status;
        db.Query("SELECT dlvy_status FROM s_delivery WHERE dlvy_id = ?", {order.delivery.dlvy_id},
                 [&](const Row& row) { status = row["dlvy_status"]; });
        return status;
    }
};

// Opened on a pending delivery, the dialog says so first; staff found it in the agency's own
// program: it is kept as received, and from then on it is modified or cancelled like any other.
TEST_F(CallDlgPendingTest, KeepTakesItAsReceived) {
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  EXPECT_EQ(Actions(d), "keepPending clearPending close");
                  Press(d, "keepPending");
                  EXPECT_EQ(Actions(d), "modify cancel close");
              }),
              kDeliveryCallChanged);
    // Staff are told what was recorded.
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{kPendingText, "배달 접수로 확인하였습니다."}));
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(order.delivery.dlvy_code, "261212103000123");
    EXPECT_EQ(StoredStatus(), "1");
    EXPECT_TRUE(window.Of(WM_DELIVERY_SUBMIT).empty());
}

// Staff found nothing at the agency: once they confirm, the request is cleared and a rider can
// be called again; without the confirmation nothing changes.
TEST_F(CallDlgPendingTest, ClearPutsTheRowBackOnceConfirmed) {
    prompter.SetNextAnswer(IDOK);  // the opening's notice
    prompter.SetNextAnswer(IDNO);
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "clearPending");
        EXPECT_EQ(Actions(d), "keepPending clearPending close");
    });
    EXPECT_EQ(StoredStatus(), "P");

    TestPrompter confirming;
    EXPECT_EQ(Run([&](COrderProcDlvyCallDlg& d) {
                  Press(d, "clearPending");
                  EXPECT_EQ(Actions(d), "submit close");
              }),
              kDeliveryCallChanged);
    ASSERT_EQ(confirming.Boxes().size(), 2u);
    EXPECT_EQ(confirming.Boxes()[1].text,
              "배달대행사에 접수되지 않은 요청으로 정리합니다.\n배달대행사 프로그램에서 접수되지 "
              "않은 것을 확인하셨습니까?");
    EXPECT_EQ(confirming.Boxes()[1].type & 0xF, MB_YESNO);
    EXPECT_EQ(order.delivery.dlvy_status, "0");
    EXPECT_EQ(order.delivery.agc_code, "");
    EXPECT_EQ(StoredStatus(), "0");
    EXPECT_EQ(StoredDelivery().jibun_addr1, "서울");
}

// What staff settled goes into the open order at once (the list shows it), marked for the order
// store, which writes it as the order holds it: no pass of the store puts the pending request
// back over the row the settling wrote.
TEST_F(CallDlgPendingTest, ASettledRequestGoesIntoTheOpenOrderMarkedForTheStore) {
    OrderMap open;
    g_pOrderMap = &open;
    const std::unique_ptr<OrderMap, void (*)(OrderMap*)> unpublish(
        &open, [](OrderMap*) { g_pOrderMap = nullptr; });
    const OrderRecord pending = order;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "접수확인" : "미접수");
        TestPrompter confirming;
        order = pending;
        open.clear();
        const OrderRecord* record =
            open.emplace(order.order_id, std::make_unique<OrderRecord>(order))->second.get();
        Run([&](COrderProcDlvyCallDlg& d) { Press(d, keep ? "keepPending" : "clearPending"); });
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(record->delivery.dlvy_status, keep ? "1" : "0");
        EXPECT_EQ(record->delivery.agc_code, keep ? "배달요강남" : "");
        EXPECT_EQ(record->delivery_pending, 1);
        EXPECT_EQ(record->delivery.jibun_addr1, "서울");
        EXPECT_EQ(StoredStatus(), keep ? "1" : "0");
        // Pending again for the next case.
        db.Execute("UPDATE s_delivery SET dlvy_status = 'P' WHERE dlvy_id = ?",
                   {pending.delivery.dlvy_id});
    }
}

// A request in a row of its own beside a cancelled delivery whose row still holds another
// address (a put-back cut short, which the order store has not written over yet): 미접수 deletes
// the request's row, and the call and the open order keep the request's address whole, the
// order's, not the older row's. (Earlier versions took the older row's, texts and all, and
// 배달요청 sent it.)
TEST_F(CallDlgPendingTest, ClearedBesideACancelledDeliveryItKeepsItsAddress) {
    OrderMap open;
    g_pOrderMap = &open;
    const std::unique_ptr<OrderMap, void (*)(OrderMap*)> unpublish(
        &open, [](OrderMap*) { g_pOrderMap = nullptr; });
    const int cancelled = order.delivery.dlvy_id;
    db.Execute(
        "UPDATE s_delivery SET dlvy_status = '5', jibun_addr3 = '삼성동', "
        "get_zentoba_addr = '서울 강남구 삼성동 159' WHERE dlvy_id = ?",
        {cancelled});
    std::string err;
    ASSERT_EQ(InsertDlvyDao(order.order_id, order, session, &err), DaoOk) << err;
    const OrderDeliveryPart own = order.delivery;
    const OrderRecord* record =
        open.emplace(order.order_id, std::make_unique<OrderRecord>(order))->second.get();
    TestPrompter confirming;
    Run([&](COrderProcDlvyCallDlg& d) {
        Press(d, "clearPending");
        EXPECT_EQ(Actions(d), "submit close");
    });
    EXPECT_EQ(order.delivery.dlvy_id, cancelled);
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_EQ(WholeAddressText(order.delivery), WholeAddressText(own));
    std::lock_guard lock(g_csOrderMap);
    EXPECT_EQ(record->delivery.dlvy_id, cancelled);
    EXPECT_EQ(WholeAddressText(record->delivery), WholeAddressText(own));
}

// The delivery call was opened for another agency than the pending request's: once the request
// is cleared, 배달요청 is offered for the chosen agency, with its name and its price.
TEST_F(CallDlgPendingTest, ClearedItIsOfferedForTheChosenAgency) {
    Run(
        [&](COrderProcDlvyCallDlg& d) {
            EXPECT_EQ(Text(d, "title"), "배달요(강남)배달요청");
            Press(d, "clearPending");
            EXPECT_EQ(Actions(d), "submit close");
            EXPECT_EQ(Text(d, "title"), "바로고(역삼)배달요청");
        },
        OtherAgency());
    const auto fee = window.Of(WM_DELIVERY_FEE_CHECK);
    ASSERT_EQ(fee.size(), 2u);
    EXPECT_EQ(TaggedValue(fee[0].request, "AGENCY_CODE"), "배달요강남");
    EXPECT_EQ(TaggedValue(fee[1].request, "AGENCY_CODE"), "바로고역삼");
    EXPECT_EQ(order.delivery.agc_code, "");
}

// The status thread answered the delivery while the dialog was open on its copy: neither button
// overrides that answer.
TEST_F(CallDlgPendingTest, AnAnswerThatCameMeanwhileStands) {
    db.Execute("UPDATE s_delivery SET dlvy_status = '2' WHERE dlvy_id = ?",
               {order.delivery.dlvy_id});
    for (const char* button : {"keepPending", "clearPending"}) {
        TestPrompter boxes;
        Run([&](COrderProcDlvyCallDlg& d) { Press(d, button); });
        EXPECT_EQ(boxes.Texts().back(),
                  "배달 요청의 결과가 이미 확인되었습니다. 창을 닫고 주문을 다시 열어주세요.")
            << button;
        EXPECT_EQ(StoredStatus(), "2") << button;
        EXPECT_EQ(order.delivery.dlvy_status, "P");
    }
}

// The pickup radios lie on the value grey of the dialog's other values, empty or not.
TEST_F(CallDlgTest, PickupRadiosArePaintedOnTheValueGrey) {
    Run([&](COrderProcDlvyCallDlg& d) {
        for (int i = 0; i < COrderProcDlvyCallDlg::kPickupCount; ++i) {
            SCOPED_TRACE(i);
            auto* radio = d.findChild<QRadioButton*>(QString("pickup%1").arg(i));
            const QImage picture = radio->grab().toImage();
            // The right edge: clear of the indicator and the text.
            EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() / 2),
                      QColor(0xDC, 0xDC, 0xDC));
        }
    });
}

TEST_F(CallDlgPendingTest, Screenshot) {
    bool saved = false;
    Run([&](COrderProcDlvyCallDlg& d) {
        saved = d.grab().save("/tmp/zentoba-delivery-pending.png");
    });
    EXPECT_TRUE(saved);
}

TEST_F(CallDlgTest, Screenshot) {
    window.feeReply = std::string(kFeeReply).replace(std::string(kFeeReply).find("10,20"), 5,
                                                     "10,20,30,40,50,60");
    bool saved = false, savedEditing = false;
    Run([&](COrderProcDlvyCallDlg& d) {
        saved = d.grab().save("/tmp/zentoba-delivery-call.png");
        Press(d, "addrEdit");
        Type(d, "jibunBox", "서울 강남구 삼성동 159");
        savedEditing = d.grab().save("/tmp/zentoba-delivery-call-editing.png");
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(savedEditing);
}

}  // namespace
