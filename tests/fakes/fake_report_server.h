#pragma once
#include <json/value.h>

#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The maker's report server on loopback: POST "/rms_api.do" takes the delivery reports and
// answers 200 with a small JSON text (the program never reads it). Every request is recorded.
//
//   FakeReportServer reports;
//   folder.SetSetting("network", "connect_to", reports.ConnectTo());
class FakeReportServer {
  public:
    // One report as received, its JSON read (null when it was no JSON).
    struct Report {
        RecordedRequest request;
        Json::Value root;
        // A string member of "header" or "body", "" when absent.
        std::string Header(const std::string& name) const;
        std::string Body(const std::string& name) const;
    };

    FakeReportServer();
    ~FakeReportServer();
    FakeReportServer(const FakeReportServer&) = delete;
    FakeReportServer& operator=(const FakeReportServer&) = delete;

    // The connect_to entry that sends the report server's host (from the settings of the
    // program folder in use) here.
    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    std::vector<Report> Reports() const;
    // The STATUS of each report, in the order received ("1" completed, "0" cancelled).
    std::vector<std::string> Statuses() const;

  private:
    FakePeer m_peer;
};
