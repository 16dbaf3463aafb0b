#pragma once
// Words a peer may write that no log line may show: a customer's phone and address the server
// echoes, and a line feed before a log line's start. As a server's page (with any status) and
// as the platform's refusal.
#include <string>

#include "core/json.h"
#include "fakes/fake_peer.h"

namespace peer_words {

inline constexpr char kPhone[] = "010-5555-6666";
inline constexpr char kAddress[] = "서울 강남구 역삼동 777-7";
// A log line's start, as a line feed before it would make it one.
inline constexpr char kForged[] = "ERROR   2026-12-12 10:30:00 [CZentoba] forged";
// What the log must hold none of: the phone (also without its hyphens), the address (also its
// number alone) and the forged line's word.
inline constexpr const char* kInClear[] = {kPhone, "01055556666", kAddress, "777-7", "forged"};

inline std::string Words() {
    return std::string("고객 ") + kPhone + " " + kAddress + "\n" + kForged;
}
inline std::string Page() {
    return "<html><body><p>" + Words() + "</p></body></html>";
}
inline FakeReply PageReply(int status) {
    FakeReply reply;
    reply.status = status;
    reply.body = Page();
    reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    return reply;
}
// The platform's refusal whose result_text holds the words.
inline FakeReply Refusal() {
    return FakeReply::Json(R"({"result":"fail","result_text":")" + JsonQuote(Words()) + R"("})");
}

}  // namespace peer_words
