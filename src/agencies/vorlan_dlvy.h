#pragma once
#include <string>

#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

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
    [[nodiscard]] int DeliveryFeeCheck(FeeRequest& request, std::string& reply);
    // On success request_text holds the envelope as sent.
    [[nodiscard]] int DeliverySubmit(DeliveryRequest& request, std::string& reply);
    [[nodiscard]] int DeliveryModify(DeliveryRequest& request, std::string& reply);
    [[nodiscard]] int DeliveryCancel(DeliveryCancelRequest& request, std::string& reply);
    [[nodiscard]] int DeliveryStatusSearch(DeliveryStatusRecord& request, std::string& reply);

    // The store operations, on the server set beforehand (SetServer) with its key. Unlike the
    // order operations they compare no trace number and have no "0014" to "0016": a reply
    // without header, or without body, passes. A reply that is no JSON is the parse failure
    // (-1). A failed exchange gives the runner's result, status text and message and logs
    // nothing; a refusal and a parse failure log the texts sent and received at ERROR. The
    // caller's result pair keeps what no exchange touched.
    //
    // SHOP_LIST_SEARCH with "store_info": the stores the server knows for the text, added to
    // rows under their store_code: the body's "store_list" (sent as the text of an array), or
    // on servers 4 and 5 the body itself. 0 with the rows (also without body); -3 with
    // "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요." for an empty or missing
    // list; the leading number of a non-zero res_code; -1 when a member is no text (rows added
    // before it stay).
    int StoreSearch(const std::string& searchText, AgencyStoreList& rows, AgencyResultText& result);
    // SHOP_LINK of the agency's store code under the POS store code. 0 linked; -1 when the
    // reply's link_state is there and not "L"; the leading number of a non-zero res_code.
    // spare: the row's spare1, which the relay does not read.
    int StoreLink(const std::string& spare, const std::string& storeCode,
                  const std::string& posStoreCode, AgencyResultText& result);

  private:
    int m_nServer = -1;
    std::string m_strAgencyKey;
};
