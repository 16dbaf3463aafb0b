#include "agencies/saenggakdaero_hand_off.h"

#include <charconv>
#include <memory>
#include <string_view>

#include "core/log.h"
#include "core/text.h"
#include "db/dao.h"
#include "db/print_dao.h"
#include "printing/esc_pos.h"
#include "printing/print_thread.h"
#include "printing/serial_printer.h"

namespace {

constexpr char kNotHandedOver[] = "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.";
// What staff do with the order that did not go, once the cause is mended: the hand-over again
// can make it go, or it goes in by hand.
constexpr char kHandOverAgain[] =
    "주문배달에서 생각대로를 골라 다시 보내거나, 생각대로 접수 프로그램에 주문을 직접 입력해 "
    "주세요.";
constexpr char kEnterByHand[] = "생각대로 접수 프로그램에 주문을 직접 입력해 주세요.";

// Every failure box of the hand-off: that the order did not go, what failed and what to check,
// then what to do with the order.
std::string NotHandedOverText(const std::string& cause, const std::string& then) {
    return std::string(kNotHandedOver) + "\n" + cause + "\n" + then;
}

// A value's control bytes print as blanks; the line ends are added after.
void AppendLine(std::string& ticket, const std::string& text) {
    ticket += EscPosTextBytes(text);
    ticket += kEscPosCrLf;
}

// A decimal number as the system's number format shows it with no decimals: "25000" as
// "25,000", "-1500.5" as "-1,501"; nothing for any other text.
std::string FormattedTotal(std::string_view text) {
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto allDigits = [](std::string_view s) {
        return s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
        (point != std::string_view::npos && fraction.empty()))
        return "";
    long long value = 0;
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
    if (error != std::errc() || end != whole.data() + whole.size()) return "";
    if (!fraction.empty() && fraction.front() >= '5') ++value;
    return FormatAmount(negative ? -value : value);
}

std::string JibunAddress(const OrderDeliveryPart& d) {
    if (d.jibun_addr1.empty()) return d.get_zentoba_addr;
    std::string text = d.jibun_addr1 + " ";
    for (const RecordText* part : {&d.jibun_addr2, &d.jibun_addr3, &d.jibun_addr4})
        if (!part->empty()) text += *part + " ";
    return text + d.jibun_addr_num;
}

std::string RoadAddress(const OrderDeliveryPart& d) {
    if (d.road_addr.empty()) return d.get_zentoba_road;
    return d.road_addr + " " + d.road_addr_num;
}

std::string PayText(const std::string& payClass) {
    if (payClass == "2") return "카드";
    if (payClass == "1") return "현금";
    return payClass.empty() ? "" : "선결제";
}

}  // namespace

std::string SaenggakdaeroTicket(const OrderRecord& order) {
    const OrderDeliveryPart d = order.delivery;
    std::string ticket;
    AppendLine(ticket, "[생각대로 배달대행 접수]");
    AppendLine(ticket, "지번 주소 : " + JibunAddress(d));
    AppendLine(ticket, "도로명 주소 : " + RoadAddress(d));
    AppendLine(ticket, "상세 주소 : " + d.addr_detail);
    AppendLine(ticket, "주문 금액 : " + FormattedTotal(d.order_total_price));
    AppendLine(ticket, "메모 : " + order.dlvy_memo);
    AppendLine(ticket, "전화번호 : " + d.cust_phone);
    AppendLine(ticket, "결제 방법 : " + PayText(d.pay_class));
    AppendLine(ticket, "*위 정보로 생각대로 배달대행 접수됩니다.*");
    return ticket;
}

std::optional<std::string> SaenggakdaeroHandOffFrame(const std::string& ticket) {
    if (ticket.size() > kSaenggakdaeroTicketLimit) return std::nullopt;
    // The ticket is the raster image's data, two rows of k bytes; an odd ticket leaves the
    // last byte of the second row to the printer.
    const std::size_t width = (ticket.size() + 1) / 2;
    std::string frame = "\x1b@\x1dv00";
    frame += static_cast<char>(width % 256);
    frame += static_cast<char>(width / 256 % 256);
    frame += std::string("\x02\x00", 2);
    frame += ticket;
    frame += "\r\n\r\n\r\n\r\n\x1bi";
    frame += '\0';
    return frame;
}

void SaenggakdaeroSerialHandOff(const CZentoba& session, const OrderRecord& order,
                                std::function<void(const HandOffOutcome&)> done) {
    auto fail = [&done](std::string text) { done({false, std::move(text)}); };
    const std::string ticket = SaenggakdaeroTicket(order);
    std::optional<std::string> frame = SaenggakdaeroHandOffFrame(ticket);
    if (!frame) {
        LogPrint('e', "[SaenggakdaeroSerialHandOff] the ticket of %zu bytes is over %zu",
                 ticket.size(), kSaenggakdaeroTicketLimit);
        return fail(NotHandedOverText("주문의 주소와 메모가 너무 길어 한 번에 보낼 수 없습니다.",
                                      kEnterByHand));
    }

    std::string port, err;
    const int read = SelectPrintComNoDao(session, order.app_link_code, port, &err);
    if (read != DaoOk && read != DaoEmpty) {
        // The settings could not be read (the file held or missing): the port may well be set,
        // and staff must not be sent to look for it. A held file lets go in a moment: the order
        // goes again then, or there by hand.
        LogPrint('e', "[SaenggakdaeroSerialHandOff] the printer port was not read [%d]: %s", read,
                 err.c_str());
        return fail(NotHandedOverText(
            "설정 데이터베이스(QVST.mdb)에서 매장의 프린터 포트를 읽지 못했습니다.",
            std::string("잠시 후 ") + kHandOverAgain));
    }
    if (port.empty()) {
        LogPrint('e', "[SaenggakdaeroSerialHandOff] no printer port for the order's store: %s",
                 err.empty() ? "the printer has no port" : err.c_str());
        return fail(
            NotHandedOverText("매장의 프린터 포트가 설정되어 있지 않습니다.\n출력물 "
                              "설정에서 프린터 포트를 확인해 주세요.",
                              std::string("포트를 설정한 뒤 ") + kHandOverAgain));
    }

    // The port is the store's printer's: the frame goes out on the print thread, between the
    // tickets, through the writer they use.
    auto shared = std::make_shared<std::function<void(const HandOffOutcome&)>>(std::move(done));
    GetPrintThread().Queue(
        "생각대로 hand-off on " + port,
        [shared, port, frame = std::move(*frame)] {
            std::string openError;
            LogPrint('d', "Print connect start");
            if (!g_serialPrinter.Open("\\\\.\\" + port, 9600, 8, "NO", "NO", 1, openError)) {
                // The open's own words (the device not found, or not to be connected to with
                // its code) on their line, under what they mean for the order.
                (*shared)(
                    {false, NotHandedOverText(openError + "\n생각대로 접수 프로그램의 포트(" +
                                                  port + ")를 확인해 주세요.",
                                              std::string("포트를 확인한 뒤 ") + kHandOverAgain)});
                return;
            }
            LogPrint('d', "Print connect end");
            LogPrint('d', "Print start");
            const int written = g_serialPrinter.Write(frame.data(), static_cast<int>(frame.size()));
            LogPrint('d', "Print end");
            LogPrint('d', "Print disconnect start");
            g_serialPrinter.Close();
            LogPrint('d', "Print disconnect end");
            if (written == static_cast<int>(frame.size())) {
                (*shared)({true, {}});
                return;
            }
            LogPrint('e', "[SaenggakdaeroSerialHandOff] %s: %d of %zu bytes written", port.c_str(),
                     written < 0 ? 0 : written, frame.size());
            // Some of the frame may have gone: the agency's program is looked at before the
            // order goes again.
            (*shared)({false, NotHandedOverText("프린터 포트(" + port +
                                                    ")의 케이블과 생각대로 접수 프로그램을 확인해 "
                                                    "주세요.",
                                                std::string("생각대로 접수 프로그램에 이 주문이 "
                                                            "없으면 ") +
                                                    kHandOverAgain)});
        },
        [shared, port] {
            LogPrint('w', "[SaenggakdaeroSerialHandOff] %s: not handed off, the program is ending",
                     port.c_str());
            (*shared)({false, {}});
        });
}
