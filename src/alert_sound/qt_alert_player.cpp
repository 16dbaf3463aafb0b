#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <type_traits>

#include "alert_sound/alert_player.h"
#include "alert_sound/wave_sound.h"

namespace {

// The decoded frames as an endless stream, which the audio output pulls: the sound over and
// over, whole frames after whole frames, until the output is stopped.
class LoopedFrames : public QIODevice {
  public:
    explicit LoopedFrames(std::string frames) : m_frames(std::move(frames)) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return static_cast<qint64>(m_frames.size()) + QIODevice::bytesAvailable();
    }

  protected:
    // As much as is asked for, the start following the end.
    qint64 readData(char* data, qint64 maxSize) override {
        for (qint64 left = maxSize; left > 0;) {
            const auto n = static_cast<std::size_t>(
                std::min<qint64>(left, static_cast<qint64>(m_frames.size() - m_at)));
            std::memcpy(data, m_frames.data() + m_at, n);
            data += n;
            left -= static_cast<qint64>(n);
            m_at = (m_at + n) % m_frames.size();
        }
        return std::max<qint64>(maxSize, 0);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    std::string m_frames;  // never empty: a sound without frames is no sound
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

// Decodes what it is handed and plays it in a loop on the default audio output. Bytes that hold
// no sound it plays, no audio output, or one that refuses the sound leave it silent; each such
// cause is logged once as a WARNING (the popup comes all the same).
class QtAlertPlayer : public AlertPlayer {
  public:
    explicit QtAlertPlayer(AlertPlayerWarn warn) : m_warn(warn) {}
    ~QtAlertPlayer() override { Stop(); }

    void PlayLoop(const std::string& name, const std::string& wave) override;
    void Stop() override;
    std::string SilenceCause() const override { return m_silence; }
    const std::string& Source() const override { return m_source; }
    bool IsLooping() const override { return m_looping; }
    std::string Form() const override { return m_form; }
    QIODevice* Feed() const override { return m_frames.get(); }

  private:
    // The log's warning (once per text) and the cause staff are given.
    void Silent(const std::string& warning, const std::string& cause);

    AlertPlayerWarn m_warn;
    std::unique_ptr<LoopedFrames> m_frames;
    std::unique_ptr<QAudioSink> m_sink;  // reads m_frames; goes first
    std::string m_source;
    std::string m_form;
    bool m_looping = false;
    std::set<std::string> m_warned;
    std::string m_silence;
};

void QtAlertPlayer::Silent(const std::string& warning, const std::string& cause) {
    if (m_warned.insert(warning).second) m_warn("[QtAlertSound] " + warning);
    m_silence = cause;
}

void QtAlertPlayer::PlayLoop(const std::string& name, const std::string& wave) {
    Stop();
    m_silence.clear();
    WaveSound sound = ReadWaveSound(wave);
    // A sound that cannot be played plays nothing, not even a beep.
    if (sound.error == kNoWaveHeader) {
        Silent(name + ": not a WAV file; new orders come without sound",
               "알림음 파일이 WAV 파일이 아닙니다: " + name);
        return;
    }
    if (!sound.Ok()) {
        Silent(name + ": a WAV file that cannot be played (" + sound.error +
                   "); new orders come without sound",
               "알림음 파일을 재생할 수 없습니다: " + name);
        return;
    }
    QAudioFormat format;
    format.setSampleRate(sound.rate);
    format.setChannelCount(sound.channels);
    format.setSampleFormat(SampleFormatOf(sound.sample));
    m_form = std::to_string(sound.rate) + " Hz, " + std::to_string(sound.channels) +
             (sound.channels == 1 ? " channel, " : " channels, ") +
             std::to_string(sound.sourceBits) + "-bit";
    m_frames = std::make_unique<LoopedFrames>(std::move(sound.frames));
    m_frames->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_source = name;
    m_looping = true;
    // Asked all the same at every alert: a device that is plugged in later plays the next one.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        Silent("no audio output device; new orders come without sound",
               "소리 출력 장치가 없습니다");
        return;
    }
    m_sink = std::make_unique<QAudioSink>(device, format);
    QAudioSink* sink = m_sink.get();
    const auto refused = [this, name, sink] {
        Silent(name + ": the audio output refused it (" + m_form + ", error " +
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
