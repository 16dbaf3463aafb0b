#include "ui/order_detail_dlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDate>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>

#include "controls/font.h"
#include "core/log.h"
#include "core/pay_type.h"
#include "core/prompter.h"
#include "core/text.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "os/cp949.h"
#include "ui/modal_dialog.h"
#include "ui/order_list_rows.h"
#include "ui/order_list_texts.h"

namespace {

constexpr char kTooManyDays[] = "최대 조회가능일수는 31일입니다.";
constexpr char kStartAfterEnd[] = "시작일이 종료일보다 늦습니다.\n다시 지정해 주세요.";
constexpr char kEndBeforeStart[] = "종료일이 시작일보다 빠릅니다.\n다시 지정해 주세요.";
constexpr char kHistoryFailed[] =
    "지난 주문을 불러오지 못했습니다.\n주문 데이터베이스(QV.mdb)를 확인해 주세요.";
constexpr char kSearching[] = "검색 중…";
constexpr int kMostDays = 30;
// Pixels a row or the header has beyond two lines of its text.
constexpr int kTwoLineRoom = 8;  // whole days between the range's first and last instant

struct ColumnSpec {
    const char* heading;
    int format;
    int width;
};
constexpr ColumnSpec kColumns[] = {
    {"접수시간", LVCFMT_CENTER, 100},     {"완료시간", LVCFMT_CENTER, 100},
    {"주문종류", LVCFMT_CENTER, 100},     {"가맹점상호", LVCFMT_CENTER, 80},
    {"접수상태", LVCFMT_CENTER, 70},      {"결제", LVCFMT_CENTER, 70},
    {"대행사", LVCFMT_CENTER, 100},       {"배달상태\n(경과시간)", LVCFMT_CENTER, 70},
    {"메뉴", LVCFMT_LEFT, 200},           {"주소", LVCFMT_LEFT, 200},
    {"고객연락처", LVCFMT_CENTER, 200},   {"주문금액", LVCFMT_CENTER, 100},
    {"대행료", LVCFMT_CENTER, 60},        {"기사명", LVCFMT_CENTER, 100},
    {"기사연락처", LVCFMT_CENTER, 200},   {"배달접수시간", LVCFMT_CENTER, 100},
    {"배달배차시간", LVCFMT_CENTER, 100}, {"배달픽업시간", LVCFMT_CENTER, 100},
    {"배달완료시간", LVCFMT_CENTER, 100}, {"배달취소시간", LVCFMT_CENTER, 100},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
constexpr int kDeliveryStateColumn = 7;
// Sized to their texts and captions after every fill.
constexpr int kFittedColumns[] = {5, 6, 7, 11, 12, 13, 14, 15};

constexpr const char* kCsvHeader[] = {
    "접수시간",     "완료시간",     "가맹점상호",         "접수상태",
    "결제",         "대행사",       "배달상태(경과시간)", "메뉴",
    "주소",         "고객연락처",   "주문금액",           "대행료",
    "기사명",       "기사연락처",   "배달접수시간",       "배달배차시간",
    "배달픽업시간", "배달완료시간", "배달취소시간"};

// The fields 주문금액 and 대행료, counted from 0.
constexpr size_t kCsvAmountField = 10;
constexpr size_t kCsvFeeField = 11;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

LocalTime DayAt(const QDate& date, int hour, int minute, int second) {
    return {date.year(), date.month(), date.day(), hour, minute, second};
}

QDate DateOf(const LocalTime& t) {
    return QDate(t.year, t.month, t.day);
}

ListDateTime ListTime(const LocalTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

CheckedAmount AgencyFee(const OrderDeliveryPart& d) {
    return ReadLeadingAmount(d.dlvy_base_charge) + ReadLeadingAmount(d.dlvy_surcharge);
}

std::string WithLineBreak(std::string dateTime) {
    if (const size_t blank = dateTime.find(' '); blank != std::string::npos) dateTime[blank] = '\n';
    return dateTime;
}

// The order state with the time from the order to its completion or cancellation.
std::string OrderStateText(const OrderRecord& order, const char* lineBreak) {
    if (order.order_status == "E")
        return std::string("완료") + lineBreak + "(" +
               ElapsedText(order.order_datetime, order.order_cplt_datetime) + ")";
    if (order.order_status == "C")
        return std::string("취소") + lineBreak + "(" +
               ElapsedText(order.order_datetime, order.order_cancel_datetime) + ")";
    return "";
}

std::string AgencyText(const OrderDeliveryPart& d) {
    return d.agc_nm + " " + d.agc_nick;
}

// ---- The CSV file ----

// Every separator a spreadsheet may split a line at (the comma, and the semicolon and the tab
// that some split at too), a quote and a line break: inside quotes none of them ends the field,
// so no customer's text is cut into fields of its own.
bool NeedsQuotes(const std::string& value) {
    return value.find_first_of(",;\t\"\r\n") != std::string::npos;
}

std::string Quoted(const std::string& value) {
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// A text a spreadsheet would take for a formula (or a formula's sign) is kept text by an
// apostrophe in front of it. A spreadsheet that trims blanks reads " =1+1" as a formula too
// (an address without its first part starts with a blank), and one that trims line breaks
// reads "\r\n=1+1" so, so the sign is looked for after leading blanks, tabs, CRs and LFs, and
// the apostrophe goes before them. A text that starts with a tab, or with a CR after blanks and
// tabs, gets one whatever follows.
std::string CsvText(std::string value) {
    const size_t afterBlanks = value.find_first_not_of(" \t");
    const size_t first = value.find_first_not_of(" \t\r\n");
    const bool opens = (!value.empty() && value.front() == '\t') ||
                       (afterBlanks != std::string::npos && value[afterBlanks] == '\r') ||
                       (first != std::string::npos &&
                        std::string_view("=+-@").find(value[first]) != std::string_view::npos);
    if (opens) value.insert(0, 1, '\'');
    return value;
}

std::string CsvLine(const std::vector<std::string>& values, bool separatorAfterLast) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        const bool quote = NeedsQuotes(values[i]);
        // A quoted field starts right after its comma: a blank before the quote would make
        // the blank part of the field and the quote an ordinary character.
        if (i > 0) line += quote ? "," : ", ";
        line += quote ? Quoted(values[i]) : values[i];
    }
    if (separatorAfterLast) line += ", ";
    return line + "\r\n";
}

// The file-error text of a failed create or write, with the path in place of "%1".
std::string FileErrorText(int error, const std::string& path) {
    std::string text;
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            text = "%1 액세스가 거부되었습니다.";
            break;
        case EBUSY:
        case ETXTBSY:
        case EWOULDBLOCK:
            text = "%1에 액세스하는 동안 공유 위반이 발생했습니다.";
            break;
        case ENOENT:
        case ENOTDIR:
        case EISDIR:
        case ENAMETOOLONG:
        case ELOOP:
        case EINVAL:
            text = "%1에 잘못된 경로가 있습니다.";
            break;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            text = "%1에 액세스하는 동안 디스크가 꽉 찼습니다.";
            break;
        default:
            text = "%1에 액세스하는 동안 예기치 않은 오류가 발생했습니다.";
            break;
    }
    return text.replace(text.find("%1"), 2, path);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// ---- Texts of one record ----

std::string HistoryDeliveryStateText(OrderRecord& order, const ListDateTime& now, bool csv) {
    OrderDeliveryPart& d = order.delivery;
    if (!IsDeliveryOrderKind(order.order_delivery_type)) {
        d.dlvy_status = '0';
        return "포장";
    }
    const char* lineBreak = csv ? "" : "\n";
    auto step = [&](const char* label, const std::string& from, const std::string& to) {
        return std::string(label) + lineBreak + "(" + ElapsedText(from, to) + ")";
    };
    const std::string& status = d.dlvy_status;
    if (status == "0") return "배달요청";
    if (status == kDlvyStatusPending) return kDlvyStatusPendingText;
    if (status == "1") return csv ? "접수 (00:00)" : "접수\n(00:00)";
    if (status == "2") return step("배차", d.dlvy_submit_datetime, d.dlvy_dispatch_datetime);
    if (status == "3") return step("픽업", d.dlvy_submit_datetime, d.dlvy_pickup_datetime);
    if (status == "4") {
        const std::string& from =
            d.dlvy_submit_datetime.empty() ? order.order_datetime : d.dlvy_submit_datetime;
        const RecordText& orderEnd =
            order.order_status == "C" ? order.order_cancel_datetime : order.order_cplt_datetime;
        return step("완료", from, d.dlvy_cplt_datetime.empty() ? orderEnd : d.dlvy_cplt_datetime);
    }
    if (status == "5") return step("취소", d.dlvy_submit_datetime, d.dlvy_cancel_datetime);
    if (status == "9")
        return csv ? step("P2P 요청", d.dlvy_submit_datetime, d.dlvy_cplt_datetime)
                   : "P2P 요청\n(" + FormatHourMinute(now) + ")";
    return "에러";
}

std::string HistoryAmountCell(CheckedAmount amount) {
    if (!amount.Ok() || std::to_string(amount.Value()).size() >= 8) return "금액이 너무 큽니다.";
    std::string cell(1, ' ');
    cell += FormatAmount(amount.Value());
    return cell += "원";
}

std::string HistoryCsvHeader() {
    return CsvLine(std::vector<std::string>(std::begin(kCsvHeader), std::end(kCsvHeader)), false);
}

std::string HistoryCsvLine(OrderRecord& order) {
    OrderDeliveryPart& d = order.delivery;
    // The state first: it marks an order that is not delivered, as the list does.
    std::string deliveryState = HistoryDeliveryStateText(order, ListNow(), true);
    std::vector<std::string> values = {order.order_datetime,
                                       order.order_cplt_datetime,
                                       order.comp_nm,
                                       OrderStateText(order, ""),
                                       GetPayTypeName(order.paytype),
                                       AgencyText(d),
                                       std::move(deliveryState),
                                       MenuSummaryText(order.menu_detail, " "),
                                       ParcelAddressText(d),
                                       d.cust_phone,
                                       FormatCheckedCount(OrderAmount(order)),
                                       FormatCheckedCount(AgencyFee(d)),
                                       d.rider_nm,
                                       d.rider_phone,
                                       d.dlvy_submit_datetime,
                                       d.dlvy_dispatch_datetime,
                                       d.dlvy_pickup_datetime,
                                       d.dlvy_cplt_datetime,
                                       d.dlvy_cancel_datetime};
    // Every field is text but the two amounts, which stay numbers, negative ones too.
    for (size_t i = 0; i < values.size(); ++i)
        if (i != kCsvAmountField && i != kCsvFeeField) values[i] = CsvText(std::move(values[i]));
    return CsvLine(values, true);
}

// ---- The view ----

COrderDetailDlg::COrderDetailDlg(QWidget* parent)
    : ChildView(kDialogBackground, parent),
      m_stcDate(QString::fromUtf8("날짜"), this),
      m_dtpStart(this),
      m_stcTilde(QString::fromUtf8("~"), this),
      m_dtpEnd(this),
      m_btnSearch(QString::fromUtf8("검 색"), this),
      m_btnExport(QString::fromUtf8("엑셀 저장"), this),
      m_listHistory(this),
      m_stcTotal(QString::fromUtf8("TOTAL"), this),
      m_dlgDetail(nullptr, nullptr, this) {
    setObjectName("COrderDetailDlg");
    OnInitDialog();
}

void COrderDetailDlg::OnInitDialog() {
    for (CMyMfcButton* button : {&m_btnSearch, &m_btnExport})
        SkinButton(*button, kDarkFace, kListWhite, kHoverFace, kListWhite);
    const QFont font = MakeFont("맑은 고딕", 16, kWeightNormal);
    for (QWidget* control : std::initializer_list<QWidget*>{&m_stcDate, &m_dtpStart, &m_dtpEnd,
                                                            &m_btnSearch, &m_btnExport})
        control->setFont(font);
    SkinLabel(m_stcDate, font, kCaptionText, kDialogBackground);
    SkinLabel(m_stcTilde, m_stcTilde.font(), kCaptionText, kDialogBackground);
    m_stcDate.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_stcTilde.setAlignment(Qt::AlignCenter);
    for (QDateEdit* picker : {&m_dtpStart, &m_dtpEnd}) {
        picker->setDisplayFormat("yyyy-MM-dd");
        picker->setCalendarPopup(true);
    }

    m_listHistory.DeleteAllItems();
    m_listHistory.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int column = 0; column < kColumnCount; ++column)
        m_listHistory.InsertColumn(column, Q(kColumns[column].heading), kColumns[column].format,
                                   kColumns[column].width);
    FitColumns();
    // Rows and the header hold two lines of their texts (a time under its date, a state over
    // its elapsed time, "배달상태" over "(경과시간)") with room to spare above and below.
    const int line = std::max(FontLineHeight(m_listHistory.GetCellFont()),
                              FontLineHeight(m_listHistory.GetHeader().GetCaptionFont()));
    m_listHistory.SetFont(MakeFont("맑은 고딕", 2 * line + kTwoLineRoom, kWeightNormal));
    const QFont tall = MakeFont("맑은 고딕", 30, kWeightNormal);
    SkinLabel(m_stcTotal, tall, kCaptionText, kDialogBackground);
    m_stcTotal.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_listHistory.SetDefaultTextColor(kListBlack);
    m_listHistory.SetDefaultBkColor(kListWhite);
    m_listHistory.GetHeader().setSectionResizeMode(QHeaderView::Fixed);

    m_nRowCount = 0;
    const QDate today = DateOf(GetClock().Now());
    m_start = DayAt(today, 0, 0, 0);
    m_end = DayAt(today, 23, 59, 59);
    SetPicker(m_dtpStart, m_start);
    SetPicker(m_dtpEnd, m_end);

    connect(&m_dtpStart, &QDateEdit::dateChanged, this, [this] { OnDtnDatetimechangeStart(); });
    connect(&m_dtpEnd, &QDateEdit::dateChanged, this, [this] { OnDtnDatetimechangeEnd(); });
    connect(&m_btnSearch, &QPushButton::clicked, this, [this] { OnBnClickedSearch(); });
    connect(&m_btnExport, &QPushButton::clicked, this, [this] { ExportCsv(); });
    connect(&m_listHistory, &CMyListCtrl::itemClicked, this,
            [this](int row, int column) { OnNMClickList(row, column); });
    connect(&m_listHistory.GetHeader(), &QHeaderView::sectionClicked, this,
            [this](int item) { OnHdnItemclickList(item); });
}

void COrderDetailDlg::SetPicker(QDateEdit& picker, const LocalTime& day) {
    // Setting a picker is no choice of staff: it raises no change.
    const QSignalBlocker quiet(picker);
    picker.setDate(DateOf(day));
}

void COrderDetailDlg::FitColumns() {
    for (int column : kFittedColumns)
        m_listHistory.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

void COrderDetailDlg::ClearRows() {
    m_listHistory.DeleteAllItems();
    m_listHistory.ClearRowColors(-1, 1);
}

// ---- Range ----

void COrderDetailDlg::OnDtnDatetimechangeStart() {
    const LocalTime start = DayAt(m_dtpStart.date(), 0, 0, 0);
    if (SpanSeconds(ListTime(start), ListTime(m_end)) < 0) {
        ShowMessage(kStartAfterEnd);
        SetPicker(m_dtpStart, m_start);
        return;
    }
    m_start = start;
}

void COrderDetailDlg::OnDtnDatetimechangeEnd() {
    const LocalTime end = DayAt(m_dtpEnd.date(), 23, 59, 59);
    if (SpanSeconds(ListTime(m_start), ListTime(end)) < 0) {
        ShowMessage(kEndBeforeStart);
        SetPicker(m_dtpEnd, m_end);
        return;
    }
    m_end = end;
}

void COrderDetailDlg::ShowRecentDays() {
    const QDate today = DateOf(GetClock().Now());
    // The three days before today; today's orders are on the completed list.
    m_start = DayAt(today.addDays(-3), 0, 0, 0);
    m_end = DayAt(today.addDays(-1), 23, 59, 59);
    SetPicker(m_dtpStart, m_start);
    SetPicker(m_dtpEnd, m_end);
    OnBnClickedSearch();
}

// ---- Search and rows ----

void COrderDetailDlg::ShowTotals(int count, CheckedAmount sum) {
    char text[160];
    std::snprintf(text, sizeof text, "총 완료건수 : %*d건          총 금액 : %*s원", 10, count, 10,
                  FormatCheckedAmount(sum).c_str());
    m_stcTotal.setText(Q(text));
}

// One search: its thread, and the flag that tells it to end before its next slice.
struct COrderDetailDlg::SearchRun {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread thread;
};

// What a search found, made on its thread.
struct COrderDetailDlg::SearchResult {
    int rc = 0;
    std::string err;
    OrderMap orders;
    int completedCount = 0;
    CheckedAmount completedSum = 0;
};

// While alive, a new result waits: a detail or a CSV save reads the records the rows point to.
class COrderDetailDlg::ResultHold {
  public:
    explicit ResultHold(COrderDetailDlg& view) : m_view(view) { ++m_view.m_resultHolds; }
    ~ResultHold() {
        --m_view.m_resultHolds;
        m_view.ShowPendingResult();
    }
    ResultHold(const ResultHold&) = delete;
    ResultHold& operator=(const ResultHold&) = delete;

  private:
    COrderDetailDlg& m_view;
};

COrderDetailDlg::~COrderDetailDlg() {
    StopSearch();
}

void COrderDetailDlg::OnBnClickedSearch() {
    ShowTotals(0, 0);
    // From the first instant of the first day to the last of the last one: 31 days at most.
    if (SpanDays(SpanSeconds(ListTime(m_start), ListTime(m_end))) > kMostDays) {
        ShowMessage(kTooManyDays);
        return;
    }
    // The one running ends at its next slice; those that ended are joined.
    for (const auto& run : m_searches) run->stop = true;
    std::erase_if(m_searches, [](const std::shared_ptr<SearchRun>& run) {
        if (!run->done) return false;
        run->thread.join();
        return true;
    });
    if (m_pendingResult) m_retired.Retire(std::move(m_pendingResult->orders));
    m_pendingResult.reset();
    m_stcTotal.setText(Q(kSearching));

    auto run = std::make_shared<SearchRun>();
    const unsigned generation = ++m_searchGeneration;
    const CZentoba session = m_pSession ? *m_pSession : CZentoba();
    run->thread =
        std::thread([this, run = run.get(), generation, session, from = m_start, to = m_end] {
            auto result = std::make_shared<SearchResult>();
            result->rc = COrderDao::SelectHistoryOrders(session, from, to, result->orders,
                                                        &result->err, [run] { return !run->stop; });
            int lastCounted = -1;
            for (const auto& [orderId, order] : result->orders) {
                // An order listed once per delivery row counts once.
                if (order->order_status == "E" && orderId != lastCounted) {
                    ++result->completedCount;
                    result->completedSum += OrderAmount(*order);
                    lastCounted = orderId;
                }
            }
            if (!run->stop)
                QMetaObject::invokeMethod(
                    this, [this, generation, result] { OnSearchDone(generation, result); },
                    Qt::QueuedConnection);
            run->done = true;
        });
    m_searches.push_back(std::move(run));
}

void COrderDetailDlg::StopSearch() {
    for (const auto& run : m_searches) run->stop = true;
    for (const auto& run : m_searches) run->thread.join();
    m_searches.clear();
    // A result already posted is not shown either.
    ++m_searchGeneration;
    m_pendingResult.reset();
}

bool COrderDetailDlg::Searching() const {
    // The current search is marked stopped once its result is taken.
    return !m_searches.empty() && !m_searches.back()->stop;
}

bool COrderDetailDlg::Idle() const {
    return !Searching() && !m_pendingResult && !m_filling;
}

void COrderDetailDlg::OnSearchDone(unsigned generation, std::shared_ptr<SearchResult> result) {
    if (generation != m_searchGeneration) {  // a later search took its place
        m_retired.Retire(std::move(result->orders));
        return;
    }
    // Joined here: its thread has posted its last.
    m_searches.back()->stop = true;
    m_pendingResult = std::move(result);
    ShowPendingResult();
}

void COrderDetailDlg::ShowPendingResult() {
    if (m_resultHolds > 0 || !m_pendingResult) return;
    ShowResult(std::move(m_pendingResult));
}

void COrderDetailDlg::ShowResult(std::shared_ptr<SearchResult> result) {
    m_filling = false;
    // The rows go before the records they point to.
    ClearRows();
    m_nRowCount = 0;
    m_retired.Retire(std::move(m_mapHistory));
    m_mapHistory = OrderMap();
    if (result->rc != 0) {
        ShowTotals(0, 0);
        // An empty list would read as a period without sales.
        LogPrint('e', "[COrderDetailDlg::OnBnClickedSearch] SelectHistoryOrders fail.%s",
                 result->err.c_str());
        ShowMessage(kHistoryFailed);
        return;
    }
    m_mapHistory = std::move(result->orders);
    m_completedCount = result->completedCount;
    m_completedSum = result->completedSum;
    FillHistoryList("EC");
}

void COrderDetailDlg::FillHistoryList(const std::string& statuses) {
    m_nRowCount = 0;
    ClearRows();
    for (int column : kFittedColumns)
        m_listHistory.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    if (statuses.find_first_of("EC") != std::string::npos)
        ShowTotals(m_completedCount, m_completedSum);
    m_fillAt = m_mapHistory.begin();
    m_fillNow = ListNow();
    m_filling = true;
    FillSomeRows(++m_fillGeneration);
}

void COrderDetailDlg::FillSomeRows(unsigned fill) {
    if (!m_filling || fill != m_fillGeneration) return;
    const TurnBudget budget;
    while (m_fillAt != m_mapHistory.end()) {
        OrderRecord& order = *(m_fillAt++)->second;
        const int row = m_nRowCount++;
        m_listHistory.InsertItem(row, QString());
        m_listHistory.SetItemData(row, &order);
        order.list_index = row;
        WriteRow(order, row, m_fillNow);
        // Measuring a row's texts is part of its cost, so it is done within the budget.
        for (int column : kFittedColumns) m_listHistory.WidenColumnToRows(column, row, row + 1);
        if (budget.Spent()) break;
    }
    if (m_fillAt == m_mapHistory.end()) {
        m_filling = false;
        return;
    }
    // The window paints and takes input between two parts.
    QTimer::singleShot(0, this, [this, fill] { FillSomeRows(fill); });
}

void COrderDetailDlg::WriteRow(OrderRecord& order, int row, const ListDateTime& now) {
    const OrderDeliveryPart& d = order.delivery;
    auto set = [&](int column, const std::string& text) {
        m_listHistory.SetItemText(row, column, Q(text));
    };
    set(0, WithLineBreak(order.order_datetime));
    set(1, WithLineBreak(order.order_cplt_datetime));
    set(2, OrderKindCellText(order));
    set(3, order.comp_nm);
    set(4, OrderStateText(order, "\n"));
    SetOrderStatusColor(row, order.order_status);
    set(5, GetPayTypeName(order.paytype));
    set(6, AgencyText(d));
    set(kDeliveryStateColumn, HistoryDeliveryStateText(order, now, false));
    SetDeliveryStatusColor(row, TextToInt(d.dlvy_status));
    set(8, MenuSummaryText(order.menu_detail, ", "));
    set(9, ParcelAddressText(d));
    set(10, d.cust_phone);
    set(11, HistoryAmountCell(OrderAmount(order)));
    set(12, HistoryAmountCell(AgencyFee(d)));
    set(13, d.rider_nm);
    set(14, d.rider_phone);
    set(15, d.dlvy_submit_datetime);
    set(16, d.dlvy_dispatch_datetime);
    set(17, d.dlvy_pickup_datetime);
    set(18, d.dlvy_cplt_datetime);
    set(19, d.dlvy_cancel_datetime);
}

void COrderDetailDlg::SetOrderStatusColor(int row, const std::string& status) {
    if (status == "E") m_listHistory.SetCellColor(row, 4, kListCellText, OrderStateColor("E"));
    if (status == "C") m_listHistory.SetCellColor(row, 4, kListCellText, OrderStateColor("C"));
}

void COrderDetailDlg::SetDeliveryStatusColor(int row, int status) {
    m_listHistory.SetCellColor(row, kDeliveryStateColumn, kListCellText,
                               DeliveryStateColor(std::to_string(status), DeliveryZero::White));
}

void COrderDetailDlg::OnHdnItemclickList(int item) {
    if (item < 2 || item > 4) return;
    FillHistoryList("OMD");
}

void COrderDetailDlg::OnNMClickList(int row, int column) {
    if (row < 0 || column == kDeliveryStateColumn) return;
    auto* order = static_cast<OrderRecord*>(m_listHistory.GetItemData(row));
    if (!order) return;
    // Let go after the lock: a result that waited is shown with no detail held.
    const ResultHold hold(*this);
    // Another detail of a finished order is open: this click shows nothing.
    std::unique_lock lock(g_mtxOrderList, std::try_to_lock);
    if (!lock.owns_lock()) return;
    m_dlgDetail.m_pOrder = order;
    m_dlgDetail.m_bHideReprint = 1;
    m_dlgDetail.DoModal();
    m_dlgDetail.m_pOrder = nullptr;
}

// ---- CSV ----

void COrderDetailDlg::ExportCsv() {
    const ResultHold hold(*this);
    const QDate shown = m_dtpStart.date();
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d_매출정보", shown.year(), shown.month());
    std::string path =
        GetPrompter().SaveFileName({name, "EXCEL Files(*.csv)|*.csv|", "*.csv", true});
    if (path.empty()) return;
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".csv") != 0) path += ".csv";

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        LogPrintW('e', "[COrderDetailDlg::ExportCsv] create " + path +
                           " fail: " + GetSystemErrorText(error));
        ShowMessage(FileErrorText(error, path));
        return;
    }
    // A write that fails ends the file there; what was written before it stays.
    int error = 0;
    auto write = [&](const std::string& line) {
        if (error == 0 && !WriteAll(fd, Utf8ToCp949(line))) error = errno;
    };
    write(HistoryCsvHeader());
    for (auto& [orderId, order] : m_mapHistory) write(HistoryCsvLine(*order));
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        LogPrintW('e', "[COrderDetailDlg::ExportCsv] write " + path +
                           " fail: " + GetSystemErrorText(error));
        ShowMessage(FileErrorText(error, path));
    }
}

void COrderDetailDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_listHistory.setGeometry(20, 60, w - 40, h - 100);
    m_stcTotal.setGeometry(20, h - 35, w - 40, 35);
    m_stcDate.setGeometry(20, 20, 60, 20);
    m_dtpStart.setGeometry(80, 20, 100, 20);
    m_stcTilde.setGeometry(180, 20, 20, 20);
    m_dtpEnd.setGeometry(200, 20, 100, 20);
    m_btnSearch.setGeometry(320, 20, 60, 20);
    m_btnExport.setGeometry(w - 100, 20, 80, 20);
}
