#include "controls/first_paint_probe.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/gui_pump.h"

namespace {

long long MonotonicNowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A child that notes when it was last painted: the last widget a pass paints.
class NotedChild : public QWidget {
  public:
    using QWidget::QWidget;
    long long paintedNs = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::darkGreen);
        paintedNs = MonotonicNowNs();
    }
};

// At the first paint of the widget it watches, asks for a turn of the loop that holds the
// thread for a while: the turn right after that paint.
class StallAfterPaint : public QObject {
  public:
    explicit StallAfterPaint(std::chrono::milliseconds held) : m_held(held) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_asked) return false;
        m_asked = true;
        QTimer::singleShot(0, this, [this] {
            const auto until = std::chrono::steady_clock::now() + m_held;
            while (std::chrono::steady_clock::now() < until) {
            }
        });
        return false;
    }

  private:
    std::chrono::milliseconds m_held;
    bool m_asked = false;
};

// A window of the benchmark's shape: one child, and the variable naming the probe's file.
class FirstPaintProbeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath("first-paint").toStdString();
        setenv("ZENTOBA_FIRST_PAINT_FILE", m_file.c_str(), 1);
        m_window.resize(300, 200);
        m_child.setGeometry(20, 20, 100, 50);
    }
    void TearDown() override { unsetenv("ZENTOBA_FIRST_PAINT_FILE"); }

    // The time the probe wrote, once it has; 0 when it wrote nothing within the wait.
    long long Reported(std::chrono::milliseconds within = std::chrono::seconds(20)) const {
        long long ns = 0;
        PumpGuiUntil(
            [&] {
                std::ifstream in(m_file);
                std::string line;
                if (!std::getline(in, line) || in.eof()) return false;
                ns = std::stoll(line);
                return true;
            },
            within);
        return ns;
    }

    QTemporaryDir m_dir;
    std::string m_file;
    QWidget m_window;
    NotedChild m_child{&m_window};
};

TEST_F(FirstPaintProbeTest, ArmedBeforeShowItReportsTheEndOfTheFirstPaint) {
    FirstPaintProbe::Arm(&m_child);  // any widget of the window arms it
    const long long beforeShow = MonotonicNowNs();
    m_window.show();
    const long long ns = Reported();
    ASSERT_GT(ns, 0) << "nothing reported";
    EXPECT_GT(m_child.paintedNs, beforeShow);
    // Written after the whole pass, the child included, not when it began.
    EXPECT_GE(ns, m_child.paintedNs);
    EXPECT_LE(ns, MonotonicNowNs());
}

TEST_F(FirstPaintProbeTest, ArmedOnAShownWindowItReportsTheNextPaintNotAnEarlierOne) {
    m_window.show();
    ASSERT_TRUE(PumpGuiUntil([&] { return m_child.paintedNs != 0; }));
    const long long armed = MonotonicNowNs();
    FirstPaintProbe::Arm(&m_window);
    const long long ns = Reported();
    ASSERT_GT(ns, 0) << "nothing reported";
    EXPECT_GT(ns, armed);
    EXPECT_GE(ns, m_child.paintedNs);
    EXPECT_GT(m_child.paintedNs, armed);

    // Only the first: later paints leave the file as it is.
    std::filesystem::remove(m_file);
    m_child.update();
    const long long before = m_child.paintedNs;
    ASSERT_TRUE(PumpGuiUntil([&] { return m_child.paintedNs != before; }));
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

// Asked for, the window's loop is watched after the first paint: a turn that held the window's
// thread is the longest wait written, once the span has passed.
TEST_F(FirstPaintProbeTest, ItReportsTheLongestWaitOfTheLoopAfterThePaint) {
    const std::string gapFile = m_dir.filePath("loop-gap").toStdString();
    setenv("ZENTOBA_LOOP_GAP_FILE", gapFile.c_str(), 1);
    setenv("ZENTOBA_LOOP_GAP_MS", "500", 1);
    // The turn right after the first paint holds the window's thread for 120 ms.
    constexpr auto kHeld = std::chrono::milliseconds(120);
    StallAfterPaint stall(kHeld);
    m_child.installEventFilter(&stall);
    FirstPaintProbe::Arm(&m_window);
    m_window.show();
    ASSERT_GT(Reported(), 0) << "nothing reported";
    long long longestUs = -1;
    ASSERT_TRUE(PumpGuiUntil([&] {
        std::ifstream in(gapFile);
        std::string line;
        if (!std::getline(in, line) || in.eof()) return false;
        longestUs = std::stoll(line);
        return true;
    }));
    unsetenv("ZENTOBA_LOOP_GAP_FILE");
    unsetenv("ZENTOBA_LOOP_GAP_MS");
    EXPECT_GE(longestUs, std::chrono::microseconds(kHeld).count());
}

TEST_F(FirstPaintProbeTest, WithoutTheVariableNothingIsWatched) {
    unsetenv("ZENTOBA_FIRST_PAINT_FILE");
    FirstPaintProbe::Arm(&m_window);
    EXPECT_EQ(m_window.findChild<QObject*>(FirstPaintProbe::kName), nullptr);
    m_window.show();
    ASSERT_TRUE(PumpGuiUntil([&] { return m_child.paintedNs != 0; }));
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

}  // namespace
