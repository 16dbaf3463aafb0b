#pragma once
#include <QDialog>
#include <QLabel>
#include <QString>
#include <string>

#include "controls/colorref.h"
#include "controls/my_mfc_button.h"
#include "controls/pending_exchange.h"
#include "core/prompter.h"

// Font weights the screens name.
inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightBold = 700;
inline constexpr int kWeightHeavy = 900;

// Colours shared by the dialogs.
inline constexpr COLORREF kDialogBackground = RGB(250, 250, 250);
inline constexpr COLORREF kValueText = RGB(10, 10, 10);
inline constexpr COLORREF kCaptionText = RGB(68, 68, 68);
inline constexpr COLORREF kDarkFace = RGB(68, 68, 68);
inline constexpr COLORREF kLightText = RGB(250, 250, 250);
inline constexpr COLORREF kHoverFace = RGB(255, 229, 125);
inline constexpr COLORREF kCancelHoverFace = RGB(230, 50, 50);
inline constexpr COLORREF kAccent = RGB(247, 167, 36);
inline constexpr COLORREF kChoiceFace = RGB(226, 226, 226);

// A dialog of the order and settings screens run modally: DoModal runs OnInitDialog and then the
// dialog's own loop until EndDialog, and gives the code EndDialog was called with (IDOK, IDCANCEL).
// Enter and Escape do nothing unless the dialog says otherwise, so a stray key never closes a
// dialog in the middle of an order; closing the window counts as IDCANCEL.
//
// A dialog waits for staff, never for a peer: while an exchange it started is out it is busy
// (controls/pending_exchange.h), and neither staff nor the window manager can end it; only the
// program's close does. Each run is an opening of its own, so an answer that belongs to an
// earlier run of a reused dialog is dropped. Once the program is ending, DoModal shows nothing
// and gives IDCANCEL: code that resumes after an ended dialog opens no other.
class ModalDialog : public QDialog, public CountedOpening {
    Q_OBJECT
  public:
    explicit ModalDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    int DoModal();
    void EndDialog(int result);
    void done(int result) override;
    // Sets the dialog up for its next run; DoModal calls it first.
    virtual void OnInitDialog() {}

    // CountedOpening: the run DoModal is in (counted from 1), and whether it still runs.
    std::uint64_t Opening() const override { return m_opening; }
    bool IsOpen() const override { return m_open; }

  protected:
    // What Enter and Escape do: nothing by default.
    virtual void OnEnterKey() {}
    virtual void OnEscapeKey() {}

    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

    // Places the dialog in the middle of the screen, or of its owner window when it has one
    // and ownerCentred is set.
    void CentreWindow(bool ownerCentred);

  private:
    std::uint64_t m_opening = 0;
    bool m_open = false;
    bool m_ending = false;  // the run was ended, its loop has not returned yet
};

// The background of the accept-time and cancel-reason pickers and the delivery order detail:
// black, then inside a one-pixel frame a band of the accent colour of bandHeight rows at the
// top, the rest in the dialog colour, and a light rule from y 56 to 62.
void PaintAccentSkin(QPainter& painter, const QRect& client, int bandHeight);

// The background of the agency picker and the delivery call: the dialog colour with a
// one-pixel black frame one pixel inside the edge.
void PaintFramedSkin(QPainter& painter, const QRect& client);

// A button face of our own where the system showed a picture, or a flat choice button:
// colours for rest and hover, no focus frame, Enter never presses it.
void SkinButton(CMyMfcButton& button, COLORREF face, COLORREF text, COLORREF hoverFace,
                COLORREF hoverText);
// The key filter of the views inside the main window and of the settings pages: Enter and
// Escape are taken and do nothing (nothing there closes or confirms on a stray key). True when
// the key was taken.
bool SwallowEnterAndEscape(QKeyEvent& event);

// A static text in its font and colours; bk 0xFFFFFFFF for a transparent background.
void SkinLabel(QLabel& label, const QFont& font, COLORREF text, COLORREF bk);
inline constexpr COLORREF kTransparent = 0xFFFFFFFF;
