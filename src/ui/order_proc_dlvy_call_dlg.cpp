#include "ui/order_proc_dlvy_call_dlg.h"

#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "controls/font.h"
#include "core/http.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/messages.h"
#include "core/peer_text.h"
#include "core/tagged_text.h"
#include "core/text.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/geocoder.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "ui/order_change_ask.h"

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 550;
constexpr int kMargin = 20;
constexpr int kLabelWidth = 70;
constexpr int kRowHeight = 25;
constexpr int kRowStep = 35;
constexpr int kFirstRow = 65;
constexpr int kValueLeft = kMargin + kLabelWidth;
constexpr int kValueRight = kWidth - kMargin;
constexpr int kMiddle = kWidth / 2;

constexpr COLORREF kValueFace = RGB(220, 220, 220);
constexpr COLORREF kChangedText = RGB(250, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

constexpr char kPendingText[] =
    "배달 요청 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 접수 여부를 확인해 주세요.";
constexpr char kClearPendingQuestion[] =
    "배달대행사에 접수되지 않은 요청으로 정리합니다.\n배달대행사 프로그램에서 접수되지 않은 "
    "것을 확인하셨습니까?";
constexpr char kAlreadySettledText[] =
    "배달 요청의 결과가 이미 확인되었습니다. 창을 닫고 주문을 다시 열어주세요.";
constexpr char kNotSavedText[] = "배달 상태를 저장하지 못했습니다.";
constexpr char kKeptText[] = "배달 접수로 확인하였습니다.";
// A change or cancel the agency may have taken (its answer not read: a time-out, a cut reply,
// our abort, a dispatcher that ended with an exception; the agency's server failing; a reply
// that could not be read): it is not told as refused; the delivery stays as it was, and the
// status thread follows what the agency has.
constexpr char kModifyUnknownText[] =
    "배달 변경 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 변경 여부를 확인해 주세요.";
constexpr char kCancelUnknownText[] =
    "배달 취소 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 취소 여부를 확인해 주세요.";
constexpr char kAddressServerUnreached[] =
    "주소 검색 서버에 연결하지 못했습니다. 잠시 후 다시 시도해 주세요.";

// A box of a request the agency may have taken: its text and the cause line below it.
std::string NotConfirmedText(const char* text, const DeliveryCallOutcome& outcome) {
    const std::string cause = DeliveryUnknownCauseLine(outcome);
    return cause.empty() ? std::string(text) : text + ("\n" + cause);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

int RowY(int row) {
    return kFirstRow + kRowStep * row;
}

// A result code reads as success only when it is a number and that number is 0 ("0000").
bool ReadsAsZero(const std::string& code) {
    std::size_t i = code.find_first_not_of(" \t");
    if (i != std::string::npos && (code[i] == '+' || code[i] == '-')) ++i;
    return i < code.size() && code[i] >= '0' && code[i] <= '9' && TextToInt(code) == 0;
}

// What 주소확인 writes into the order: the looked-up parts and GPS.
constexpr const auto& kCheckedParts = kFoundAddressParts;
// What a fee answer writes into the order: the place's quote.
constexpr RecordText OrderDeliveryPart::*kQuoteParts[] = {
    &OrderDeliveryPart::dlvy_base_charge,
    &OrderDeliveryPart::dlvy_surcharge,
    &OrderDeliveryPart::distance,
};

// The dialog offers 배달요청: nothing is booked, or the booking was cancelled.
bool OffersSubmit(const std::string& dlvyStatus) {
    return dlvyStatus == "0" || dlvyStatus == "5";
}

std::string Code04(int result) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d", result);
    return text;
}

// Amounts and distances as the dialog shows them: one leading blank, groups of three.
std::string Shown(const std::string& number, const char* unit) {
    return ' ' + FormatAmount(TextToInt(number)) + unit;
}

// "<jibun_addr1> <jibun_addr2> ..." with the blanks written even around empty parts, as the
// boxes show a checked address.
std::string Spaced(std::initializer_list<std::string_view> parts) {
    std::string text;
    bool first = true;
    for (const std::string_view part : parts) {
        if (!first) text += " ";
        text += part;
        first = false;
    }
    return text;
}

// What the address search found, into the order: the parts and GPS (empty parts for an address
// the search does not know).
void TakeGeocode(OrderDeliveryPart& d, const GeocodeAddress& found) {
    d.jibun_addr1 = found.region1;
    d.jibun_addr2 = found.region2;
    d.jibun_addr3 = found.region3;
    d.jibun_addr4 = found.region3_sub;
    d.jibun_addr_num = found.jibun_addr_num;
    d.road_addr = found.road_addr;
    d.road_addr_num = found.road_addr_num;
    d.gps_lan = found.gps_lan;
    d.gps_lat = found.gps_lat;
}

// The address search, on a worker: its result and what it found. The log keeps the cause of a
// failure, never the address.
struct AddressSearch {
    int rc = 0;
    GeocodeAddress found;
};

// The box of a failed address search: a search that reached no server or got no answer says so
// with the exchange's cause line (what to check); one answered, what the dialog says of the
// address (`notFound`); one ended by an exception, kExchangeFailedText.
std::string AddressSearchFailureText(const AddressSearch& search, bool failed,
                                     const char* notFound) {
    if (failed) return kExchangeFailedText;
    if (!AddressServerUnreached(search.rc)) return notFound;
    return std::string(kAddressServerUnreached) + "\n" + ServerFailureLine(search.rc);
}

AddressSearch SearchAddress(const std::string& address) {
    AddressSearch search;
    search.rc = GetGeocode(search.found, address);
    if (search.rc != 0)
        LogPrint('e', "[COrderProcDlvyCallDlg] address search failed [%d]", search.rc);
    return search;
}

// A write of the delivery row on a worker, and what the database said.
struct RowWrite {
    int rc = DaoOk;
    std::string err;
    OrderRecord order;  // the copy written, as the write left it
};

// The address parts the address search writes into an order, and what 저장 writes beside them.
constexpr RecordText OrderDeliveryPart::*kSavedParts[] = {
    &OrderDeliveryPart::addr_detail,
    &OrderDeliveryPart::get_zentoba_addr,
    &OrderDeliveryPart::get_zentoba_road,
};

// The address texts composed from the parts: the address is the order's own from then on, in
// the texts the detail, the tickets, the hand-off and the exports show too; a road address only
// where the search named a road.
void ComposeAddressTexts(OrderDeliveryPart& d) {
    d.get_zentoba_addr = ComposedJibunAddress(d);
    d.get_zentoba_road = d.road_addr.empty() ? std::string() : ComposedRoadAddress(d);
}

enum class OpenOrderAddress { Taken, Finished, Changed, NotOpen };

// The address of `copy` into the open order it is a working copy of, marked for the order store
// to write in the order of its passes (`pending`: kAddressGeocoded, kAddressSaved), which is
// woken; `stillAsked`, when given, must hold for the open order (under g_csOrderMap), else it
// changed meanwhile. An order finished meanwhile (its customer's data masked; one that left the
// open orders is) or changed takes nothing; NotOpen: an order the screen was not opened on among
// the open orders (its row is the address's).
OpenOrderAddress TakeIntoOpenOrder(const OpenedOrder& opened, const OrderRecord& copy, int pending,
                                   const std::function<bool(const OrderRecord&)>& stillAsked = {}) {
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* record =
            g_pOrderMap ? FindOpenedRecord(*g_pOrderMap, opened, copy.app_nm, copy.app_order_id)
                        : nullptr;
        // An order the screen was opened on that left the open orders is finished: its row
        // holds its customer's data masked, and no address goes back in the clear.
        if (!record)
            return opened.record || IsFinishedStatus(copy.order_status) ? OpenOrderAddress::Finished
                                                                        : OpenOrderAddress::NotOpen;
        if (IsFinishedStatus(record->order_status)) return OpenOrderAddress::Finished;
        if (stillAsked && !stillAsked(*record)) return OpenOrderAddress::Changed;
        // Staff's address is the open order's now: a later change of it there is the newer.
        OrderRecord* reference = opened.reference.get();
        for (auto part : kCheckedParts) {
            record->delivery.*part = copy.delivery.*part;
            if (reference) reference->delivery.*part = copy.delivery.*part;
        }
        if (pending & kAddressSaved)
            for (auto part : kSavedParts) {
                record->delivery.*part = copy.delivery.*part;
                if (reference) reference->delivery.*part = copy.delivery.*part;
            }
        record->address_pending |= pending;
        record->list_refresh_pending = 1;
    }
    RequestOrderWrite();
    return OpenOrderAddress::Taken;
}

// A pending request staff settled (접수확인, 미접수), as its row now holds it, into the open order
// at once while that still holds the request (`pendingCode`; false when it does not), marked for
// the order store: no pass
// of the store writes the pending request back over the row, and the journal keeps the settled
// one. The open order keeps its address, whole: a request of a row of its own that 미접수 deleted
// leaves the older row the order's, which may not hold it yet (the store writes it there).
bool TakeSettledIntoOpenOrder(const OpenedOrder& opened, const OrderRecord& settled,
                              const std::string& pendingCode) {
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* record = g_pOrderMap ? FindOpenedRecord(*g_pOrderMap, opened, settled.app_nm,
                                                             settled.app_order_id)
                                          : nullptr;
        if (!record || record->delivery.dlvy_status != kDlvyStatusPending ||
            record->delivery.dlvy_code != pendingCode)
            return false;
        OrderDeliveryPart delivery = settled.delivery;
        TakeWholeAddress(delivery, record->delivery);
        record->delivery = delivery;
        // The copy's phone is the one it was taken with: an order finished meanwhile keeps it
        // masked.
        KeepFinishedMasks(*record);
        record->delivery_pending = 1;
        record->list_refresh_pending = 1;
    }
    RequestOrderWrite();
    return true;
}

// Where an address the address search found for the working copy goes: into the open order it is
// a copy of, into its row (an order the screen was not opened on among the open orders), or
// nowhere (the order left the open orders, or the copy's is finished: its row holds its
// customer's data masked, and none goes back in the clear).
enum class AddressHome { OpenOrder, Row, None };
AddressHome AddressHomeOf(const OpenedOrder& opened, const OrderRecord& copy) {
    std::lock_guard lock(g_csOrderMap);
    if (g_pOrderMap && FindOpenedRecord(*g_pOrderMap, opened, copy.app_nm, copy.app_order_id))
        return AddressHome::OpenOrder;
    return opened.record || IsFinishedStatus(copy.order_status) ? AddressHome::None
                                                                : AddressHome::Row;
}

// The box of an address the order database did not take: "주소가 정상적으로 저장되지
// 않았습니다." and, on the lines after it, the cause as the order store's box names it (another
// program holding the file, with the file; a full disk; another refusal) with what to check,
// and the database's words, bounded and plain, as that box quotes them.
std::string AddressNotSavedText(const std::string& err) {
    std::string text = "주소가 정상적으로 저장되지 않았습니다.\n";
    if (IsFileHeld(err))
        text += "다른 프로그램이 데이터베이스 파일을 사용하고 있습니다.\n" +
                (g_pOrderDb ? g_pOrderDb->Path() + "\n" : std::string()) +
                "그 프로그램을 닫은 뒤 다시 저장해 주세요.";
    else if (IsDiskFull(err))
        text += "디스크 공간이 부족합니다. 디스크의 여유 공간을 확보한 뒤 다시 저장해 주세요.";
    else
        text += "데이터베이스에 저장하지 못했습니다. 디스크 공간과 데이터 폴더를 확인해 주세요.";
    return text + "\n(" + QuotedPeerText(err) + ")";
}

// A write whose worker ended with an exception (logged): not written, as far as staff know.
RowWrite FailedWrite() {
    RowWrite write;
    write.rc = DaoFailed;
    write.err = "the write ended with an exception";
    return write;
}

}  // namespace

COrderProcDlvyCallDlg::COrderProcDlvyCallDlg(QWidget* parent)
    : ModalDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(this),
      m_titleLine(this),
      m_jibunLabel(QString::fromUtf8("지번"), this),
      m_roadLabel(QString::fromUtf8("도로명"), this),
      m_detailLabel(QString::fromUtf8("상세주소"), this),
      m_jibunValue(this),
      m_roadValue(this),
      m_detailValue(this),
      m_jibunBox(this),
      m_roadBox(this),
      m_detailBox(this),
      m_phoneLabel(QString::fromUtf8("연락처"), this),
      m_phone(this),
      m_storeMemoLabel(QString::fromUtf8("상점메모"), this),
      m_storeMemo(this),
      m_dlvyMemoLabel(QString::fromUtf8("배달메모"), this),
      m_dlvyMemo(this),
      m_distanceLabel(QString::fromUtf8("거리"), this),
      m_distance(this),
      m_priceLabel(QString::fromUtf8("음식금액"), this),
      m_price(this),
      m_feeLabel(QString::fromUtf8("배송비"), this),
      m_totalFee(this),
      m_baseLabel(QString::fromUtf8("기본"), this),
      m_baseFee(this),
      m_surchargeLabel(QString::fromUtf8("할증"), this),
      m_surcharge(this),
      m_pickupLabel(QString::fromUtf8("상점도착 요청시간"), this),
      m_delayLabel(QString::fromUtf8("지연시간"), this),
      m_delay(this),
      m_separator1(this),
      m_separator2(this),
      m_pickupPanel(this),
      m_btnAddrEdit(QString::fromUtf8("주소수정"), this),
      m_btnAddrCheck(QString::fromUtf8("주소확인"), this),
      m_btnAddrSave(QString::fromUtf8("저장"), this),
      m_btnAddrCancel(QString::fromUtf8("취소"), this),
      m_btnSubmit(QString::fromUtf8("배달요청"), this),
      m_btnModify(QString::fromUtf8("배달수정"), this),
      m_btnCancel(QString::fromUtf8("배달취소"), this),
      m_btnComplete(QString::fromUtf8("배달완료"), this),
      m_btnClose(QString::fromUtf8("닫기"), this),
      m_btnKeepPending(QString::fromUtf8("접수확인"), this),
      m_btnClearPending(QString::fromUtf8("미접수"), this) {
    setFixedSize(kWidth, kHeight);
    const QFont font = MakeFont("맑은 고딕", 20, kWeightNormal);

    const struct {
        QWidget* widget;
        const char* name;
    } names[] = {
        {&m_title, "title"},
        {&m_titleLine, "titleLine"},
        {&m_jibunValue, "jibunValue"},
        {&m_roadValue, "roadValue"},
        {&m_detailValue, "detailValue"},
        {&m_jibunBox, "jibunBox"},
        {&m_roadBox, "roadBox"},
        {&m_detailBox, "detailBox"},
        {&m_phone, "phone"},
        {&m_storeMemo, "storeMemo"},
        {&m_dlvyMemo, "dlvyMemo"},
        {&m_distance, "distance"},
        {&m_price, "orderPrice"},
        {&m_totalFee, "totalFee"},
        {&m_baseFee, "baseFee"},
        {&m_surcharge, "surcharge"},
        {&m_delay, "delay"},
        {&m_btnAddrEdit, "addrEdit"},
        {&m_btnAddrCheck, "addrCheck"},
        {&m_btnAddrSave, "addrSave"},
        {&m_btnAddrCancel, "addrCancel"},
        {&m_btnSubmit, "submit"},
        {&m_btnModify, "modify"},
        {&m_btnCancel, "cancel"},
        {&m_btnComplete, "complete"},
        {&m_btnClose, "close"},
        {&m_btnKeepPending, "keepPending"},
        {&m_btnClearPending, "clearPending"},
    };
    for (const auto& [widget, name] : names) widget->setObjectName(name);

    // Title, its underline and the separators.
    SkinLabel(m_title, MakeFont("맑은 고딕", 24, kWeightHeavy), kValueText, kDialogBackground);
    for (QLabel* line : {&m_titleLine, &m_separator1, &m_separator2})
        SkinLabel(*line, font, kValueText, kValueText);
    m_title.setGeometry(kMargin, 20, 300, 30);

    // Labels on the dialog's colour, values on grey.
    for (QLabel* label :
         {&m_jibunLabel, &m_roadLabel, &m_detailLabel, &m_phoneLabel, &m_storeMemoLabel,
          &m_dlvyMemoLabel, &m_distanceLabel, &m_priceLabel, &m_feeLabel, &m_baseLabel,
          &m_surchargeLabel, &m_pickupLabel, &m_delayLabel})
        SkinLabel(*label, font, kValueText, kDialogBackground);
    for (QLabel* value : {&m_jibunValue, &m_roadValue, &m_detailValue, &m_phone, &m_storeMemo,
                          &m_dlvyMemo, &m_distance, &m_baseFee, &m_surcharge, &m_delay})
        SkinLabel(*value, font, kValueText, kValueFace);
    SkinLabel(m_price, font, kValueText, kHoverFace);
    SkinLabel(m_totalFee, font, kValueText, kHoverFace);
    SkinLabel(m_pickupPanel, font, kValueText, kDialogBackground);

    auto row = [&](QLabel& label, QWidget& value, int index, int right) {
        label.setGeometry(kMargin, RowY(index), kLabelWidth, kRowHeight);
        value.setGeometry(kValueLeft, RowY(index), right - kValueLeft, kRowHeight);
    };
    row(m_jibunLabel, m_jibunValue, 0, kValueRight);
    row(m_roadLabel, m_roadValue, 1, kValueRight);
    row(m_detailLabel, m_detailValue, 2, kValueRight);
    row(m_phoneLabel, m_phone, 3, kMiddle);
    row(m_storeMemoLabel, m_storeMemo, 4, kValueRight);
    row(m_dlvyMemoLabel, m_dlvyMemo, 5, kValueRight);
    row(m_distanceLabel, m_distance, 6, kMiddle);
    m_priceLabel.setGeometry(kMiddle + 10, RowY(6), kLabelWidth, kRowHeight);
    m_price.setGeometry(kMiddle + 10 + kLabelWidth, RowY(6),
                        kValueRight - (kMiddle + 10 + kLabelWidth), kRowHeight);
    // The boxes lie exactly over the values they edit.
    m_jibunBox.setGeometry(m_jibunValue.geometry());
    m_roadBox.setGeometry(m_roadValue.geometry());
    m_detailBox.setGeometry(m_detailValue.geometry());
    for (QLineEdit* box : {&m_jibunBox, &m_roadBox, &m_detailBox}) {
        box->setFont(font);
        box->setFrame(false);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, FromColorRef(kWhite));
        palette.setColor(QPalette::Text, FromColorRef(kValueText));
        box->setPalette(palette);
        box->hide();
    }

    // The address buttons on the phone row, ending at the right margin.
    m_btnAddrCancel.setGeometry(kValueRight - 40, RowY(3), 40, kRowHeight);
    m_btnAddrSave.setGeometry(kValueRight - 90, RowY(3), 40, kRowHeight);
    m_btnAddrCheck.setGeometry(kValueRight - 180, RowY(3), 80, kRowHeight);
    m_btnAddrEdit.setGeometry(kValueRight - 80, RowY(3), 80, kRowHeight);

    const int separator1 = RowY(7) - 8;
    m_separator1.setGeometry(kMargin, separator1, kValueRight - kMargin, 2);
    const int feeRow = separator1 + 12;
    m_feeLabel.setGeometry(kMargin, feeRow, 70, kRowHeight);
    m_totalFee.setGeometry(90, feeRow, 100, kRowHeight);
    m_baseLabel.setGeometry(190, feeRow, 40, kRowHeight);
    m_baseFee.setGeometry(230, feeRow, 100, kRowHeight);
    m_surchargeLabel.setGeometry(330, feeRow, 40, kRowHeight);
    m_surcharge.setGeometry(370, feeRow, kValueRight - 370, kRowHeight);
    const int separator2 = feeRow + kRowHeight + 10;
    m_separator2.setGeometry(kMargin, separator2, kValueRight - kMargin, 2);
    const int pickupRow = separator2 + 10;
    m_pickupLabel.setGeometry(kMargin, pickupRow, 200, kRowHeight);
    m_delayLabel.setGeometry(kMiddle + 10, pickupRow, kLabelWidth, kRowHeight);
    m_delay.setGeometry(kMiddle + 10 + kLabelWidth, pickupRow, 100, kRowHeight);
    m_delayLabel.hide();
    m_delay.hide();

    // Two rows of five pickup times on a panel 80 high.
    const int panelTop = pickupRow + kRowHeight + 5;
    m_pickupPanel.setGeometry(kMargin, panelTop, kValueRight - kMargin, 80);
    const int radiosLeft = kMargin + (kValueRight - kMargin - (5 * 60 + 4 * 20)) / 2;
    for (int i = 0; i < kPickupCount; ++i) {
        QRadioButton& radio = m_pickup[i];
        radio.setParent(this);
        radio.setObjectName(QString("pickup%1").arg(i));
        radio.setFont(font);
        QPalette palette = radio.palette();
        // A button fills its background with the Button colour.
        palette.setColor(QPalette::Button, FromColorRef(kValueFace));
        palette.setColor(QPalette::Window, FromColorRef(kValueFace));
        palette.setColor(QPalette::WindowText, FromColorRef(kValueText));
        radio.setPalette(palette);
        radio.setAutoFillBackground(true);
        radio.setFocusPolicy(Qt::NoFocus);
        radio.setGeometry(radiosLeft + (i % 5) * 80, panelTop + 10 + (i / 5) * 35, 60, kRowHeight);
        connect(&radio, &QRadioButton::clicked, this, [this, i] { OnPickupTimeRadio(i); });
    }

    for (CMyMfcButton* button :
         {&m_btnAddrEdit, &m_btnAddrCheck, &m_btnAddrSave, &m_btnSubmit, &m_btnModify, &m_btnCancel,
          &m_btnComplete, &m_btnClose, &m_btnKeepPending, &m_btnClearPending}) {
        SkinButton(*button, kDarkFace, kLightText, kHoverFace, kDarkFace);
        button->setFont(font);
    }
    SkinButton(m_btnAddrCancel, kDarkFace, kLightText, kCancelHoverFace, kWhite);
    m_btnAddrCancel.setFont(font);
    m_btnClose.setGeometry(kWidth - kMargin - 80, kHeight - kMargin - 30, 80, 30);

    connect(&m_jibunBox, &QLineEdit::textChanged, this, [this] { OnJibunEdited(); });
    connect(&m_roadBox, &QLineEdit::textChanged, this, [this] { OnRoadEdited(); });
    connect(&m_detailBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_strDetail = S(text); });
    connect(&m_btnAddrEdit, &QPushButton::clicked, this, [this] { OnBnClickedAddrEdit(); });
    connect(&m_btnAddrCheck, &QPushButton::clicked, this, [this] { OnBnClickedAddrCheck(); });
    connect(&m_btnAddrSave, &QPushButton::clicked, this, [this] { OnBnClickedAddrSave(); });
    connect(&m_btnAddrCancel, &QPushButton::clicked, this, [this] { OnBnClickedAddrCancel(); });
    connect(&m_btnSubmit, &QPushButton::clicked, this, [this] { RequestDeliverySubmit(); });
    connect(&m_btnModify, &QPushButton::clicked, this, [this] { RequestDeliveryModify(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { RequestDeliveryCancel(); });
    connect(&m_btnComplete, &QPushButton::clicked, this, [this] { OnBnClickedDlvyComplete(); });
    connect(&m_btnKeepPending, &QPushButton::clicked, this, [this] { OnBnClickedKeepPending(); });
    connect(&m_btnClearPending, &QPushButton::clicked, this, [this] { OnBnClickedClearPending(); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
}

// ---- Opening ----

void COrderProcDlvyCallDlg::OnInitDialog() {
    m_bStartUp = 1;
    m_bJibunChanged = 0;
    m_bRoadChanged = 0;
    m_bNotStored = 0;
    m_bOrderChanged = 0;
    m_bSentRequest = false;
    m_bOrderFinished = false;
    m_strRememberedJibun.clear();
    m_strRememberedRoad.clear();
    m_strRememberedDetail.clear();
    m_addressBeforeEdit.reset();
    m_bCheckQuoted = false;
    CentreWindow(true);
    if (!m_pOrder) return;
    ShowAgency();
    ShowActionButtons();
    ShowAddressEditing(false);
    for (QRadioButton& radio : m_pickup) radio.setText(QString());
    m_strPickupTime.clear();
    for (QLabel* fee : {&m_totalFee, &m_baseFee, &m_surcharge, &m_distance}) fee->clear();
    FillOrderValues();

    // The fee is asked for once the dialog is up, so staff see the order while the agency
    // answers; the dialog is busy until it has.
    QTimer::singleShot(0, this, [this] {
        // A request whose outcome is not known yet comes first: staff must look at the agency
        // before anything else is done with this delivery.
        if (m_pOrder->delivery.dlvy_status == kDlvyStatusPending) ShowMessage(kPendingText);
        if (ProgramEnding()) return;
        RequestDeliveryFeeCheck();
        m_bStartUp = 0;
    });
}

AgencyInfo COrderProcDlvyCallDlg::AgencyInEffect() const {
    // 배달요청 books the agency chosen in the picker: its price and pickup times are the ones
    // staff confirm, whatever agency an earlier, cancelled booking went to.
    const OrderDeliveryPart& d = m_pOrder->delivery;
    if (OffersSubmit(d.dlvy_status)) return m_agency;
    AgencyInfo booked = m_agency;
    if (!d.agc_code.empty()) {
        booked.agency_code = d.agc_code;
        booked.link_code = d.agc_link_code;
    }
    if (!d.agc_nm.empty()) {
        booked.agency_name = d.agc_nm;
        booked.agency_nick = d.agc_nick;
    }
    return booked;
}

void COrderProcDlvyCallDlg::ShowAgency() {
    const AgencyInfo agency = AgencyInEffect();
    m_title.setText(Q(agency.agency_name + "(" + agency.agency_nick + ")배달요청"));
    const int titleWidth =
        std::min(m_title.fontMetrics().horizontalAdvance(m_title.text()), kValueRight - kMargin);
    m_titleLine.setGeometry(kMargin, 52, titleWidth, 2);
}

void COrderProcDlvyCallDlg::ShowActionButtons() {
    const std::string& status = m_pOrder->delivery.dlvy_status;
    const bool open = OffersSubmit(status);
    const bool called = status == "1" || status == "2";
    const bool pending = status == kDlvyStatusPending;
    m_btnSubmit.setVisible(open && !m_bNotStored && !m_bOrderFinished);
    m_btnModify.setVisible(called && !m_bOrderFinished);
    m_btnCancel.setVisible(called);
    m_btnComplete.setVisible(status == "3");
    m_btnKeepPending.setVisible(pending);
    m_btnClearPending.setVisible(pending);
    int x = kMargin;
    for (CMyMfcButton* button : {&m_btnSubmit, &m_btnModify, &m_btnCancel, &m_btnComplete,
                                 &m_btnKeepPending, &m_btnClearPending}) {
        if (button->isHidden()) continue;
        button->setGeometry(x, kHeight - kMargin - 30, 80, 30);
        x += 90;
    }
}

void COrderProcDlvyCallDlg::ShowOrderInfo() {
    FillOrderValues();
    RequestDeliveryFeeCheck();
    update();
}

void COrderProcDlvyCallDlg::FillOrderValues() {
    const OrderRecord& order = *m_pOrder;
    const OrderDeliveryPart& d = order.delivery;
    if (!d.jibun_addr1.empty()) {
        // The road box takes the building number only with a road name.
        std::string road = d.jibun_addr1;
        if (!d.jibun_addr2.empty()) road += " " + d.jibun_addr2;
        if (!d.road_addr.empty()) {
            road += " " + d.road_addr;
            if (!d.road_addr_num.empty()) road += " " + d.road_addr_num;
        }
        m_jibunBox.setText(Q(ComposedJibunAddress(d)));
        m_roadBox.setText(Q(road));
    } else {
        m_jibunBox.setText(Q(d.get_zentoba_addr));
        m_roadBox.setText(Q(d.get_zentoba_road));
    }
    m_detailBox.setText(Q(d.addr_detail));
    // What the boxes hold now is what the order says: nothing waits for a check.
    m_bJibunChanged = 0;
    m_bRoadChanged = 0;
    ColourBox(m_jibunBox, 0);
    ColourBox(m_roadBox, 0);

    m_jibunValue.setText(" " + m_jibunBox.text());
    m_roadValue.setText(" " + m_roadBox.text());
    m_detailValue.setText(Q(" " + d.addr_detail));
    m_phone.setText(Q(" " + order.cust_phone));
    m_storeMemo.setText(Q(" " + order.store_memo));
    m_dlvyMemo.setText(Q(" " + order.dlvy_memo));
    m_price.setText(Q(Shown(order.order_price, "원")));
}

// ---- Fee check ----

void COrderProcDlvyCallDlg::RequestDeliveryFeeCheck() {
    if (!m_pOrder) return;
    if (!m_pOrder->delivery.jibun_addr1.empty()) return AskFee();
    // The platform's address is looked up first, beside the window, and the parts found stored
    // for the order's rows (a failed write is only logged): an open order takes them and the
    // order store writes them in the order of its passes, so no pass writes the address it had
    // after them; an order the call was not opened on among the open orders is written on the
    // search's worker, and a finished one nowhere.
    OrderRecord order = *m_pOrder;
    const CZentoba session = SessionCopy();
    const AddressHome home = AddressHomeOf(m_opened, order);
    const bool open = home == AddressHome::OpenOrder;
    StartExchange<AddressSearch>(
        AnswerTarget(this), "address search of " + order.app_order_id,
        [order, session, home](std::stop_token) mutable {
            AddressSearch search = SearchAddress(order.delivery.get_zentoba_addr);
            if (search.rc != 0 || home != AddressHome::Row) return search;
            TakeGeocode(order.delivery, search.found);
            std::string err;
            if (COrderDao::UpdateDeliveryAddress(session, order, &err) != 0)
                LogPrint('w',
                         "[COrderProcDlvyCallDlg::RequestDeliveryFeeCheck] address update fail: %s",
                         err.c_str());
            return search;
        },
        [this, open, searched = order.delivery.get_zentoba_addr.str()](AddressSearch& search,
                                                                       bool failed) {
            if (failed || search.rc != 0) {
                ShowMessage(AddressSearchFailureText(search, failed,
                                                     "주소가 잘못되었습니다. 확인해주세요."));
                return;
            }
            TakeGeocode(m_pOrder->delivery, search.found);
            // Only into the open order as it was asked on: still without parts, the same address.
            if (open)
                TakeIntoOpenOrder(m_opened, *m_pOrder, kAddressGeocoded,
                                  [&searched](const OrderRecord& record) {
                                      return record.delivery.jibun_addr1.empty() &&
                                             record.delivery.get_zentoba_addr == searched;
                                  });
            AskFee();
        });
}

void COrderProcDlvyCallDlg::AskFee(bool afterAddressCheck) {
    const AgencyInfo agency = AgencyInEffect();
    // The place and detail a request would send: during the edit, the checked address with the
    // detail box's text.
    const OrderRecord asked = RequestCopy();
    AskMainWindow(
        WM_DELIVERY_FEE_CHECK, asked, DeliveryFeeCheckText(asked, agency),
        [this, code = agency.agency_code, afterAddressCheck](const DeliveryCallOutcome& outcome) {
            ShowFeeAnswer(code, outcome.result, outcome.reply, afterAddressCheck);
        });
}

void COrderProcDlvyCallDlg::ShowFeeAnswer(const std::string& agencyCode, int sent,
                                          const std::string& reply, bool afterAddressCheck) {
    OrderDeliveryPart& d = m_pOrder->delivery;
    const QString chosenTime = afterAddressCheck ? CheckedPickupTime() : QString();
    m_strResultCode.clear();
    m_strMessage.clear();
    const bool hasCode = FindTaggedValue(reply, "RESULT_CODE", m_strResultCode);
    FindTaggedValue(reply, "MESSAGE", m_strMessage);
    int result = 0;
    // A "ZCALL" agency is asked nothing: its empty reply means no fee, and no failure.
    const bool noFee = reply.empty() && agencyCode.rfind("ZCALL", 0) == 0;
    if (!noFee) {
        if (!hasCode) {
            result = sent != 0 ? sent : -1;
            LogPrint('e',
                     "[COrderProcDlvyCallDlg::RequestDeliveryFeeCheck] no RESULT_CODE in the "
                     "fee reply of '%s' (%s)",
                     agencyCode.c_str(), NumberForLog(sent, {}).c_str());
            std::string text = "[";
            text += Code04(result);
            text += ']';
            text += kDeliveryNoReplyText;
            ShowMessage(text);
        } else if (!ReadsAsZero(m_strResultCode)) {
            result = TextToInt(m_strResultCode);
            if (result == 0) result = -1;
            ShowMessage("[" + QuotedPeerText(m_strResultCode) + "]" + QuotedPeerText(m_strMessage));
        }
        // The quote shown is the place's before 주소확인: no fee is confirmed for the checked one.
        if (result != 0 && afterAddressCheck && OffersSubmit(d.dlvy_status)) DropQuote();
    }

    // A delivery that was called and not cancelled shows what it was called with.
    if (!d.dlvy_submit_datetime.empty() && d.dlvy_cancel_datetime.empty()) {
        ShowFees(d.dlvy_base_charge, d.dlvy_surcharge);
        m_distance.setText(Q(Shown(d.distance, "m")));
    }

    if (result == 0 && !noFee) {
        // Only what the agency answered goes into the order.
        std::string base = d.dlvy_base_charge, surcharge = d.dlvy_surcharge;
        const bool hasBase = FindTaggedValue(reply, "DLVY_CHARGE", base);
        const bool hasSurcharge = FindTaggedValue(reply, "DLVY_SURCHARGE", surcharge);
        if (hasBase) d.dlvy_base_charge = base;
        if (hasSurcharge) d.dlvy_surcharge = surcharge;
        if (hasBase || hasSurcharge) ShowFees(d.dlvy_base_charge, d.dlvy_surcharge);
        std::string distance;
        if (FindTaggedValue(reply, "DISTANCE", distance)) {
            d.distance = distance;
            m_distance.setText(Q(Shown(distance, "m")));
        }
        std::string offered;
        if (FindTaggedValue(reply, "PICKUP_MIN_TIME", offered)) ShowPickupTimes(offered);
    }

    // After 주소확인 the time staff chose stays while it is still offered.
    if (!SelectPickupTime(chosenTime)) SelectFirstPickupTime();
    update();
}

void COrderProcDlvyCallDlg::DropQuote() {
    for (auto part : kQuoteParts) (m_pOrder->delivery.*part).clear();
    for (std::string* shown : {&m_strBaseFee, &m_strSurcharge, &m_strTotalFee}) shown->clear();
    for (QLabel* fee : {&m_totalFee, &m_baseFee, &m_surcharge, &m_distance}) fee->clear();
}

QString COrderProcDlvyCallDlg::CheckedPickupTime() const {
    for (const QRadioButton& radio : m_pickup)
        if (radio.isChecked()) return radio.text();
    return {};
}

bool COrderProcDlvyCallDlg::SelectPickupTime(const QString& time) {
    if (time.isEmpty()) return false;
    for (QRadioButton& radio : m_pickup)
        if (radio.text() == time) {
            radio.setChecked(true);
            return true;
        }
    return false;
}

void COrderProcDlvyCallDlg::ShowFees(const std::string& base, const std::string& surcharge) {
    m_strBaseFee = base;
    m_strSurcharge = surcharge;
    m_strTotalFee = std::to_string(static_cast<long long>(TextToInt(base)) + TextToInt(surcharge));
    m_baseFee.setText(Q(Shown(base, "원")));
    m_surcharge.setText(Q(Shown(surcharge, "원")));
    m_totalFee.setText(Q(Shown(m_strTotalFee, "원")));
}

void COrderProcDlvyCallDlg::ShowPickupTimes(const std::string& offered) {
    m_strPickupTimes = offered;
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (parts.size() < kPickupCount) {
        at = offered.find_first_not_of(", ", at);
        if (at == std::string::npos) break;
        const std::size_t end = offered.find_first_of(", ", at);
        parts.push_back(offered.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    for (int i = 0; i < kPickupCount; ++i)
        m_pickup[i].setText(i < static_cast<int>(parts.size()) ? Q(parts[i] + "분") : QString());
}

void COrderProcDlvyCallDlg::SelectFirstPickupTime() {
    m_pickup[0].setChecked(true);
    m_strPickupTime = S(m_pickup[0].text());
    m_pOrder->delivery.prepare_time = m_strPickupTime;
}

void COrderProcDlvyCallDlg::OnPickupTimeRadio(int index) {
    if (m_bStartUp == 1 || !m_pOrder || index < 0 || index >= kPickupCount) return;
    m_strPickupTime = std::to_string(TextToInt(S(m_pickup[index].text())));
    m_pOrder->delivery.prepare_time = m_strPickupTime;
}

// ---- Address ----

void COrderProcDlvyCallDlg::ShowAddressEditing(bool editing) {
    m_bEditing = editing;
    for (QWidget* viewing : std::initializer_list<QWidget*>{&m_jibunValue, &m_roadValue,
                                                            &m_detailValue, &m_btnAddrEdit})
        viewing->setVisible(!editing);
    for (QWidget* edit :
         std::initializer_list<QWidget*>{&m_jibunBox, &m_roadBox, &m_detailBox, &m_btnAddrCheck,
                                         &m_btnAddrSave, &m_btnAddrCancel})
        edit->setVisible(editing);
}

void COrderProcDlvyCallDlg::OnBnClickedAddrEdit() {
    if (!m_pOrder) return;
    ShowAddressEditing(true);
    // The platform's own texts stay the order's: the boxes are compared with what they hold
    // now, and 취소 puts that back.
    m_strRememberedJibun = S(m_jibunBox.text());
    m_strRememberedRoad = S(m_roadBox.text());
    m_strRememberedDetail = S(m_detailBox.text());
    m_addressBeforeEdit = m_pOrder->delivery;
    m_bCheckQuoted = false;
    m_bJibunChanged = 0;
    m_bRoadChanged = 0;
    ColourBox(m_jibunBox, 0);
    ColourBox(m_roadBox, 0);
}

void COrderProcDlvyCallDlg::OnJibunEdited() {
    if (!m_pOrder) return;
    const std::string text = S(m_jibunBox.text());
    m_bJibunChanged = text != m_strRememberedJibun && !text.empty();
    ColourBox(m_jibunBox, m_bJibunChanged);
}

void COrderProcDlvyCallDlg::OnRoadEdited() {
    if (!m_pOrder) return;
    const std::string text = S(m_roadBox.text());
    m_bRoadChanged = text != m_strRememberedRoad && !text.empty();
    ColourBox(m_roadBox, m_bRoadChanged);
}

void COrderProcDlvyCallDlg::ColourBox(QLineEdit& box, int changed) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, FromColorRef(changed ? kChangedText : kValueText));
    box.setPalette(palette);
}

void COrderProcDlvyCallDlg::OnBnClickedAddrCheck() {
    if (!m_pOrder) return;
    LogPrint('d', "Start Get Geocode.");
    const std::string jibun = S(m_jibunBox.text());
    const std::string road = S(m_roadBox.text());
    if (!m_bJibunChanged && !m_bRoadChanged) {
        if (jibun.empty() && road.empty()) ShowMessage("주소를 입력해주세요.");
        ShowMessage("변경된 사항이 없습니다.");
        return;
    }
    StartExchange<AddressSearch>(
        AnswerTarget(this), "address check of " + m_pOrder->app_order_id,
        [address = m_bJibunChanged ? jibun : road](std::stop_token) {
            return SearchAddress(address);
        },
        [this](AddressSearch& search, bool failed) {
            if (failed || search.rc != 0 || search.found.region1.empty()) {
                ShowMessage(AddressSearchFailureText(
                    search, failed, "주소 변환 실패\n정확한 주소를 입력해주세요."));
                return;
            }
            TakeGeocode(m_pOrder->delivery, search.found);
            const OrderDeliveryPart& d = m_pOrder->delivery;
            m_roadBox.setText(
                Q(Spaced({d.jibun_addr1, d.jibun_addr2, d.road_addr, d.road_addr_num})));
            std::string checked = Spaced({d.jibun_addr1, d.jibun_addr2, d.jibun_addr3});
            if (!d.jibun_addr4.empty()) checked += " " + d.jibun_addr4;
            checked += " " + d.jibun_addr_num;
            m_jibunBox.setText(Q(checked));
            m_bJibunChanged = 0;
            m_bRoadChanged = 0;
            ColourBox(m_jibunBox, 0);
            ColourBox(m_roadBox, 0);
            ShowMessage("정상적으로 확인되었습니다.");
            // The fee staff confirm is the checked place's: asked for it now. Left without a
            // request or 저장, the address and its fee go back together.
            if (ProgramEnding()) return;
            m_bCheckQuoted = true;
            AskFee(/*afterAddressCheck=*/true);
        });
}

void COrderProcDlvyCallDlg::OnBnClickedAddrSave() {
    if (!m_pOrder) return;
    if (m_bJibunChanged || m_bRoadChanged) {
        ShowMessage("주소 변환 확인해주세요.");
        return;
    }
    OrderRecord saved = *m_pOrder;
    saved.delivery.addr_detail = m_strDetail;
    WriteAddress(std::move(saved), std::nullopt, [this](bool written) {
        if (!written) return;
        // The saved detail is the order's from now on: the requests send what staff saved.
        m_pOrder->delivery.addr_detail = m_strDetail;
        m_strRememberedDetail.clear();
        m_addressBeforeEdit.reset();
        ShowAddressEditing(false);
        ShowOrderInfo();
    });
}

void COrderProcDlvyCallDlg::WriteAddress(OrderRecord order,
                                         std::optional<OrderDeliveryPart> askedOn,
                                         std::function<void(bool written)> then) {
    OrderDeliveryPart& d = order.delivery;
    ComposeAddressTexts(d);
    // An open order takes the address first; the order store writes it (ModifyDlvyAddrDao) in the
    // order of its passes, so no pass of the order writes the address it had after it, and the
    // order journal keeps it until QV.mdb has it. A write that fails is the order-store notice's
    // and is tried again, as every change of an open order.
    // Where a request's address is saved, only while the open order still holds the address the
    // edit began from, or this one (the submit noted it with the request): another one saved
    // meanwhile is not written over.
    std::function<bool(const OrderRecord&)> stillAsked;
    OrderDeliveryPart held;  // the address the open order holds instead
    if (askedOn)
        stillAsked = [&askedOn, &held, &d](const OrderRecord& record) {
            if (SameAddress(record.delivery, *askedOn) || SameAddress(record.delivery, d))
                return true;
            held = record.delivery;
            return false;
        };
    switch (TakeIntoOpenOrder(m_opened, order, kAddressSaved, stillAsked)) {
        case OpenOrderAddress::Taken:
            TakeSavedAddress(d);
            then(true);
            return;
        case OpenOrderAddress::Finished:
            LogPrint('e', "[Addrsave] order %s was finished meanwhile: the address is not saved",
                     order.app_order_id.c_str());
            ShowMessage("주소가 정상적으로 저장되지 않았습니다.");
            then(false);
            return;
        case OpenOrderAddress::Changed:
            LogPrint('e',
                     "[Addrsave] order %s holds another address by now: the address sent is not "
                     "saved",
                     order.app_order_id.c_str());
            ShowMessage("주소가 정상적으로 저장되지 않았습니다.");
            // The working copy follows the open order, so its opener puts nothing older back.
            TakeSavedAddress(held);
            then(false);
            return;
        case OpenOrderAddress::NotOpen:
            break;
    }
    // An order that is not one of the open orders: its row is written beside the window.
    const DeliveryRecord record = SavedAddressRow(order);
    StartExchange<RowWrite>(
        AnswerTarget(this), "address save of " + order.app_order_id,
        [record, order, session = SessionCopy()](std::stop_token) {
            RowWrite write;
            write.rc = ModifyDlvyAddrDao(session, record, &write.err);
            write.order = order;
            return write;
        },
        [this, then = std::move(then)](RowWrite& write, bool failed) {
            if (failed) write = FailedWrite();
            if (write.rc != DaoOk) {
                LogPrint('e', "[Addrsave] Delivery address update fail");
                LogPrint('e', "[Addrsave] %s", write.err.c_str());  // the database's own text
                ShowMessage(AddressNotSavedText(write.err), MB_OK | MB_ICONWARNING);
                then(false);
                return;
            }
            TakeSavedAddress(write.order.delivery);
            then(true);
        });
}

void COrderProcDlvyCallDlg::TakeSavedAddress(const OrderDeliveryPart& saved) {
    OrderDeliveryPart& d = m_pOrder->delivery;
    TakeAddressParts(d, saved);
    for (auto part : kSavedParts) d.*part = saved.*part;
}

void COrderProcDlvyCallDlg::OnBnClickedAddrCancel() {
    if (!m_pOrder || !m_bEditing) return;
    ShowAddressEditing(false);
    m_jibunBox.setText(Q(m_strRememberedJibun));
    m_roadBox.setText(Q(m_strRememberedRoad));
    m_detailBox.setText(Q(m_strRememberedDetail));
    m_strRememberedDetail.clear();
    // The fee shown was the checked place's: the order's own place is asked again.
    if (PutBackAddress()) AskFee(/*afterAddressCheck=*/true);
}

bool COrderProcDlvyCallDlg::PutBackAddress() {
    // What 주소확인 found was not saved: the order keeps the address it had, so no request
    // sends its old text with the coordinates of another place.
    if (!m_addressBeforeEdit) return false;
    OrderDeliveryPart& d = m_pOrder->delivery;
    for (auto part : kCheckedParts) d.*part = (*m_addressBeforeEdit).*part;
    // And the fee quoted for it, where the checked place's was asked.
    const bool quoted = std::exchange(m_bCheckQuoted, false);
    if (quoted)
        for (auto part : kQuoteParts) d.*part = (*m_addressBeforeEdit).*part;
    m_addressBeforeEdit.reset();
    // What the edit began from was taken before the masks of an order that finished meanwhile:
    // the copy takes them again, and the fields, the detail and a fee asked now show it masked.
    if (CopyKeepsMasks()) {
        MaskFinishedOrder(*m_pOrder);
        FillOrderValues();
    }
    return quoted;
}

bool COrderProcDlvyCallDlg::CopyKeepsMasks() const {
    if (IsFinishedStatus(m_pOrder->order_status)) return true;
    std::lock_guard lock(g_csOrderMap);
    if (!g_pOrderMap) return false;
    const OrderMap& map = *g_pOrderMap;
    const std::string& appNm = m_pOrder->app_nm;
    const std::string& appOrderId = m_pOrder->app_order_id;
    if (!map.LeftStatus(appNm, appOrderId).empty()) return true;
    if (m_opened.record && map.FindOrders(appNm, appOrderId).empty()) return true;
    // The detail's follow may not have come yet.
    const OrderRecord* open = FindOpenedRecord(map, m_opened, appNm, appOrderId);
    return open && IsFinishedStatus(open->order_status);
}

void COrderProcDlvyCallDlg::ShowFinishedCustomer() {
    if (!m_pOrder || !IsOpen() || !CopyKeepsMasks()) return;
    FillOrderValues();
}

bool COrderProcDlvyCallDlg::EditHoldsCheckedAddress() const {
    return m_bEditing && m_addressBeforeEdit && !m_bJibunChanged && !m_bRoadChanged;
}

bool COrderProcDlvyCallDlg::CarriesEditedAddress(const OrderDeliveryPart& sent) const {
    return m_addressBeforeEdit && !SameAddress(sent, *m_addressBeforeEdit);
}

void COrderProcDlvyCallDlg::EndEdit() {
    m_addressBeforeEdit.reset();
    m_strRememberedDetail.clear();
    ShowAddressEditing(false);
}

void COrderProcDlvyCallDlg::EndEditAsSaved(const OrderDeliveryPart& sent,
                                           std::function<void()> then) {
    // The agency has the address that was sent: it is the order's, as after 저장, and 취소 and
    // 닫기 no longer put the earlier one back.
    const OrderDeliveryPart askedOn = *m_addressBeforeEdit;
    EndEdit();
    OrderRecord order = *m_pOrder;
    TakeAddressParts(order.delivery, sent);
    WriteAddress(std::move(order), askedOn, [this, then = std::move(then)](bool) {
        FillOrderValues();
        if (then) then();
    });
}

void COrderProcDlvyCallDlg::EndAsTaken(const OrderDeliveryPart& sent) {
    if (!CarriesEditedAddress(sent)) return EndDialog(IDOK);
    // The address is the order's before the opener copies the order into the open orders.
    EndEditAsSaved(sent, [this] { EndDialog(IDOK); });
}

DeliveryAddressBoxes COrderProcDlvyCallDlg::Boxes() const {
    return {S(m_jibunBox.text()), S(m_roadBox.text()), S(m_detailBox.text())};
}

// ---- Requests ----

void COrderProcDlvyCallDlg::AskMainWindow(unsigned message, const OrderRecord& order,
                                          std::string request,
                                          std::function<void(const DeliveryCallOutcome&)> then) {
    if (message != WM_DELIVERY_FEE_CHECK) m_bSentRequest = true;
    auto ask = std::make_shared<DeliveryCallAsk>();
    ask->order = order;
    ask->request = std::move(request);
    ask->opened = m_opened;
    ask->target = AnswerTarget(this);
    ask->answer = then;
    MessageTarget* window = m_pMainWnd ? m_pMainWnd : g_hMainWnd;
    std::intptr_t started = -1;
    if (window)
        started = window->Send(message, 0, 0, ask);
    else
        LogPrint('e', "[COrderProcDlvyCallDlg] no main window for message 0x%X", message);
    if (started == 0) return;
    // Nothing went out: the answer is that nobody answered.
    DeliveryCallOutcome none;
    none.result = static_cast<int>(started);
    none.order = order;
    then(none);
}

OrderRecord COrderProcDlvyCallDlg::RequestCopy() const {
    OrderRecord sent = *m_pOrder;
    if (EditHoldsCheckedAddress()) sent.delivery.addr_detail = m_strDetail;
    // An address of the edit goes out whole, its texts with it: a submit or modify notes it in
    // the order before it goes (the dispatcher's write-down), as 저장 would make it the order's.
    if (CarriesEditedAddress(sent.delivery)) ComposeAddressTexts(sent.delivery);
    return sent;
}

void COrderProcDlvyCallDlg::TakeDelivery(const OrderDeliveryPart& delivery, bool sentAddressStays,
                                         bool openOrderTook) {
    const OrderDeliveryPart own = m_pOrder->delivery;
    m_pOrder->delivery = delivery;
    // The address texts composed for the request are not the order's either: the edit stays
    // with the texts it began from.
    if (!sentAddressStays) TakeWholeAddress(m_pOrder->delivery, own);
    // What the open order took is no change of this screen's: a state the status pass brings
    // after it stays when the detail's copy goes back.
    if (openOrderTook) TakeDeliveryAlong(*m_pOrder, m_opened.reference.get());
}

void COrderProcDlvyCallDlg::RequestDeliverySubmit() {
    if (!m_pOrder) return;
    OrderDeliveryPart& d = m_pOrder->delivery;
    d.agc_code = m_agency.agency_code;
    d.agc_nm = m_agency.agency_name;
    d.agc_nick = m_agency.agency_nick;
    d.agc_link_code = m_agency.link_code;
    d.dlvy_code = NewDeliveryCode();
    std::string text = DeliverySubmitText(*m_pOrder, Boxes());
    const OrderRecord sent = RequestCopy();
    AskMainWindow(WM_DELIVERY_SUBMIT, sent, std::move(text),
                  [this, sent = sent.delivery](const DeliveryCallOutcome& outcome) {
                      TakeSubmitAnswer(outcome, sent);
                  });
}

void COrderProcDlvyCallDlg::TakeSubmitAnswer(const DeliveryCallOutcome& outcome,
                                             const OrderDeliveryPart& sent) {
    if (outcome.verdict == DeliveryCallVerdict::StateChanged)
        return TellStateChanged(outcome, &sent);
    // A refusal is told as one, whatever became of its put-back: the address sent is not the
    // order's.
    const bool stillPending = outcome.order.delivery.dlvy_status == kDlvyStatusPending;
    const bool pending = stillPending && !outcome.refused;
    std::string dlvyCode;
    const bool held = FindTaggedValue(outcome.reply, "DLVY_CODE", dlvyCode);
    TakeDelivery(outcome.order.delivery, outcome.result == 0 || pending || held,
                 outcome.openOrderTook);
    if (outcome.result == 0) return EndAsTaken(sent);
    if (stillPending && outcome.refused) {
        // Its row of its own could not be deleted: "P" (확인 필요) until staff clear it (미접수).
        ShowPending(
            DeliveryFailureText("배달 접수에 실패하였습니다.", outcome.reply, outcome.result));
        return;
    }
    if (pending) {
        // Not failed: the agency may have the request. The open orders must show it. An agency
        // that gave its code has it, and its words say what is missing.
        std::string message;
        ShowPending(held && FindTaggedValue(outcome.reply, "MESSAGE", message)
                        ? QuotedPeerText(message)
                        : NotConfirmedText(kPendingText, outcome));
        if (CarriesEditedAddress(sent)) EndEditAsSaved(sent, {});
        return;
    }
    ReportRequestFailure("배달 접수에 실패하였습니다.", outcome, &sent);
}

void COrderProcDlvyCallDlg::ShowPending(const std::string& message) {
    m_bOrderChanged = 1;
    m_pOrder->list_refresh_pending = 1;
    ShowMessage(message);
    ShowActionButtons();
}

void COrderProcDlvyCallDlg::RequestDeliveryModify() {
    if (!m_pOrder) return;
    const OrderRecord sent = RequestCopy();
    AskMainWindow(WM_DELIVERY_MODIFY, sent, DeliveryModifyText(*m_pOrder, Boxes(), m_strPickupTime),
                  [this, sent = sent.delivery](const DeliveryCallOutcome& outcome) {
                      TakeModifyAnswer(outcome, sent);
                  });
}

void COrderProcDlvyCallDlg::TakeModifyAnswer(const DeliveryCallOutcome& outcome,
                                             const OrderDeliveryPart& sent) {
    if (outcome.verdict == DeliveryCallVerdict::StateChanged)
        return TellStateChanged(outcome, &sent);
    std::string dlvyCode, taken, inPart;
    // A modify that failed after its address change was taken (Vroong's, one change at a time):
    // the agency holds the address sent, and the dispatcher kept it as the order's.
    const bool addressTaken =
        FindTaggedValue(outcome.reply, kModifyAddressTakenTag, taken) && taken == "1";
    TakeDelivery(outcome.order.delivery,
                 outcome.result == 0 || addressTaken ||
                     FindTaggedValue(outcome.reply, "DLVY_CODE", dlvyCode),
                 outcome.openOrderTook);
    if (outcome.result == 0) return EndAsTaken(sent);
    // One taken in part says itself which changes went through and what to check of the one
    // whose outcome is not known.
    const bool takenInPart =
        FindTaggedValue(outcome.reply, kModifyTakenInPartTag, inPart) && inPart == "1";
    if (!takenInPart && TellNotConfirmed(kModifyUnknownText, outcome)) {
        // The agency may hold the address it was sent, as after an unknown submit: it is the
        // order's (no fee is asked for it).
        if (CarriesEditedAddress(sent)) EndEditAsSaved(sent, {});
        return;
    }
    // The box says which changes were taken and what became of the next; the address taken is
    // the order's from now on, as after 저장, so 닫기 does not put the earlier one back.
    ReportRequestFailure("배달 변경에 실패하였습니다.", outcome, &sent);
    if (addressTaken && CarriesEditedAddress(sent)) EndEditAsSaved(sent, {});
}

void COrderProcDlvyCallDlg::RequestDeliveryCancel() {
    if (!m_pOrder) return;
    AskMainWindow(WM_DELIVERY_CANCEL, *m_pOrder, DeliveryCancelText(*m_pOrder),
                  [this](const DeliveryCallOutcome& outcome) { TakeCancelAnswer(outcome); });
}

void COrderProcDlvyCallDlg::TakeCancelAnswer(const DeliveryCallOutcome& outcome) {
    if (outcome.verdict == DeliveryCallVerdict::StateChanged)
        return TellStateChanged(outcome, nullptr);
    TakeDelivery(outcome.order.delivery, false, outcome.openOrderTook);
    if (outcome.result == 0) {
        ShowMessage("배달 요청을 취소하였습니다.");
        EndDialog(IDOK);
        return;
    }
    if (TellNotConfirmed(kCancelUnknownText, outcome)) return;
    ReportRequestFailure("배달 취소에 실패하였습니다.", outcome, nullptr);
}

bool COrderProcDlvyCallDlg::TellNotConfirmed(const char* text, const DeliveryCallOutcome& outcome) {
    // The submit's rule: what leaves a submit pending leaves a modify or cancel not confirmed.
    if (outcome.verdict != DeliveryCallVerdict::Interrupted &&
        !dispatch::AgencyMayHaveIt(outcome.order.delivery.agc_code, outcome.result))
        return false;
    ShowMessage(NotConfirmedText(text, outcome));
    return true;
}

void COrderProcDlvyCallDlg::ReportRequestFailure(const char* failed,
                                                 const DeliveryCallOutcome& outcome,
                                                 const OrderDeliveryPart* sent) {
    std::string dlvyCode;
    if (FindTaggedValue(outcome.reply, "DLVY_CODE", dlvyCode)) {
        // The agency holds the request although the order database does not: the message
        // says so, and from now on the order shows what the agency has, with no second call.
        m_bNotStored = 1;
        m_bOrderChanged = 1;
        ShowMessage(QuotedPeerText(TaggedValue(outcome.reply, "MESSAGE")));
        ShowActionButtons();
        if (sent && CarriesEditedAddress(*sent)) EndEditAsSaved(*sent, {});
        return;
    }
    ShowMessage(DeliveryFailureText(failed, outcome.reply, outcome.result));
}

void COrderProcDlvyCallDlg::TellStateChanged(const DeliveryCallOutcome& outcome,
                                             const OrderDeliveryPart* sent) {
    // The delivery as the open order has it now, or for an order that left the open orders as
    // the map keeps it (else the copy's stays); the buttons follow it. Staff were told: the
    // opener says nothing more.
    if (!outcome.now && outcome.leftDelivery) {
        // Taken from the delivery's one record: none of it is a change of this screen's.
        m_pOrder->delivery = *outcome.leftDelivery;
        if (OrderRecord* reference = m_opened.reference.get())
            reference->delivery = *outcome.leftDelivery;
    }
    if (outcome.now) {
        // Taken from the open order: none of it is a change of this screen's.
        m_pOrder->delivery = outcome.now->delivery;
        if (OrderRecord* reference = m_opened.reference.get())
            reference->delivery = outcome.now->delivery;
        // The open order holds the address the request carried (noted before it went out, kept
        // as the agency took it or may have): it is the order's, and the edit ends with nothing
        // left to write or to put back.
        if (sent && CarriesEditedAddress(*sent) && SameAddress(outcome.now->delivery, *sent)) {
            EndEdit();
            FillOrderValues();
        }
    }
    m_bOrderChanged = 1;
    // An order that finished (or left the open orders, which it does only finished) takes no
    // new request and no change: the gate would refuse them; its customer shows masked, as the
    // detail behind shows it.
    m_bOrderFinished = !outcome.now || IsFinishedStatus(outcome.now->order_status);
    if (m_bOrderFinished) {
        MaskFinishedOrder(*m_pOrder);
        if (OrderRecord* reference = m_opened.reference.get()) MaskFinishedOrder(*reference);
        ShowFinishedCustomer();
    }
    ShowAgency();
    ShowActionButtons();
    ShowMessage(outcome.deliveryChanged ? DeliveryStateChangedText(outcome.state)
                                        : OrderStateChangedText(outcome.state),
                MB_OK | MB_ICONWARNING);
}

void COrderProcDlvyCallDlg::OnBnClickedDlvyComplete() {
    if (!m_pOrder) return;
    // Marked here only: the order's lists and its database row pick it up from the flags.
    m_pOrder->order_status = 'E';
    m_pOrder->delivery.dlvy_status = '4';
    m_pOrder->db_update_pending = 1;
    m_pOrder->list_refresh_pending = 1;
    m_bOrderChanged = 1;
}

void COrderProcDlvyCallDlg::OnBnClickedKeepPending() {
    if (!m_pOrder || m_pOrder->delivery.dlvy_status != kDlvyStatusPending) return;
    StartExchange<RowWrite>(
        AnswerTarget(this), "pending delivery kept of " + m_pOrder->app_order_id,
        [order = *m_pOrder, session = SessionCopy()](std::stop_token) mutable {
            RowWrite write;
            write.rc = KeepPendingDlvyDao(session, order, &write.err);
            write.order = std::move(order);
            return write;
        },
        [this](RowWrite& write, bool failed) {
            if (failed) write = FailedWrite();
            if (write.rc != DaoOk) return ReportSettleFailure(write.rc, write.err);
            const bool taken =
                TakeSettledIntoOpenOrder(m_opened, write.order, m_pOrder->delivery.dlvy_code);
            m_pOrder->delivery.dlvy_status = write.order.delivery.dlvy_status;
            if (taken && m_opened.reference)
                m_opened.reference->delivery.dlvy_status = write.order.delivery.dlvy_status;
            LogPrint('i', "[COrderProcDlvyCallDlg] delivery %s of %s kept as received",
                     CodeForLog(m_pOrder->delivery.dlvy_code).c_str(),
                     m_pOrder->app_order_id.c_str());
            m_bOrderChanged = 1;
            m_pOrder->list_refresh_pending = 1;
            ShowActionButtons();
            ShowMessage(kKeptText);
        });
}

void COrderProcDlvyCallDlg::OnBnClickedClearPending() {
    if (!m_pOrder || m_pOrder->delivery.dlvy_status != kDlvyStatusPending) return;
    // A wrong answer here sends a second rider: staff confirm what they saw at the agency.
    if (ShowMessage(kClearPendingQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const std::string askedCode = AgencyInEffect().agency_code;
    StartExchange<RowWrite>(
        AnswerTarget(this), "pending delivery cleared of " + m_pOrder->app_order_id,
        [order = *m_pOrder, session = SessionCopy()](std::stop_token) mutable {
            RowWrite write;
            write.rc = ClearPendingDlvyDao(session, order, &write.err);
            write.order = std::move(order);
            return write;
        },
        [this, askedCode](RowWrite& write, bool failed) {
            if (failed) write = FailedWrite();
            if (write.rc != DaoOk) return ReportSettleFailure(write.rc, write.err);
            LogPrint('i', "[COrderProcDlvyCallDlg] delivery %s of %s cleared: not at the agency",
                     CodeForLog(m_pOrder->delivery.dlvy_code).c_str(),
                     m_pOrder->app_order_id.c_str());
            const bool taken =
                TakeSettledIntoOpenOrder(m_opened, write.order, m_pOrder->delivery.dlvy_code);
            // The request's address stays the order's: the older row a delete left the order's
            // may still hold another, which the order store writes over.
            TakeDelivery(write.order.delivery, false, taken);
            m_bOrderChanged = 1;
            m_pOrder->list_refresh_pending = 1;
            // 배달요청 is offered again, for the agency chosen in the picker: its name, and its
            // price when the pending request had gone to another.
            ShowAgency();
            ShowActionButtons();
            if (AgencyInEffect().agency_code != askedCode) RequestDeliveryFeeCheck();
        });
}

void COrderProcDlvyCallDlg::ReportSettleFailure(int result, const std::string& err) {
    LogPrint('e', "[COrderProcDlvyCallDlg] pending delivery not settled [%d]: %s", result,
             err.c_str());
    ShowMessage(result == DaoEmpty ? std::string(kAlreadySettledText)
                                   : std::string(kNotSavedText) + "\n" + err);
}

void COrderProcDlvyCallDlg::OnBnClickedClose() {
    // A dialog waiting for an answer stays: only the program's close ends it.
    if (BusyCount(this) > 0 && !ProgramEnding()) return;
    if (m_pOrder) PutBackAddress();
    EndDialog(m_bOrderChanged ? kDeliveryCallChanged : IDCANCEL);
}

void COrderProcDlvyCallDlg::reject() {
    OnBnClickedClose();
}

CZentoba COrderProcDlvyCallDlg::SessionCopy() const {
    if (m_pSession) return *m_pSession;
    if (g_pZentoba) return *g_pZentoba;
    return {};
}

void COrderProcDlvyCallDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFramedSkin(painter, rect());
}
