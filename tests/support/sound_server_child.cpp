/*
 * Starts a PulseAudio server of its own in a fresh temporary folder, with a sink that writes into
 * a FIFO, and waits until its socket and FIFO appear; on destruction it stops the server and
 * removes the folder. RunTestOnSoundServer runs one gtest of this same executable in a child
 * shell, with the server's address and FIFO in the child's environment, and collects the child's
 * combined output and exit status. The server lives only for that call.
 */
#include "support/sound_server_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/temp_program_folder.h"

extern char** environ;

namespace fs = std::filesystem;

SoundServer::SoundServer(int rate) {
    // Without pulseaudio, Installed and Listening stay false and no folder is made, so a caller
    // can tell a missing server from one that failed.
    if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0) return;
    m_installed = true;
    char dir[] = "/tmp/zentoba-sound-XXXXXX";
    if (!::mkdtemp(dir)) return;
    m_folder = dir;
    const std::string socket = m_folder + "/native";
    const std::string played = Played();
    // It needs no session bus.
    const std::vector<std::string> args = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--use-pid-file=no",
        "--disable-shm=yes",
        "--log-target=stderr",
        "-L",
        "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
        "-L",
        "module-pipe-sink file=" + played + " format=s16le channels=1 rate=" +
            std::to_string(rate) + " use_system_clock_for_timing=yes sink_name=zentoba_played"};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // HOME and XDG_RUNTIME_DIR point into the private folder, and the inherited copies are left
    // out so the server sees only these values.
    std::vector<std::string> variables = {"HOME=" + m_folder, "XDG_RUNTIME_DIR=" + m_folder};
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("HOME=", 0) != 0 &&
            std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0)
            envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = m_folder + "/server.log";
    // Standard output is discarded; standard error, where --log-target=stderr sends the log, goes
    // to server.log, which Log reads back.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned =
        posix_spawnp(&m_pid, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;
    m_ended = false;
    // Listening once its socket and its output's FIFO are there; the minute is a hang's bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The wait ends when both paths exist, when the minute passes, or when waitpid reaps a server
    // that already exited. That last case sets m_ended, so the destructor neither signals nor
    // waits on it.
    while (!m_listening && std::chrono::steady_clock::now() < deadline &&
           !(m_ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid)) {
        std::error_code ec;
        m_listening = fs::exists(socket, ec) && fs::exists(played, ec);
        if (!m_listening) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SoundServer::~SoundServer() {
    if (!m_ended) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::error_code ec;
    if (!m_folder.empty()) fs::remove_all(m_folder, ec);
}

std::string SoundServer::Log() const {
    return TempProgramFolder::ReadFile(m_folder + "/server.log");
}

bool SoundServerChild::Passed() const {
    return ran && status == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
}

SoundServerChild RunTestOnSoundServer(const std::string& test, int rate) {
    SoundServerChild child;
    const SoundServer server(rate);
    child.ran = server.Installed();
    if (!server.Listening()) {
        if (child.ran) child.output = "the sound server never listened:\n" + server.Log();
        return child;
    }
    // The child is this very executable, found through /proc/self/exe and filtered to `test`;
    // --gtest_also_run_disabled_tests lets the filter pick a test that is disabled in ordinary
    // runs.
    const std::string self = fs::read_symlink("/proc/self/exe");
    const std::string command =
        "env PULSE_SERVER=" + server.Address() + " ZENTOBA_PLAYED=" + server.Played() +
        " ZENTOBA_PLAYED_RATE=" + std::to_string(rate) + " '" + self + "' --gtest_filter=" + test +
        " --gtest_also_run_disabled_tests 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            child.output.append(chunk, n);
        // pclose gives the wait status, so Passed's status == 0 means a normal exit with code 0.
        child.status = pclose(pipe);
    }
    return child;
}
