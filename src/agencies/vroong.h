#pragma once
#include <string>

#include "dispatch/delivery_records.h"

// Vroong's delivery API: every operation a POST of one JSON object whose values are all
// strings (numbers as "%d" inside the quotes), signed with the line
//
//   Hmac: <key id>:<HMAC-SHA256 over "POST" + path + body, 64 upper-case hex digits>
//
// by the key id and secret of the environment the record's test flag chooses (non-zero: the
// test host, key id and secret; [keys] vroong_* of Zentoba_settings.ini). The body signed is
// the body sent, byte for byte. Every reply carries "result": "ERROR" in any case is the
// refusal -2 with error_type, error_code and error_message in the AgencyErrorRecord (the
// dispatcher's reply takes its code and message); any other text is a success. -1 an
// unreadable reply (no string "result", a member missing or of another type); the fee check
// also stops at a failed exchange with the runner's result (its status text and message as
// error code and message). The other operations read the reply of a failed exchange too, so
// that an "ERROR" sent with an HTTP error status is Vroong's answer; a failed exchange that
// brought nothing to read keeps the runner's result.

// submit_fee: on success the six fee numbers and the answered branch_code.
[[nodiscard]] int VroongDeliveryFeeCheck(VroongFeeRequest& request, AgencyErrorRecord& error);
// submit: on success the answered request_id and delivery_id, and requestText the body sent.
[[nodiscard]] int VroongDeliverySubmit(VroongSubmitRequest& request, std::string& requestText,
                                       AgencyErrorRecord& error);
// One change, chosen by the first flag set in the order recipient phone, destination address,
// payment (recipient_phone, submit_dest_address, cargo_payment); the reply's values replace
// the record's, and requestText the body sent as its [SEND] line shows it. A record without a
// flag changes nothing and fails as unreadable (-1).
[[nodiscard]] int VroongDeliveryModify(VroongModifyRequest& request, std::string& requestText,
                                       AgencyErrorRecord& error);
// cancel: the answered delivery_id and status.
[[nodiscard]] int VroongDeliveryCancel(VroongCancelRequest& request, AgencyErrorRecord& error);
// info: status, times, agent, fees and payment of the delivery.
[[nodiscard]] int VroongDeliveryStatusSearch(VroongStatusRequest& request,
                                             AgencyErrorRecord& error);
