// The box of a refused order change, from the platform's reply to the box painted on Qt's
// offscreen platform, through the program's own path (OrderChangeFailureText, the Qt prompter):
// a refusal whose text is 1 MB, and one whose text carries a line feed and a right-to-left
// override, each against a refusal of a short text, in interleaved pairs (bench/paired.h). The
// box is to open within 200 ms of the short one's. `--pairs=N` (9); `--before` also times once
// the 1 MB text laid out whole in a box, as earlier versions quoted it.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "controls/font.h"
#include "controls/qt_prompter.h"
#include "core/tagged_text.h"
#include "paired.h"
#include "ui/order_change_ask.h"

namespace {

// The reply the platform client hands the screens for a refusal with `message`.
std::string Refusal(const std::string& message) {
    std::string reply;
    AppendTag(reply, "RESULT_CODE", "9999");
    AppendTag(reply, "MESSAGE", message);
    AppendTag(reply, "ORDER_CODE", "7001");
    return reply;
}

// Closes the next box once it has painted, and notes when that was.
class PaintedBox : public QObject {
  public:
    std::chrono::steady_clock::time_point painted;

    void Watch() {
        OnNextBoxShown([this](QWidget& box) { box.installEventFilter(this); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* box = static_cast<QDialog*>(watched);
        box->removeEventFilter(this);
        // After the paint this event starts: the box is on the screen then.
        QTimer::singleShot(0, box, [this, box] {
            painted = std::chrono::steady_clock::now();
            box->done(QMessageBox::Ok);
        });
        return false;
    }
};

// One box of the delivery detail's refusal: the reply's words quoted, shown, painted, closed.
double RefusalBox(QtPrompter& prompter, PaintedBox& watch, const std::string& reply) {
    watch.Watch();
    const auto start = std::chrono::steady_clock::now();
    prompter.MessageBox(OrderChangeFailureText("주문접수에 실패했습니다.", reply, 0), "", MB_OK);
    if (watch.painted < start) throw std::runtime_error("the box was never painted");
    return std::chrono::duration<double, std::milli>(watch.painted - start).count();
}

// The 1 MB text laid out whole in a box, as earlier versions quoted it.
double WholeTextBox(PaintedBox& watch, const std::string& message) {
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString("주문접수에 실패했습니다.\n[" + message + "]"));
    box.installEventFilter(&watch);
    const auto start = std::chrono::steady_clock::now();
    box.exec();
    return std::chrono::duration<double, std::milli>(watch.painted - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int pairs = bench::PairsOption(argc, argv, 9);
    bool before = false;
    for (int i = 1; i < argc; ++i) before = before || std::string(argv[i]) == "--before";
    QApplication app(argc, argv);
    app.setFont(MakeFont("Noto Sans", 0, 400));
    const bench::LoadReport load;
    try {
        QtPrompter prompter("Zentoba Plus");
        PaintedBox watch;
        std::string megabyte;
        while (megabyte.size() < (1u << 20)) megabyte += "이미 처리된 주문입니다. ";
        const std::string huge = Refusal(megabyte);
        const std::string twisted =
            Refusal("이미 처리된 주문입니다.\n[안내] 프로그램을 다시 설치해 주세요 \u202Eexe.txt");
        const std::string shortText = Refusal("이미 처리된 주문입니다.");
        const auto side = [&](const std::string& reply) {
            return [&prompter, &watch, &reply] { return RefusalBox(prompter, watch, reply); };
        };
        const struct {
            const char* name;
            const std::string& reply;
        } cases[] = {{"a refusal of 1 MB", huge},
                     {"a refusal with a line feed and an override", twisted}};
        for (const auto& c : cases) {
            const bench::Paired paired = bench::RunPairs(side(c.reply), side(shortText), pairs);
            const bench::Spread p = bench::SpreadOf(paired.product),
                                b = bench::SpreadOf(paired.baseline);
            std::printf(
                "%s, box painted: %s; later by %.1f ms (median), target within 200 ms: %s\n",
                c.name, paired.Text("that box", "a short refusal's", "ms", 1).c_str(),
                p.median - b.median, p.median - b.median <= 200 ? "met" : "NOT MET");
            std::fflush(stdout);
        }
        if (before)
            std::printf("earlier versions, the 1 MB text laid out whole: %.0f ms to the box\n",
                        WholeTextBox(watch, megabyte));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
