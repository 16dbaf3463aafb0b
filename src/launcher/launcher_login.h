#pragma once
#include <functional>
#include <memory>
#include <string>

#include "launcher/launcher_records.h"
#include "os/hardware_sources.h"

namespace launcher {

// The program's version text, sent as VERSION at sign-in.
inline constexpr char kLauncherVersion[] = "v1.57";

// Asked before each step of a sign-in: true once the launcher is to end (a shutdown signal, the
// window's close), after which no step of that sign-in runs any more. Empty: never.
using SignInStop = std::function<bool()>;

// Whether the sign-in ends before `step` (a few words: "the store state"); logged when it does,
// "[Launcher] the sign-in stops before <step>: the launcher ends".
bool SignInStopsBefore(const SignInStop& stop, const char* step);

// CheckLoginInfo's result when the sign-in was stopped at one of its steps.
inline constexpr int kSignInStopped = -3;

// What the sign-in window hands over: the ID and password edits as typed, and the
// auto-login box (1 checked).
struct LoginInput {
    std::string id;
    std::string password;
    int auto_login = 0;
};

// The sign-in exchanges of Zentoba Launcher: the ordering platform's web login and store
// state, then the maker's platform server. They run on the caller's thread, one after the
// other, and fill the account and the update record the window owns. Every failure the owner
// must see is shown through the Prompter; the password, its hash, HW_KEY, CERT_KEY, the
// APP_KEY and the access token are never logged.
class LauncherLogin {
  public:
    LauncherLogin(AccountRecord& account, UpdateInfo& info);
    // With the machine's identity read from other sources (tests).
    LauncherLogin(AccountRecord& account, UpdateInfo& info, const HardwareSources& hardware);
    ~LauncherLogin();

    // The web login in two steps: STEP1 posts the member id (trimmed), the password and the
    // device id and keeps the AccessID and AccessToken handed out; STEP2 checks them and keeps
    // mb_idx. 1 when both succeeded; 0 otherwise, with the step's box shown (none when STEP2
    // says no, when `stop` ended it before a step, or when the caller's HttpAbortScope cut a
    // step short). The account keeps what the steps before a failure wrote.
    int InternalCheckZentobaLoginInfo(const LoginInput& input, const SignInStop& stop = {});

    // Whether the platform hands out the owner's store information: 1 when it answers "ok";
    // 0 otherwise, with the store box (support number and the platform's message), or
    // without a box when the answer cannot be read or the caller's HttpAbortScope cut the
    // exchange short.
    int GetZentobaStoreState();

    // The whole login step: web login (-1 on failure), store state (-2), then the account is
    // saved encrypted to account.mdb and ZENTOBA_LOGIN_V2 is sent to the maker's platform
    // server. 0 signed in, also when that server cannot be reached; 4, 5, 6 for a reply
    // without header, with another TRACE_NO, without body; the RES_CODE's number when it is
    // not 0; -1 when the reply cannot be read. The reason stays in the update record. `stop` is
    // asked before each exchange, before the save and once signed in (the caller's update check
    // comes next): once it says so nothing after is done and the result is kSignInStopped. An
    // exchange the caller's HttpAbortScope cut short shows no box.
    int CheckLoginInfo(const LoginInput& input, const SignInStop& stop = {});

  private:
    int LoginStep1(const std::string& deviceUuid);
    int LoginStep2();

    AccountRecord& m_account;
    UpdateInfo& m_info;
    std::unique_ptr<HardwareSources> m_ownHardware;
    const HardwareSources& m_hardware;
};

}  // namespace launcher
