#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"
#include "support/test_ca.h"

// The maker's agency relay on loopback: its eight servers under their host names from the
// settings of the program folder in use ([hosts] relay_1 … relay_8, relay_4_5 for servers 4
// and 5), plain HTTP on port 80 (18888 for server 7) and HTTPS on 443 for servers 6 and 8 with
// a certificate of the test CA. Each host knows only its own path ("/dlvy"; "/admin/vorlan/
// VORLAN" for 4 and 5, "/vorlan" for 6, "/dlvy/" for 8) and answers 404 elsewhere.
//
//   TestCa ca(folder.Path());
//   FakeRelay relay(ca);
//   folder.SetSetting("network", "ca_file", ca.CaFile());
//   folder.SetSetting("network", "connect_to", relay.ConnectTo());
//
// Out of the box it answers as a relay server does when all is well: a header echoing the
// trace_no with res_code "0000" and res_msg "SUCCESS", and
// - an agency_key other than the host's ([relay_keys] second_key on the host of servers 4 and 5,
//   main_key elsewhere): res_code "1000", res_msg "INVALID_AGENCY_KEY", no body;
// - ORDER_CHARGE_INFO: distance "1500", base_charge "3000", surcharge "500", dlvy_accept_state
//   "0", dlvy_accept_time "10/20/30", delay "0";
// - ORDER_SUBMIT: the pos_store_code sent, dlvy_code "RLY" and the trace_no, distance,
//   base_charge and surcharge as above; ORDER_CHANGE the same with the dlvy_code sent;
// - ORDER_CANCEL: the pos_store_code and dlvy_code sent; from its receipt on (its answer held or
//   not) the delivery of that dlvy_code is cancelled: ORDER_STATE names dlvy_state "5" for it. A
//   cancel answered otherwise (OnService, Enqueue, a wrong key) changes no state;
// - ORDER_STATE: the pos_store_code and dlvy_code sent and the members of SetDeliveryState for
//   that dlvy_code (dlvy_state "1", base_charge "3000", surcharge "500", paytype "1" and
//   order_price "18000" when none were set);
// - SHOP_LIST_SEARCH: one store, RLY-S1 "골목분식 역삼점", whose biz_no is the store_info sent,
//   in "store_list" as the text of an array (on the host of servers 4 and 5 the array is the
//   body);
// - SHOP_LINK: the store_code and pos_store_code sent and link_state "L";
// - any other service: res_code "9999" without body.
// OnService replaces the answer of a service; Enqueue answers the next requests whatever they
// are (errors, HTML, hangs), and they are recorded all the same.
class FakeRelay {
  public:
    // One request as received, its envelope read (null members when it was no JSON).
    struct Envelope {
        RecordedRequest request;
        Json::Value root;
        std::string hostRole;  // "relay_1" … "relay_8", "relay_4_5"; "" for another host
        bool https = false;
        std::string agencyKey, traceNo, serviceCode;
        const Json::Value& Body() const;
        // A string member of the body, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using ServiceHandler = std::function<FakeReply(const Envelope&)>;

    explicit FakeRelay(const TestCa& ca);
    ~FakeRelay();
    FakeRelay(const FakeRelay&) = delete;
    FakeRelay& operator=(const FakeRelay&) = delete;

    // connect_to entries of all eight servers.
    std::string ConnectTo() const;

    void OnService(const std::string& serviceCode, ServiceHandler handler);
    // The service answered as it is out of the box, each answer held until `gate` opens
    // (FakeReply::HeldUntil). `atReceipt`, when given, is called with each request once its
    // answer is made (what the request changes of a delivery's state is taken by then), before
    // the answer is held: a test stops the program there, or opens the gate.
    void HoldAnswers(const std::string& serviceCode, std::shared_ptr<std::atomic<bool>> gate,
                     std::function<void(const Envelope&)> atReceipt = {});
    void Enqueue(FakeReply reply);
    void SetDeliveryState(const std::string& dlvyCode, Json::Value bodyMembers);

    std::vector<Envelope> Envelopes(const std::string& serviceCode = "") const;
    // How many times the relay was asked about the state of the delivery `dlvyCode`
    // (ORDER_STATE).
    std::size_t StateQuestionsAbout(const std::string& dlvyCode) const;
    Envelope LastEnvelope() const;

    // {"header": {"trace_no", "res_code", "res_msg"}, "body": body}; a null body is left out.
    static std::string ReplyText(const std::string& traceNo, const std::string& resCode,
                                 const std::string& resMsg, const Json::Value& body);
    static FakeReply Reply(const Envelope& request, const std::string& resCode,
                           const std::string& resMsg, const Json::Value& body);

  private:
    FakeReply Answer(const RecordedRequest& request, bool https);
    FakeReply DefaultAnswer(const Envelope& envelope);

    TestCa::Issued m_cert;
    FakePeer m_plain;
    FakePeer m_tls;
    mutable std::mutex m_mutex;
    std::vector<Envelope> m_envelopes;
    std::vector<FakeReply> m_queue;
    std::map<std::string, ServiceHandler> m_handlers;
    std::map<std::string, Json::Value> m_states;
};
