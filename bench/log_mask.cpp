// The [RECV] line of a long reply as the exchanges write it: a tagged reply (a dispatcher's
// elements, a rider's name and phone among them) and a JSON reply of phone members (the
// platform's order list: the customer's phone, the store's, a safe number, the address), of 1,
// 2 and 4 MiB, masked as the platform's exchanges mask it (ReplyForLog: its token, AccessID and
// AccessToken, the customers' data, then the reply's own mask) and as an agency's does
// (AgencyCall::LogPair: its key, the customers' data, then the reply's own mask).
//
// The masks build the masked text in one pass, so the line's time grows with the reply's length:
// each doubling is timed in pairs against the size before it (bench/paired.h), the target at
// most 2.5x per doubling. Against it also the earlier masks, which replaced each value in
// place (tests/support/log_mask_before.h), at 1 MiB; `--before-all` at 2 and 4 MiB too (their
// runs take seconds). Before the timing, the line of each reply and size is made once both
// ways: the same text, or the program says so and fails. `--pairs=N` (9).
//
// Each line's copies of a reply of MiB are fresh blocks of memory; glibc hands the freed ones
// back to the system or keeps them by thresholds it moves as it goes, so that, the sizes taking
// turns, one size's runs may touch new pages (a page fault each, tens of microseconds on a busy
// virtual machine) while the other's reuse the last run's. The masks' own cost is timed with
// the heap keeping what it was given (mallopt: no block of these sizes mapped apart, nothing
// trimmed); `--shipped-heap` times with glibc's defaults, as the program runs.
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/log_mask.h"
#include "core/session_records.h"
#include "core/settings.h"
#include "core/text.h"
#include "paired.h"
#include "platform/zentoba_reply.h"
#include "support/log_mask_before.h"

namespace {

constexpr char kToken[] = "9f2c41d07be85a36";  // the platform session's AccessToken
constexpr char kAgencyKey[] = "AK-7D3F19C2E0B54A68";

// A dispatcher's tagged reply of `bytes` or a little more: a delivery's elements over and over.
std::string TaggedReply(std::size_t bytes) {
    std::string reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>정상 처리되었습니다.</MESSAGE>";
    for (int n = 0; reply.size() < bytes; ++n) {
        const std::string id = std::to_string(1000000 + n);
        reply += "<DLVY_CODE>RLY-" + id + "</DLVY_CODE><DLVY_STATUS>3</DLVY_STATUS>";
        reply += "<RIDER_NAME>김기사</RIDER_NAME><RIDER_PHONE>010-5555-6666</RIDER_PHONE>";
        reply += "<DLVY_CHARGE>3500</DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE>";
        reply += "<ORDER_MEMO>문 앞에 두고 벨 눌러 주세요</ORDER_MEMO>\r\n";
    }
    return reply;
}

// The platform's order list of `bytes` or a little more: orders with their phone members.
std::string PhoneMembersReply(std::size_t bytes) {
    std::string reply = R"({"result":"ok","result_text":"","list":[)";
    for (int n = 0; reply.size() < bytes; ++n) {
        if (n) reply += ',';
        reply += R"({"od_idx":")" + std::to_string(1000000 + n) +
                 R"(","od_status":"3","od_hp":"010-5555-6666","sp_tel":"02-555-6666",)"
                 R"("sp_safe_tel":"0504-5555-6666","od_addr1":"서울 강남구 역삼동 777-7",)"
                 R"("od_price":21000})";
    }
    return reply + "]}";
}

// The earlier masks' member questions, asked of the program once per name and value: the
// probes would otherwise weigh on the earlier side's time.
class CachedProbes {
  public:
    bool Personal(std::string_view name) {
        auto [at, fresh] = m_personal.try_emplace(std::string(name), false);
        if (fresh) at->second = log_mask_before::ProbePersonal(name);
        return at->second;
    }
    bool ShowsAsName(const std::string& name) {
        auto [at, fresh] = m_names.try_emplace(name, false);
        if (fresh) at->second = log_mask_before::ProbeShowsAsName(name);
        return at->second;
    }
    bool ShowsValue(const std::string& name, std::string_view value) {
        auto [at, fresh] = m_values.try_emplace({name, std::string(value)}, false);
        if (fresh) at->second = log_mask_before::ProbeShowsValue(name, value);
        return at->second;
    }

  private:
    std::map<std::string, bool, std::less<>> m_personal, m_names;
    std::map<std::pair<std::string, std::string>, bool> m_values;
};

CachedProbes probes;

std::string PersonalBefore(std::string text) {
    return log_mask_before::MaskMembersWhere(
        std::move(text), [](std::string_view name) { return probes.Personal(name); });
}

// The [RECV] line as each exchange writes it now, and as the earlier masks wrote it.
struct Exchange {
    const char* name;
    std::function<std::string(const std::string&)> line, lineBefore;
};

std::string LineBefore(const std::string& reply,
                       const std::function<std::string(std::string)>& maskBefore) {
    if (reply.front() != '<') return ReceivedForLog(reply, "00", maskBefore);
    return EscapeControls(log_mask_before::MaskTaggedReply(
        maskBefore(reply), [](const std::string& name) { return probes.ShowsAsName(name); },
        [](const std::string& name, std::string_view value) {
            return probes.ShowsValue(name, value);
        }));
}

Exchange Platform(const CZentoba& account) {
    const auto maskBefore = [&account](std::string text) {
        namespace before = log_mask_before;
        return PersonalBefore(before::MaskMembers(
            before::MaskSecrets(std::move(text),
                                {account.AccessToken, UrlEncode(account.AccessToken)}),
            {"AccessID", "AccessToken"}));
    };
    return {"the platform's",
            [&account](const std::string& reply) { return ReplyForLog(reply, "00", account); },
            [maskBefore](const std::string& reply) { return LineBefore(reply, maskBefore); }};
}

Exchange Agency() {
    const auto mask = [](std::string text) {
        return MaskPersonalData(MaskSecrets(std::move(text), {kAgencyKey}));
    };
    const auto maskBefore = [](std::string text) {
        return PersonalBefore(log_mask_before::MaskSecrets(std::move(text), {kAgencyKey}));
    };
    return {"an agency's",
            [mask](const std::string& reply) { return ReceivedForLog(reply, "00", mask); },
            [maskBefore](const std::string& reply) { return LineBefore(reply, maskBefore); }};
}

// One line made, in ms.
double TimeLine(const std::function<std::string(const std::string&)>& line,
                const std::string& reply) {
    const auto start = std::chrono::steady_clock::now();
    const std::string made = line(reply);
    const double ms = bench::MsSince(start);
    if (made.empty()) std::abort();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = bench::PairsOption(argc, argv, 9);
    bool beforeAll = false, shippedHeap = false;
    for (int i = 1; i < argc; ++i) {
        beforeAll = beforeAll || std::string(argv[i]) == "--before-all";
        shippedHeap = shippedHeap || std::string(argv[i]) == "--shipped-heap";
    }
    if (!shippedHeap) {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    std::printf("heap: %s\n", shippedHeap ? "glibc's defaults" : "keeping what it was given");
    const bench::LoadReport load;

    CZentoba account;
    account.AccessID = "17";
    account.AccessToken = kToken;
    const Exchange exchanges[] = {Platform(account), Agency()};
    constexpr std::size_t kMiB = 1 << 20;
    const struct {
        const char* name;
        std::string (*make)(std::size_t);
    } shapes[] = {{"a tagged reply", TaggedReply},
                  {"a JSON reply of phone members", PhoneMembersReply}};

    bool allMet = true, allSame = true;
    for (const auto& shape : shapes) {
        const std::string replies[] = {shape.make(kMiB), shape.make(2 * kMiB),
                                       shape.make(4 * kMiB)};
        for (const Exchange& exchange : exchanges) {
            std::printf("%s, %s [RECV] line:\n", shape.name, exchange.name);
            for (const std::string& reply : replies) {
                const std::string line = exchange.line(reply);
                const std::string before = exchange.lineBefore(reply);
                const bool same = line == before;
                allSame = allSame && same;
                if (line.find("5555-6666") != std::string::npos) std::abort();
                std::printf("  %zu bytes: the same text as the earlier masks: %s (%zu bytes)\n",
                            reply.size(), same ? "yes" : "NO", line.size());
            }
            for (int i = 0; i < 2; ++i) {
                const std::string& half = replies[i];
                const std::string& whole = replies[i + 1];
                const bench::Paired paired =
                    bench::RunPairs([&] { return TimeLine(exchange.line, whole); },
                                    [&] { return TimeLine(exchange.line, half); }, pairs);
                const double ratio = bench::SpreadOf(paired.ratios).median;
                const bool met = ratio <= 2.5;
                allMet = allMet && met;
                std::printf("  %d MiB against %d MiB: %s; at most 2.5x a doubling: %s\n", 2 << i,
                            1 << i, paired.Text("", "", "ms", 2).c_str(), met ? "met" : "NOT MET");
                std::fflush(stdout);
            }
            for (int i = 0; i < (beforeAll ? 3 : 1); ++i) {
                const std::string& reply = replies[i];
                const bench::Paired paired =
                    bench::RunPairs([&] { return TimeLine(exchange.line, reply); },
                                    [&] { return TimeLine(exchange.lineBefore, reply); },
                                    i == 0 ? pairs : std::min(pairs, 3), 0);
                std::printf("  %d MiB against the earlier masks: %s\n", 1 << i,
                            paired.Text("now", "earlier", "ms", 1).c_str());
                std::fflush(stdout);
            }
        }
    }
    std::printf("every doubling at most 2.5x: %s; the same text as the earlier masks: %s\n",
                allMet ? "met" : "NOT MET", allSame ? "yes" : "NO");
    return allSame ? 0 : 1;
}
