/*
 * Tests CMyMfcButton inside a real window by moving the mouse with QTest: hover colours appear
 * only after the button's rest timer runs out, and a leave brings back the normal colours. The
 * fixture is run once per mode, with Launcher and Screens each given their own hover time.
 * Screens-only tests cover hover pictures and the selected state. The stand-alone tests cover the
 * default hover text colour of a Launcher button and the desktop colours used until a face is set.
 * SetUp stores the colours, applies them, shows the window and only then moves the mouse outside
 * the button.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWidget>

#include "controls/my_mfc_button.h"
#include "pixels.h"

namespace {

// The hover text colour equals the normal face colour, so the shown-colour checks compare face and
// text together to tell the two looks apart.
constexpr COLORREF kFaceNormal = RGB(68, 68, 68);
constexpr COLORREF kFaceHover = RGB(255, 229, 125);
constexpr COLORREF kTextNormal = RGB(250, 250, 250);
constexpr COLORREF kTextHover = RGB(68, 68, 68);

// Puts the mouse on the screen away from every test window, so that a window shown later does
// not start with the mouse inside it unannounced.
void ParkMouse() {
    QCursor::setPos(QPoint(700, 500));
    QCoreApplication::processEvents();
}

QPixmap Solid(QColor color) {
    // A solid fill lets one painted pixel show which picture the button draws.
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return pixmap;
}

// A window with one button at (20, 20), 100 x 40; the mouse starts outside it, away from
// where Leave puts it (a move to where the mouse already is moves nothing).
class ButtonTest : public ::testing::TestWithParam<CMyMfcButton::Mode> {
  protected:
    void SetUp() override {
        ParkMouse();
        m_window.resize(200, 100);
        m_button.setParent(&m_window);
        m_button.setGeometry(20, 20, 100, 40);
        m_button.SetFaceColorNormal(kFaceNormal)
            .SetFaceColorHover(kFaceHover)
            .SetTextColorNormal(kTextNormal)
            .SetTextColorHover(kTextHover);
        // Setters only store colours, as the later tests show, so the normal look is applied
        // explicitly before the first check.
        m_button.ApplyNormalColors();
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // (170, 85) is inside the 200 x 100 window but outside the button's 20..120 by 20..60
        // area, and it differs from Leave's point so that Leave is a real move.
        QTest::mouseMove(&m_window, QPoint(170, 85));
    }
    void TearDown() override { ParkMouse(); }

    // (50, 20) is in button coordinates, inside its 100 x 40 area.
    void Enter() { QTest::mouseMove(&m_button, QPoint(50, 20)); }
    void Leave() { QTest::mouseMove(&m_window, QPoint(180, 90)); }
    // The rest timer is taken to be the child QTimer that findChild returns.
    QTimer* RestTimer() { return m_button.findChild<QTimer*>(); }
    // Lets the rest the button waits for run out.
    void Rest() {
        ASSERT_TRUE(RestTimer()->isActive());
        // qWaitFor keeps pumping events for up to 5000 ms until the timer has fired and stopped.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !RestTimer()->isActive(); }, 5000));
    }
    // A pixel near the corner is read, where the face rather than the text is expected.
    QColor PaintedFace() { return m_button.grab().toImage().pixelColor(2, 2); }
    bool ShowsNormalColours() {
        return m_button.GetFaceColor() == kFaceNormal && m_button.GetTextColor() == kTextNormal;
    }
    bool ShowsHoverColours() {
        return m_button.GetFaceColor() == kFaceHover && m_button.GetTextColor() == kTextHover;
    }

    QWidget m_window;
    // The button is declared after m_window so it is destroyed first; the window therefore never
    // deletes a member it does not own. SetUp gives it its parent.
    CMyMfcButton m_button{"검 색", nullptr, GetParam()};
};

TEST_P(ButtonTest, HoverLookAfterTheRestNormalLookOnLeave) {
    // Launcher waits 1 unit before hovering, and Screens waits 10.
    EXPECT_EQ(m_button.GetHoverTime(), GetParam() == CMyMfcButton::Mode::Launcher ? 1 : 10);
    ASSERT_TRUE(ShowsNormalColours());
    EXPECT_EQ(PaintedFace(), FromColorRef(kFaceNormal));

    Enter();
    EXPECT_TRUE(ShowsNormalColours()) << "hover before the mouse rested";
    Rest();
    EXPECT_TRUE(ShowsHoverColours());
    EXPECT_EQ(PaintedFace(), FromColorRef(kFaceHover));
    const QImage image = m_button.grab().toImage();
    // The ink found against the hover face must be close to the hover text colour.
    EXPECT_TRUE(NearColor(InkOf(image, image.rect(), FromColorRef(kFaceHover)), kTextHover));

    Leave();
    EXPECT_TRUE(ShowsNormalColours());
    EXPECT_EQ(PaintedFace(), FromColorRef(kFaceNormal));

    // Every new entry hovers again.
    Enter();
    Rest();
    EXPECT_TRUE(ShowsHoverColours());
}

TEST_P(ButtonTest, ColoursSetWhileOverTheButtonShowAfterTheNextLeave) {
    Enter();
    Rest();
    // The setters return the button, so calls chain; these store normal colours while the hover
    // look is on screen.
    m_button.SetFaceColorNormal(RGB(1, 2, 3)).SetTextColorNormal(RGB(4, 5, 6));
    EXPECT_TRUE(ShowsHoverColours());
    Leave();
    EXPECT_EQ(m_button.GetFaceColor(), RGB(1, 2, 3));
    EXPECT_EQ(m_button.GetTextColor(), RGB(4, 5, 6));
}

TEST_P(ButtonTest, DisabledButtonDoesNotHover) {
    m_button.setEnabled(false);
    Enter();
    // A disabled widget gets no enter event, so no rest begins.
    EXPECT_FALSE(RestTimer()->isActive());
    EXPECT_TRUE(ShowsNormalColours());
}

INSTANTIATE_TEST_SUITE_P(Modes, ButtonTest,
                         ::testing::Values(CMyMfcButton::Mode::Screens,
                                           CMyMfcButton::Mode::Launcher),
                         [](const auto& info) {
                             // Names the two instances by mode.
                             return info.param == CMyMfcButton::Mode::Launcher ? "Launcher"
                                                                               : "Screens";
                         });

// A subclass, so these tests can be instantiated with the Screens mode alone.
class ScreensButtonTest : public ButtonTest {};

TEST_P(ScreensButtonTest, HoverPictureInsteadOfColours) {
    const QPixmap normal = Solid(Qt::red);
    const QPixmap hover = Solid(Qt::green);
    // With no text, only the picture is drawn at the sampled point.
    m_button.setText({});
    m_button.SetNormalImage(normal);
    m_button.SetHoverImage(hover);
    m_button.SetImage(normal);

    Enter();
    Rest();
    // cacheKey compares pixmap identity, not only content.
    EXPECT_EQ(m_button.GetImage().cacheKey(), hover.cacheKey());
    EXPECT_TRUE(ShowsNormalColours());
    EXPECT_EQ(m_button.grab().toImage().pixelColor(50, 20), QColor(Qt::green));

    Leave();
    EXPECT_EQ(m_button.GetImage().cacheKey(), normal.cacheKey());
    EXPECT_EQ(m_button.grab().toImage().pixelColor(50, 20), QColor(Qt::red));
}

TEST_P(ScreensButtonTest, SelectedKeepsTheHoverLookUntilDeselected) {
    m_button.SetSelected(true);
    EXPECT_TRUE(ShowsHoverColours());
    EXPECT_EQ(PaintedFace(), FromColorRef(kFaceHover));

    Enter();
    Leave();
    EXPECT_TRUE(ShowsHoverColours());
    // Tracking stays set: the next entry asks for no hover.
    Enter();
    EXPECT_FALSE(RestTimer()->isActive());
    Leave();

    m_button.SetSelected(false);
    EXPECT_TRUE(ShowsNormalColours());
    EXPECT_EQ(PaintedFace(), FromColorRef(kFaceNormal));
    Enter();
    Rest();
    EXPECT_TRUE(ShowsHoverColours());
}

TEST_P(ScreensButtonTest, SelectedPictureButtonShowsItsHoverPicture) {
    const QPixmap normal = Solid(Qt::red);
    const QPixmap hover = Solid(Qt::green);
    m_button.SetNormalImage(normal);
    m_button.SetHoverImage(hover);
    m_button.SetSelected(true);
    EXPECT_EQ(m_button.GetImage().cacheKey(), hover.cacheKey());
    m_button.SetSelected(false);
    EXPECT_EQ(m_button.GetImage().cacheKey(), normal.cacheKey());
}

TEST_P(ScreensButtonTest, WithoutHoverTheRestChangesNothingButLeaveStillShowsNormal) {
    m_button.EnableHover(false);
    Enter();
    Rest();
    EXPECT_TRUE(ShowsNormalColours());
    // With hover off, a stored normal colour still appears on the leave.
    m_button.SetFaceColorNormal(RGB(9, 9, 9));
    Leave();
    EXPECT_EQ(m_button.GetFaceColor(), RGB(9, 9, 9));
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensButtonTest,
                         ::testing::Values(CMyMfcButton::Mode::Screens));

TEST(LauncherButton, HoverTextColourNeverSetIsBlack) {
    ParkMouse();
    QWidget window;
    window.resize(200, 100);
    CMyMfcButton button(QString::fromUtf8("아이디 찾기"), &window, CMyMfcButton::Mode::Launcher);
    button.setGeometry(20, 20, 100, 40);
    button.SetFaceColorNormal(0xE6E6E6).SetFaceColorHover(0xA0A0A0).SetTextColorNormal(0xA0A0A0);
    button.ApplyNormalColors();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The mouse first goes outside the button, so the next move is a real entry.
    QTest::mouseMove(&window, QPoint(180, 90));
    QTest::mouseMove(&button, QPoint(50, 20));
    // The test waits on the face reaching the hover grey rather than on the timer; its text colour
    // was never set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.GetFaceColor() == 0xA0A0A0u; }, 5000));
    EXPECT_EQ(button.GetTextColor(), RGB(0, 0, 0));
    ParkMouse();
}

TEST(Button, DesktopColoursUntilTheScreenSetsItsOwnAndNoFaceWhenTransparent) {
    QWidget window;
    window.resize(100, 40);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 0));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    CMyMfcButton button(&window);
    button.setGeometry(10, 10, 60, 20);
    // No face colour exists until one is set.
    EXPECT_FALSE(button.GetFaceColor().has_value());
    // (12, 12) in window coordinates falls inside the button at 10..70 by 10..30, which paints the
    // desktop grey.
    EXPECT_EQ(window.grab().toImage().pixelColor(12, 12), QColor(240, 240, 240));
    button.SetFaceColor(RGB(230, 230, 230));
    button.SetTransparent(true);
    // Once transparent, the button paints no face, so the window's green shows through.
    EXPECT_EQ(window.grab().toImage().pixelColor(12, 12), QColor(0, 128, 0));
}

}  // namespace
