/*
 * Builds a fixed sample order and store and prints them as a kitchen ticket or a receipt in the
 * given layout, choosing the path by the port name. A name starting with "COM" gets ESC/POS bytes
 * built from the order, which are written to the global serial printer; that printer is opened
 * when not connected and closed after each job. Any other name is looked up as a print-system
 * printer and drawn on through a device context. Each path returns 0 on success, or a small error
 * code with errorText set for the user's message box.
 */
#include "settings/sample_print.h"

#include <memory>

#include "core/log.h"
#include "printing/kitchen_ticket.h"
#include "printing/receipt.h"
#include "printing/serial_ports.h"
#include "printing/serial_printer.h"
#include "printing/system_printer.h"

namespace {

// A season menu with its topping, and a drink to take away with its option.
constexpr char kSampleMenu[] =
    "<orderlist>"
    "<tr><menu>[P] 생딸기 눈꽃빙수[계절메뉴]</menu><menucount>1</menucount>"
    "<menuprice>13900</menuprice><package>N</package>"
    "<option>토핑 추가</option><item>연유</item><itemamount>1</itemamount>"
    "<itemprice>500</itemprice></tr>"
    "<tr><menu>아메리카노(ICE)</menu><menucount>2</menucount>"
    "<menuprice>1500</menuprice><package>Y</package>"
    "<option>샷 추가</option><item>1샷</item><itemamount>1</itemamount>"
    "<itemprice>500</itemprice></tr>"
    "</orderlist>";

// Job name handed to StartDoc for every system-printer sample.
constexpr char kDocumentName[] = "MyDocument";

// One line naming the port and the device path found for it, or "장치 없음" when the lookup gives an
// empty path; it is appended to the serial error texts.
std::string PortPlace(const std::string& port) {
    const std::string device = GetSerialDevicePath(port);
    return "프린터 포트: " + port + " (" + (device.empty() ? "장치 없음" : device) + ")";
}

int PrintOnSerialPort(const std::string& port, int baudRate, const std::string& bytes,
                      std::string& errorText) {
    // An open connection is reused. Otherwise the port is opened through the "\\.\" device prefix,
    // so "COM9" becomes "\\.\COM9". If it still is not connected, the result is code 2 with the
    // open error and the port line.
    if (!g_serialPrinter.IsConnected()) {
        std::string openError;
        g_serialPrinter.Open("\\\\.\\" + port, baudRate, 8, "NO", "NO", 1, openError);
        if (!g_serialPrinter.IsConnected()) {
            errorText = openError + "\n" + PortPlace(port);
            return 2;
        }
    }
    LogPrint('d', "Print start");
    std::string document = bytes;
    document += '\0';  // every serial document ends in one zero byte
    const int length = static_cast<int>(document.size());
    // Success means Write reported every byte, the trailing zero included; a short write counts as
    // a failure.
    const bool sent = g_serialPrinter.Write(document.data(), length) == length;
    LogPrint('d', "Print end");
    // The port is closed after each job whether or not the write succeeded, so the next sample
    // opens it again with the baud rate current then.
    if (g_serialPrinter.IsConnected()) {
        LogPrint('d', "Print disconnect start");
        g_serialPrinter.Close();
        LogPrint('d', "Print disconnect end");
    }
    if (!sent) {
        errorText = "출력물을 프린터로 보내지 못했습니다.\n" + PortPlace(port) +
                    "\n프린터의 전원, 용지, 케이블을 확인해 주세요.";
        return 5;
    }
    return 0;
}

int PrintOnSystemPrinter(const std::string& name, PrintOutput output, const PrintLayout& layout,
                         const OrderRecord& order, const CompanyRecord& store,
                         std::string& errorText) {
    PrinterDevice device;
    // Code 3 when no printer of that name is found; code 4 when a device context cannot be made
    // for it.
    if (!GetPrinterDevice(name, &device)) {
        errorText = "장치를 연결할 수 없습니다.\n";
        return 3;
    }
    std::unique_ptr<PrinterDc> dc = PrinterDc::Create(device);
    if (!dc) {
        LogPrintW('e',
                  "[CManagePrinterDlg::OnBnClickedSamplePrint] " + name + ": no device context");
        errorText = "장치를 연결할 수 없습니다.\n프린터 '" + name +
                    "'를 인쇄에 쓸 수 없습니다. 프린터 설정을 확인해 주세요.";
        return 4;
    }
    LogPrint('d', "Print connect end");
    PrintSurface* surface = dc->StartDoc(kDocumentName);
    if (surface) {
        if (output == kOutputTicket)
            DrawKitchenTicketGdi(&layout, nullptr, order, *surface);
        else
            DrawReceiptGdi(&layout, nullptr, order, store, *surface);
    }
    // EndDoc runs even when StartDoc gave no surface, and only after that is the refusal reported
    // as code 5.
    dc->EndDoc();
    if (!surface) {
        LogPrintW('e', "[CManagePrinterDlg::OnBnClickedSamplePrint] " + name +
                           ": the print system refused the job");
        errorText = "출력물을 프린터로 보내지 못했습니다.\n프린터: " + name +
                    "\n프린터의 전원과 용지를 확인해 주세요.";
        return 5;
    }
    return 0;
}

}  // namespace

// Every field is fixed except the delivery type, which is kindIndex plus one as text (0 gives
// "1"). order_price 18400 is the menu sum: 13900 + 500 for the topped item, plus 2 × (1500 + 500)
// for the drinks. The delivery fee and the discount are separate fields.
OrderRecord SampleOrder(int kindIndex) {
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_code = "Awfweg12";
    order.order_datetime = "2020-01-12 12:30:12";
    order.paytype = '5';
    order.table_nm = "백합실";
    order.order_delivery_type = std::to_string(kindIndex + 1);
    order.order_price = "18400";
    order.store_memo = "밥많이 주세요.";
    order.dlvy_memo = "벨누르지 마세요. 문앞에 놓고  문두드리고 가세요.";
    order.cust_phone = "050-1234-1234";
    order.menu_detail = kSampleMenu;
    order.dlvy_price = "4000";
    order.dc_price = "-3000";
    order.print_type = 1;
    order.delivery.jibun_addr1 = "서울특별시";
    order.delivery.jibun_addr2 = "강남구";
    order.delivery.jibun_addr3 = "역삼동";
    order.delivery.jibun_addr_num = "123-45";
    order.delivery.road_addr = "테헤란로";
    order.delivery.road_addr_num = "123";
    order.delivery.addr_detail = "101동 1001호";
    order.delivery.distance = "12245";
    return order;
}

CompanyRecord SampleStore() {
    CompanyRecord store;
    store.comp_nm = "Vorlan치킨";
    store.biz_no = "123-12-12345";
    store.owner_nm = "홍길동";
    store.shop_phone = "070-1234-1234";
    store.jibun_addr1 = "서울특별시";
    store.jibun_addr2 = "강남구";
    store.jibun_addr3 = "역삼동";
    store.jibun_addr_num = "123";
    store.addr_detail = "2층";
    return store;
}

int PrintSample(const std::string& port, int baudRate, PrintOutput output,
                const PrintLayout& layout, int kindIndex, std::string& errorText) {
    errorText.clear();
    LogPrint('d', "Print connect start");
    const OrderRecord order = SampleOrder(kindIndex);
    const CompanyRecord store = SampleStore();
    // Only names whose first three characters are exactly "COM" take the serial path; "com9", or a
    // name shorter than three characters, goes to the print system.
    if (port.compare(0, 3, "COM") == 0) {
        // The same layout and order feed both builders; the store block goes only into the
        // receipt.
        const std::string bytes = output == kOutputTicket
                                      ? BuildKitchenTicketEscPos(order, &layout, nullptr)
                                      : BuildReceiptEscPos(order, store, &layout, nullptr);
        return PrintOnSerialPort(port, baudRate, bytes, errorText);
    }
    return PrintOnSystemPrinter(port, output, layout, order, store, errorText);
}
