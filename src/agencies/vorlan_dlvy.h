#pragma once
#include <string>

#include "dispatch/delivery_records.h"

// The client of the maker's agency relay: one JSON protocol that twelve delivery agencies
// serve on eight servers. Every request is an envelope
//
//   {"header": {"agency_key": "…","trace_no": "…","service_code": "…"},"body": {…}}
//
// whose values are all JSON strings (numbers as "%d" inside the quotes); every reply carries
// "header" {"trace_no", "res_code", "res_msg"} and "body". A reply without header answers 4
// ("0014" RES_HEADER_NULL), a trace number other than the one sent 5 ("0015"
// DIFFERENT_TRACE_NO), a missing body 6 ("0016" RES_BODY_NULL), a non-zero "res_code" its
// leading number, a member of the wrong type -1 with the operation's parse text.
//
// The dispatchers use one object per call; the store linking keeps one, sets the server and
// asks SetAgencyKeyByServer for the key. The agency keys live in [relay_keys] of
// Zentoba_settings.ini and never reach the log.
class CVorlanDlvy {
  public:
    // Server 0 is the maker's test agency ("Vorlan테스트"), which has no host: its requests
    // fail at the connect step. -1: not chosen yet.
    int Server() const { return m_nServer; }
    void SetServer(int server) { m_nServer = server; }
    const std::string& AgencyKey() const { return m_strAgencyKey; }

    // Server and key by the name's beginning: 배달요 1, 배달히어로 2, 배달대학교 4, 팩트원 5,
    // 배달고수 3, 딜버 6, 행복통 해피콜 베스트콜 베스트서비스 7, 리드콜 콜이오 8 (4 and 5 the
    // second key). 0, or -3 for a name of no relay agency, which leaves both as they were.
    int SetAgency(const std::string& agencyName);
    // The key of the server already set; -3 for an index outside 0..8, the key unchanged.
    int SetAgencyKeyByServer();

    // One exchange of the relay's endpoint (scheme and port by the server). Returns the
    // runner's result with its reply, status text ("00" after HTTP 200) and message.
    int SendRequest(const std::string& pathSuffix, const std::string& body, std::string& reply,
                    std::string& status, std::string& message) const;

    // The order operations. Each chooses server and key by the record's agency code, writes
    // the whole DeliveryReplyText (the status search only on failure: the dispatcher writes
    // its success reply) and keeps the relay's res_code and res_msg (or the local code or the
    // runner's texts) in the record's result_code and result_message.
    int DeliveryFeeCheck(FeeRequest& request, std::string& reply);
    // On success request_text holds the envelope as sent.
    int DeliverySubmit(DeliveryRequest& request, std::string& reply);
    int DeliveryModify(DeliveryRequest& request, std::string& reply);
    int DeliveryCancel(DeliveryCancelRequest& request, std::string& reply);
    int DeliveryStatusSearch(DeliveryStatusRecord& request, std::string& reply);

  private:
    int m_nServer = -1;
    std::string m_strAgencyKey;
};
