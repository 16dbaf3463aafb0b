#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"

// A store linked to 생각대로 without the agency's API (link code "P2P") runs the agency's own
// order program, which reads orders from the COM port of the store's receipt printer. The
// hand-off writes a short ticket of the delivery there, wrapped in one ESC/POS raster command.

// The nine ticket lines in code page 949, each ended by CR LF: the heading, the parcel-number
// address (from its parts, or as the platform sent it), the road address, the detail, the
// order total with thousands commas (nothing when it is no number), the rider memo, the
// customer's phone, how the rider collects ("카드", "현금", "선결제") and the closing line. A
// value's control bytes print as blanks: nothing from an order can command the printer.
std::string SaenggakdaeroTicket(const OrderRecord& order);

// The bytes that go to the port for a ticket: ESC @, GS v 0 (mode 48) with the width in bytes
// xL xH = ceil(n / 2) and the height 2, the ticket, four CR LF, ESC i, and the zero byte that
// every serial print of the program ends with. None for a ticket longer than
// kSaenggakdaeroTicketLimit, whose width two bytes do not hold: a wrapped width would make the
// agency's program read another image.
inline constexpr std::size_t kSaenggakdaeroTicketLimit = 2 * 65535;
std::optional<std::string> SaenggakdaeroHandOffFrame(const std::string& ticket);

// What became of a hand-off: handed over when the whole frame was written; otherwise what the
// person at the counter is to be told (what failed and what to check), in the box of the screen
// that asked.
struct HandOffOutcome {
    bool handedOver = false;
    std::string failureText;
};
// The caption of that box.
inline constexpr char kSaenggakdaeroCaption[] = "생각대로";

// Writes the order's ticket to the port of the printer of the order's store (looked up by the
// order's app link code) at 9600 baud, 8N1, and closes the port. The write is a job of the
// print thread, behind the tickets queued before it; `done` gets the outcome once, on the print
// thread or, when nothing could go out (a ticket too long for one frame, no printer port for
// the store), at once on the calling thread. The log says why a hand-off failed. A print thread
// stopped before the job ran (the program ends) gives a failure without a text.
void SaenggakdaeroSerialHandOff(const CZentoba& session, const OrderRecord& order,
                                std::function<void(const HandOffOutcome&)> done);
