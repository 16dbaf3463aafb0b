#pragma once
#include <QLabel>
#include <QString>
#include <QWidget>
#include <memory>

#include "core/message_target.h"

// The settings area of the main window (navigation codes 30-34). It holds the settings
// container with its four pages once the build has one (MainWindowServices::
// CreateSettingsContainer), made when a settings page is first chosen or the area first shown,
// not with the window, and hands the page choice to it. Without one it says, for the page
// chosen, that the page is not there and what staff can do meanwhile, so that no settings
// entry opens on an empty area; a first start without printers learns here that nothing will
// print.
class SettingsHost : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsHost(QWidget* parent = nullptr);
    // The services keep nothing of this window for a container made later.
    ~SettingsHost() override;

    // Where the container, once made, announces the pages' changes. Once, at start-up; the
    // container is asked of the services, over the whole area, when the area is first needed.
    void Create(MessageTarget& mainWindow);
    QWidget* Container() const { return m_container.get(); }

    // Shows the page of the units digit of a settings code: 0 or 1 store information, 2 order
    // apps, 3 delivery agencies, 4 printouts.
    void ChangeTab(int unit);
    // Whether no printer is set up; the printouts page's notice says what that means.
    void SetNoPrinters(bool none);

    // What the area says while no container is there ("" with one).
    QString NoticeText() const { return !m_notice.isHidden() ? m_notice.text() : QString(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Asks the services for the container the first time (after Create).
    void MakeContainer();
    void ShowNotice();

    QLabel m_notice;
    // Declared last, so it goes first: the container leaves the host before the host's own
    // end would delete it as a child.
    std::unique_ptr<QWidget> m_container;
    MessageTarget* m_mainWindow = nullptr;
    bool m_asked = false;  // the services were asked for the container
    int m_unit = 0;
    bool m_noPrinters = false;
};
