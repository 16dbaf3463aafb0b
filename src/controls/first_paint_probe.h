#pragma once
// The end of a window's first paint, for the start-up benchmark: with ZENTOBA_FIRST_PAINT_FILE
// naming a file, the first paint pass of the window that ends after `FirstPaintProbe::Arm`
// writes the monotonic clock's reading at its end into that file, in nanoseconds, one line.
// Without the variable nothing is watched. The benchmark's plain Qt window reports through
// this same header, so it needs nothing but Qt Widgets.
#include <fcntl.h>
#include <unistd.h>

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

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
        if (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest)
            return false;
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
        char line[32];
        const int length = std::snprintf(
            line, sizeof line, "%lld\n",
            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        if (::write(fd, line, static_cast<size_t>(length)) != length) {
            // The benchmark reads no partial line as a time; nothing else depends on it.
        }
        ::close(fd);
    }

    QWidget* m_window;
    QWindow* m_handle = nullptr;
    std::string m_path;
    bool m_inside = false;
    bool m_done = false;
};
