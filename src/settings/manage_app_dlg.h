#pragma once
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "settings/manage_page.h"

// "  배달앱 설정": the stores' links to order apps (s_app through app_view): which app, the
// store's name at that app, and which of the owner's stores it is. The platform client
// matches incoming orders and store states to these links, so a save is written at once and
// the page announces nothing.
//
// The open/close button of 위메프오, which would set the store's sale state at the app vendor,
// is created hidden and nothing shows it.
class CManageAppDlg : public ManagePage {
    Q_OBJECT
  public:
    explicit CManageAppDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void SetAppList(AppList* list) { m_pListApp = list; }
    // The app names of config.mdb; the rows go (the main window reloads the app list itself).
    void LoadDatabase() override;
    void RefreshList() override;
    void ClearList();
    void FillCombos();

    void OnNMClickList();
    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedSave();
    void OnBnClickedCancel();
    void OnCbnSelchangeApp();
    void OnCbnSelchangeStore();
    void OnBnClickedOpenClose();

    CMyListCtrl& List() { return m_listApp; }
    QComboBox& AppBox() { return m_comboApp; }
    QComboBox& StoreBox() { return m_comboStore; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnListItemInserted();
    void ResetDetail();
    void FillDetail(const AppRecord& app);

    AppList* m_pListApp = nullptr;
    std::vector<std::string> m_appNames;

    QLabel m_staticTitle;
    CMyListCtrl m_listApp;
    CMyMfcButton m_btnAdd;
    CMyMfcButton m_btnDelete;
    QLabel m_staticDetail;
    QGroupBox m_groupDetail;
    QLabel m_staticApp, m_staticAppStore, m_staticStore, m_staticLinkCode;
    QComboBox m_comboApp;
    QLineEdit m_editAppStore;
    QComboBox m_comboStore;
    QLineEdit m_editLinkCode;
    CMyMfcButton m_btnSave;
    CMyMfcButton m_btnCancel;
    CMyMfcButton m_btnOpenClose;
};
