#pragma once
#include <string>

#include "dispatch/delivery_records.h"

// The API that the agencies 디플러스, 해드림 and 빨리와 share: every call a POST of
// "/dvryLink.php" with an empty body and everything in the query,
//
//   ?api_key=<key>&service_code=<service>&param={"APP_TYPE":"DPlus","USER_ID":"…",…}
//
// each value encoded once ([keys] cplusnsoft_api_key of Zentoba_settings.ini; the param is one
// JSON object, its values escaped, X and Y crossed over: "GPS_X" carries the latitude). The
// [SEND] line shows that query with the key masked and the param as JSON, customers' data
// masked. Replies may escape every character as \uXXXX and are unescaped before they are read;
// "ret_code" equal to "OK" in any case is a success, anything else the refusal -2 with
// "ret_msg". Every member is a JSON string; a missing one or one of another type is an
// unreadable reply (-1 and the operation's parse text).
//
// A submit is then registered at the maker's delivery-status server (port 48086), which also
// answers the status search; its replies are read as they come, without unescaping.
class CPlusNSoft {
  public:
    // 1 "DPlus" (디플러스), 2 "HDR" (해드림, 빨리와); any other sends no APP_TYPE.
    explicit CPlusNSoft(int appType = 0) : m_nAppType(appType) {}
    int AppType() const { return m_nAppType; }
    void SetAppType(int appType) { m_nAppType = appType; }
    // "DPlus", "HDR" or "".
    std::string AppTypeText() const;

    // API_DVRY_ORDER_INFO: on success the distance (km), the rider fee (read as an amount:
    // "3,500" is 3500) and the wait time, as texts. A failed exchange stops with the runner's
    // result. Both texts are logged at INFO after the exchange.
    [[nodiscard]] int DeliveryFeeCheck(CPlusNSoftFeeRequest& request, AgencyResultText& result);
    // API_DVRY_ORDER_ADD, then the registration at the status server with ret_code exactly
    // "OK" for a success. On success the record holds the order number and rider fee, and
    // requestText the registration as sent. An order the agency took whose registration failed
    // answers kNotRegistered (dispatch/dispatch_frame.h) with "-003" and its message, the
    // order number kept in the record and the cause logged.
    [[nodiscard]] int DeliverySubmit(CPlusNSoftSubmitRequest& request, std::string& requestText,
                                     AgencyResultText& result);
    // API_DVRY_ORDER_EDIT. A failed exchange whose reply still says "OK" ends with the runner's
    // result. On success requestText is the query as its [SEND] line shows it.
    [[nodiscard]] int DeliveryModify(CPlusNSoftModifyRequest& request, std::string& requestText,
                                     AgencyResultText& result);
    // API_DVRY_ORDER_DEL, read as the modify.
    [[nodiscard]] int DeliveryCancel(CPlusNSoftCancelRequest& request, AgencyResultText& result);
    // POST /order_status at the status server: success when res_code's leading number is 0
    // ("", "0", "ok"), else -2 with res_msg; on success the order's texts as the server has
    // them.
    [[nodiscard]] int DeliveryStatusSearch(CPlusNSoftStatusRequest& request,
                                           AgencyResultText& result);

  private:
    int m_nAppType;
};
