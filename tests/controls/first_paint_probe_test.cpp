#include "controls/first_paint_probe.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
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

TEST_F(FirstPaintProbeTest, WithoutTheVariableNothingIsWatched) {
    unsetenv("ZENTOBA_FIRST_PAINT_FILE");
    FirstPaintProbe::Arm(&m_window);
    EXPECT_EQ(m_window.findChild<QObject*>(FirstPaintProbe::kName), nullptr);
    m_window.show();
    ASSERT_TRUE(PumpGuiUntil([&] { return m_child.paintedNs != 0; }));
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

}  // namespace
