#pragma once
// The end of a window's first paint, for the start-up benchmark: with ZENTOBA_FIRST_PAINT_FILE
// naming a file, the first paint pass of the window that ends after `FirstPaintProbe::Arm`
// writes the monotonic clock's reading at its end into that file, in nanoseconds, one line.
// Without the variable nothing is watched. The benchmark's plain Qt window reports through
// this same header, so it needs nothing but Qt Widgets.
//
// With ZENTOBA_LOOP_GAP_FILE naming a file as well, the window's event loop is watched from the
// end of that paint for ZENTOBA_LOOP_GAP_MS milliseconds (10,000 when unset): a timer of the
// window's thread fires at every turn of the loop, and once the span has passed the longest time
// between two turns is written into that file, in microseconds, one line. What the window does
// after a start (the first passes of its workers, their redraws) is measured so, from outside.
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace first_paint_probe {

// One line into the file: made or emptied first, readable by its owner alone.
inline void WriteLine(const std::string& path, long long value) {
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lld\n", value);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::write(fd, line, static_cast<size_t>(length)) != length) {
        // The benchmark reads no partial line as a figure; nothing else depends on it.
    }
    ::close(fd);
}

// The longest time between two turns of the event loop of `parent`'s thread over a span, from
// its making on; written to `path` once the span has passed, then it stops.
class LoopGapWatch : public QObject {
  public:
    LoopGapWatch(QObject* parent, std::string path, qint64 spanMs)
        : QObject(parent), m_path(std::move(path)), m_spanMs(spanMs) {
        m_span.start();
        m_last.start();
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Turn(); });
        m_timer.start();
    }

  private:
    void Turn() {
        m_longestNs = std::max(m_longestNs, m_last.nsecsElapsed());
        m_last.start();
        if (m_span.elapsed() < m_spanMs) return;
        m_timer.stop();
        WriteLine(m_path, m_longestNs / 1000);
    }

    std::string m_path;
    qint64 m_spanMs;
    QElapsedTimer m_span, m_last;
    qint64 m_longestNs = 0;
    QTimer m_timer;
};

}  // namespace first_paint_probe

class FirstPaintProbe : public QObject {
  public:
    static constexpr char kName[] = "FirstPaintProbe";

    // From now on, the next paint pass of `widget`'s window is the one reported. Once per
    // window; a second call does nothing.
    static void Arm(QWidget* widget) {
        const char* path = std::getenv("ZENTOBA_FIRST_PAINT_FILE");
        if (!path || !*path || !widget) return;
        QWidget* window = widget->window();
        if (window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
        auto* probe = new FirstPaintProbe(window, path);
        probe->setObjectName(kName);
        window->installEventFilter(probe);
        probe->WatchHandle();
        // A window on screen already paints what changed; one that is not yet shown paints
        // all of it when it is.
        if (window->isVisible()) window->update();
    }

  private:
    FirstPaintProbe(QWidget* window, std::string path)
        : QObject(window), m_window(window), m_path(std::move(path)) {}

    void WatchHandle() {
        QWindow* handle = m_window->windowHandle();
        if (!handle || handle == m_handle) return;
        m_handle = handle;
        handle->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_done || m_inside) return false;
        // The native window exists once the window is being shown.
        if (watched == m_window &&
            (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange))
            WatchHandle();
        // An exposure of the native window paints all of it through the backing store, an
        // update request to the window what changed; both end with the pixels flushed. The
        // pass runs here, whole, so that its end is known.
        if (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest) return false;
        if (watched != m_window && watched != m_handle) return false;
        m_inside = true;
        static_cast<QObject*>(watched)->event(event);
        m_inside = false;
        if (m_handle && m_handle->isExposed()) Report();
        return true;
    }

    void Report() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        m_done = true;
        first_paint_probe::WriteLine(
            m_path, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        const char* gapPath = std::getenv("ZENTOBA_LOOP_GAP_FILE");
        if (!gapPath || !*gapPath) return;
        const char* span = std::getenv("ZENTOBA_LOOP_GAP_MS");
        const long long spanMs = span && *span ? std::atoll(span) : 10000;
        new first_paint_probe::LoopGapWatch(this, gapPath, spanMs > 0 ? spanMs : 10000);
    }

    QWidget* m_window;
    QWindow* m_handle = nullptr;
    std::string m_path;
    bool m_inside = false;
    bool m_done = false;
};
