// The new-order sound's cost to the window's thread at an alert: QtAlertSound::PlayLoop and the
// Stop that the popup's buttons call, through the real module to a sound server of the bench's
// own (a PulseAudio server as the tests start it, its output drained; without pulseaudio there
// is no output and both sides stop at "no audio output device", which is printed). The product
// is a WAV at the sound file's bound (16 MiB: 95 s of 44.1 kHz 16-bit stereo), the baseline the
// shipped sound (70 KB), each on a player of its own, in pairs (bench/paired.h). The first alert
// of each reads and decodes its file, untimed by the pairs: the pairs time the later alerts,
// which only look at the file and hand the output what was kept. The target: 10x the shipped
// sound's. The first alert of each is printed besides (earlier versions paid it at every
// alert). `--pairs=N` (9).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "os/folder_file.h"
#include "paired.h"
#include "support/sound_server_child.h"
#include "support/temp_program_folder.h"
#include "support/wave_files.h"
#include "ui/qt_alert_sound.h"

namespace {

const std::string kModule = std::string(ZENTOBA_BUILD_PROGRAM_DIR) + "/zentoba-alert-sound.so";

// 44.1 kHz 16-bit stereo, as large as the sound file may be.
std::string WaveAtTheBound() {
    const std::size_t data = kSoundFileBound - 44;
    std::string wave = "RIFF" + LittleEndian(static_cast<std::uint32_t>(36 + data), 4) +
                       "WAVEfmt " + LittleEndian(16, 4) + LittleEndian(1, 2) + LittleEndian(2, 2) +
                       LittleEndian(44100, 4) + LittleEndian(44100 * 4, 4) + LittleEndian(4, 2) +
                       LittleEndian(16, 2) + "data" +
                       LittleEndian(static_cast<std::uint32_t>(data), 4);
    wave.reserve(kSoundFileBound);
    for (std::size_t i = 0; wave.size() < kSoundFileBound; ++i)
        wave += static_cast<char>((i * 7919) % 251 + 1);
    return wave;
}

// One alert and its stop, on this (the window's) thread; what the output posted meanwhile is
// taken untimed.
double Alert(QtAlertSound& sound, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    sound.PlayLoop(path);
    sound.Stop();
    const double ms = bench::MsSince(start);
    QCoreApplication::processEvents();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = bench::PairsOption(argc, argv, 9);
    // Before Qt Multimedia is loaded (at the first alert): it finds its server then.
    const SoundServer server(44100);
    if (server.Listening()) setenv("PULSE_SERVER", server.Address().c_str(), 1);
    // What the server plays is read away, so that its output never waits for a reader.
    std::jthread drain([&server](std::stop_token stop) {
        const int fd = ::open(server.Played().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        char chunk[65536];
        while (!stop.stop_requested()) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 50) > 0 && ::read(fd, chunk, sizeof chunk) < 0) break;
        }
        ::close(fd);
    });
    QCoreApplication app(argc, argv);
    const bench::LoadReport load;
    try {
        TempProgramFolder folder;
        const std::string shipped = folder.File("res/sound/order_push_sound1.wav");
        const std::string bound = folder.File("res/sound/bound.wav");
        TempProgramFolder::WriteFile(bound, WaveAtTheBound());
        // Qt Multimedia loaded and its server reached before anything is timed.
        QtAlertSound warm(kModule);
        Alert(warm, shipped);
        QtAlertSound large(kModule), small(kModule);
        const double firstLarge = Alert(large, bound);
        const double firstSmall = Alert(small, shipped);
        for (const QtAlertSound* sound : {&large, &small})
            if (const AlertSilence silence = sound->Silence();
                silence.in == AlertSilence::In::SoundFile)
                throw std::runtime_error("a sound is refused: " + silence.cause);
        const AlertSilence silence = large.Silence();
        std::printf("the output: %s\n", silence.in == AlertSilence::In::SoundDevice
                                            ? silence.cause.c_str()
                                        : server.Listening() ? "a sound server of the bench's own"
                                                             : "the machine's");
        const bench::Paired paired = bench::RunPairs([&] { return Alert(large, bound); },
                                                     [&] { return Alert(small, shipped); }, pairs);
        const double ratio = bench::SpreadOf(paired.ratios).median;
        std::printf("a later alert: %s; target 10x: %s\n",
                    paired.Text("16 MiB", "the shipped sound's", "ms").c_str(),
                    ratio <= 10 ? "met" : "NOT MET");
        std::printf(
            "the first alert (read and decoded): 16 MiB %.1f ms, the shipped sound %.1f ms\n",
            firstLarge, firstSmall);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
