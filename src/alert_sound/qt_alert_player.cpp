#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

#include "alert_sound/alert_player.h"
#include "alert_sound/wave_sound.h"

namespace {

// The decoded frames as an endless stream, which the audio output pulls: the sound over and
// over, whole frames after whole frames, until the output is stopped. It reads the sound the
// player keeps, never a copy of its frames.
class LoopedFrames : public QIODevice {
  public:
    explicit LoopedFrames(std::shared_ptr<const WaveSound> sound) : m_sound(std::move(sound)) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return static_cast<qint64>(m_sound->frames.size()) + QIODevice::bytesAvailable();
    }

  protected:
    // As much as is asked for, the start following the end.
    qint64 readData(char* data, qint64 maxSize) override {
        const std::string& frames = m_sound->frames;
        for (qint64 left = maxSize; left > 0;) {
            const auto n = static_cast<std::size_t>(
                std::min<qint64>(left, static_cast<qint64>(frames.size() - m_at)));
            std::memcpy(data, frames.data() + m_at, n);
            data += n;
            left -= static_cast<qint64>(n);
            m_at = (m_at + n) % frames.size();
        }
        return std::max<qint64>(maxSize, 0);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    std::shared_ptr<const WaveSound> m_sound;  // its frames never empty: that is no sound
    std::size_t m_at = 0;
};

QAudioFormat::SampleFormat SampleFormatOf(WaveSound::Sample sample) {
    switch (sample) {
        case WaveSound::Sample::UInt8:
            return QAudioFormat::UInt8;
        case WaveSound::Sample::Int16:
            return QAudioFormat::Int16;
        case WaveSound::Sample::Int32:
            return QAudioFormat::Int32;
    }
    return QAudioFormat::Unknown;
}

// A form as staff are told it: "20 Hz, 1채널, 16비트".
std::string FormWords(const WaveSound& sound) {
    return std::to_string(sound.rate) + " Hz, " + std::to_string(sound.channels) + "채널, " +
           std::to_string(sound.sourceBits) + "비트";
}

std::function<void(OutputForms&)>& OutputFormsProbe() {
    static std::function<void(OutputForms&)> probe;
    return probe;
}

// What an audio output says it plays.
OutputForms FormsOf(const QAudioDevice& device) {
    OutputForms forms;
    forms.lowestRate = device.minimumSampleRate();
    forms.highestRate = device.maximumSampleRate();
    forms.fewestChannels = device.minimumChannelCount();
    forms.mostChannels = device.maximumChannelCount();
    const QList<QAudioFormat::SampleFormat> samples = device.supportedSampleFormats();
    forms.uint8 = samples.contains(QAudioFormat::UInt8);
    forms.int16 = samples.contains(QAudioFormat::Int16);
    forms.int32 = samples.contains(QAudioFormat::Int32);
    if (OutputFormsProbe()) OutputFormsProbe()(forms);
    return forms;
}

// Decodes what it is handed, keeps it and plays it in a loop on the default audio output. Bytes
// that hold no sound it plays, a form the output does not play, no audio output, or one that
// refuses the sound leave it silent; each such cause is logged once as a WARNING (the popup
// comes all the same).
class QtAlertPlayer : public AlertPlayer {
  public:
    explicit QtAlertPlayer(AlertPlayerWarn warn) : m_warn(warn) {}
    ~QtAlertPlayer() override { Stop(); }

    void PlayLoop(const std::string& name, const std::string& wave) override;
    void PlayAgain() override;
    void Stop() override;
    AlertSilence Silence() const override { return m_silence; }
    const std::string& Source() const override { return m_source; }
    bool IsLooping() const override { return m_looping; }
    std::string Form() const override { return m_form; }
    QIODevice* Feed() const override { return m_frames.get(); }

  private:
    // The log's warning (once per text) and the silence staff are told.
    void Silent(AlertSilence::In in, const std::string& warning, const std::string& cause);

    AlertPlayerWarn m_warn;
    std::string m_name;                        // the file handed last
    std::shared_ptr<const WaveSound> m_sound;  // what its bytes hold, decoded once
    std::unique_ptr<LoopedFrames> m_frames;
    std::unique_ptr<QAudioSink> m_sink;  // reads m_frames; goes first
    std::string m_source;
    std::string m_form;
    bool m_looping = false;
    std::set<std::string> m_warned;
    AlertSilence m_silence;
};

void QtAlertPlayer::Silent(AlertSilence::In in, const std::string& warning,
                           const std::string& cause) {
    if (m_warned.insert(warning).second) m_warn("[QtAlertSound] " + warning);
    m_silence = {in, cause};
}

void QtAlertPlayer::PlayLoop(const std::string& name, const std::string& wave) {
    m_name = name;
    m_sound = std::make_shared<const WaveSound>(ReadWaveSound(wave));
    PlayAgain();
}

void QtAlertPlayer::PlayAgain() {
    Stop();
    m_silence = {};
    if (!m_sound) return;
    const WaveSound& sound = *m_sound;
    const std::string& name = m_name;
    constexpr auto kFile = AlertSilence::In::SoundFile;
    // A form that is not played is named, to the log and to staff: the file is at fault.
    const auto formSilent = [&](const std::string& why) {
        Silent(kFile, name + ": " + why + "; new orders come without sound",
               "알림음 파일의 형식(" + FormWords(sound) + ")을 재생할 수 없습니다: " + name);
    };
    // A sound that cannot be played plays nothing, not even a beep.
    if (sound.error == kNoWaveHeader) {
        Silent(kFile, name + ": not a WAV file; new orders come without sound",
               "알림음 파일이 WAV 파일이 아닙니다: " + name);
        return;
    }
    if (!sound.Ok() && !sound.Form().empty()) {
        formSilent("a WAV file of " + sound.Form() + " cannot be played (" + sound.error + ")");
        return;
    }
    if (!sound.Ok()) {
        Silent(kFile,
               name + ": a WAV file that cannot be played (" + sound.error +
                   "); new orders come without sound",
               "알림음 파일을 재생할 수 없습니다: " + name);
        return;
    }
    // Asked all the same at every alert: a device that is plugged in later plays the next one.
    // What it says it plays is asked before an output is made for the sound: an output made for
    // a form it cannot take may end the process.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull())
        if (const std::string why = OutputRefusal(sound, FormsOf(device)); !why.empty()) {
            formSilent("the audio output does not play a WAV file of " + sound.Form() + " (" + why +
                       ")");
            return;
        }
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(sound.rate));
    format.setChannelCount(sound.channels);
    format.setSampleFormat(SampleFormatOf(sound.sample));
    m_form = sound.Form();
    m_frames = std::make_unique<LoopedFrames>(m_sound);
    m_frames->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_source = name;
    m_looping = true;
    if (device.isNull()) {
        Silent(AlertSilence::In::SoundDevice,
               "no audio output device; new orders come without sound",
               "소리 출력 장치가 없습니다");
        return;
    }
    m_sink = std::make_unique<QAudioSink>(device, format);
    QAudioSink* sink = m_sink.get();
    const auto refused = [this, name, sink] {
        Silent(AlertSilence::In::SoundDevice,
               name + ": the audio output refused it (" + m_form + ", error " +
                   std::to_string(static_cast<int>(sink->error())) +
                   "); new orders come without sound",
               "소리 출력 장치가 알림음을 재생하지 못했습니다: " + name);
    };
    // A device that fails later (unplugged, its server gone) ends the sound the same way.
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink, refused](QAudio::State) {
        if (sink == m_sink.get() && sink->state() == QAudio::StoppedState &&
            sink->error() != QAudio::NoError)
            refused();
    });
    sink->start(m_frames.get());
    if (sink->error() != QAudio::NoError) refused();
}

void QtAlertPlayer::Stop() {
    if (m_sink) {
        // Its last signals reach nobody: the sound is over.
        m_sink->disconnect();
        m_sink->stop();
        m_sink.reset();
    }
    m_frames.reset();
    m_source.clear();
    m_form.clear();
    m_looping = false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AlertPlayer* ZentobaMakeAlertPlayer(
    AlertPlayerWarn warn) {
    return new QtAlertPlayer(warn);
}
static_assert(std::is_same_v<decltype(&ZentobaMakeAlertPlayer), MakeAlertPlayerFunction>);

extern "C" __attribute__((visibility("default"))) void ZentobaSetOutputFormsProbe(
    std::function<void(OutputForms& said)> probe) {
    OutputFormsProbe() = std::move(probe);
}
static_assert(std::is_same_v<decltype(&ZentobaSetOutputFormsProbe), SetOutputFormsProbeFunction>);
