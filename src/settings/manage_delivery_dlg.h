#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/agency_link_record.h"
#include "db/name_list_dao.h"
#include "dispatch/store_link_driver.h"
#include "settings/manage_delivery_map_link_dlg.h"
#include "settings/manage_page.h"

class BusyHold;

// "배달 대행": the stores' links to delivery agencies (s_dlvy through dlvy_view): the agency,
// an alias, the code under which the agency knows the store and the link's state, "L" linked
// or "R" waiting for the mapping server (shown white on red until the delivery status thread
// has the mapping's answer; the list is drawn again every five minutes). Above them, who calls
// the agencies: the shop's delivery POS program (qvst b_delivery 1), which hides the links, or
// this program.
//
// A link is saved with a code typed in ("연동코드 직접 입력") or through 코드발행, which finds
// the store at the agency by its business number, lets the owner choose among the stores found
// and links the one chosen (StoreLinkDriver); for an agency without a store search of its own
// it asks the platform for a mapping and saves the link as waiting. The exchanges run beside
// the window's thread, which keeps painting meanwhile; their answers come back to it, and the
// boxes, the choice and the question are shown there.
class CManageDeliveryDlg : public ManagePage {
    Q_OBJECT
  public:
    explicit CManageDeliveryDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void SetDeliveryList(DeliveryAgencyList* list) { m_pListDelivery = list; }
    // The agency names of config.mdb and who calls the agencies; the rows go (the main window
    // reloads the agency links itself).
    void LoadDatabase() override;
    void RefreshList() override;
    void ClearList();
    void FillCombos();
    void ApplyCallerMode();

    void OnNMClickList();
    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedSave();
    void OnBnClickedCancel();
    void OnBnClickedIssueCode();
    void OnBnClickedDirectCode();
    void OnBnClickedPosCalls();
    void OnBnClickedProgramCalls();
    void OnCbnSelchangeAgency();
    // The five-minute redraw from the list as it is now.
    void OnTimer();

    CMyListCtrl& List() { return m_listDelivery; }
    QComboBox& AgencyBox() { return m_comboAgency; }
    int CallerMode() const { return m_bDelivery; }
    CManageDeliveryMapLinkDlg& MapLinkDialog() { return m_dlgMapLink; }
    StoreLinkDriver& Driver() { return m_driver; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnListItemInserted();
    void ResetDetail();
    // The boxes and stores the store search reads, copied on the window's thread.
    StoreLinkPageCopy LinkPageCopy();
    // 코드발행 after the owner's go-ahead: the store searched at the agency beside the window;
    // with stores found, the owner's choice among them here and then LinkAgencyStore. Each
    // answer is taken on the window's thread; the page takes no input from the search to the
    // link's answer (`busy`), the rest of the window goes on.
    void SearchAgencyStore();
    // The question about the one candidate left, then the link beside the window; its answer
    // writes the link code into the page's box and saves the link. A link refused saves
    // nothing; one whose reply was not read saves nothing either and says its outcome is not
    // known (the agency may have it: staff look there, or search again).
    void LinkAgencyStore(const std::string& agencyName, const std::string& bizNo,
                         const std::shared_ptr<BusyHold>& busy);
    void ColourRow(int row, bool requested);
    void WriteCallerMode();

    DeliveryAgencyList* m_pListDelivery = nullptr;
    std::vector<AgencyNameEntry> m_agencyNames;
    int m_bDelivery = 0;
    // Set by the code issue just before it saves a link it has linked.
    int m_bLinked = 0;
    StoreLinkDriver m_driver;
    QTimer m_timer;

    QCheckBox m_checkPosCalls;
    QCheckBox m_checkProgramCalls;
    QLabel m_staticTitle;
    CMyListCtrl m_listDelivery;
    CMyMfcButton m_btnAdd;
    CMyMfcButton m_btnDelete;
    QLabel m_staticDetail;
    QGroupBox m_groupDetail;
    QLabel m_staticAgency, m_staticAlias, m_staticStore, m_staticLinkCode;
    QComboBox m_comboAgency;
    QLineEdit m_editAlias;
    QComboBox m_comboStore;
    QLineEdit m_editLinkCode;
    CMyMfcButton m_btnIssueCode;
    CMyMfcButton m_btnSave;
    CMyMfcButton m_btnCancel;
    QCheckBox m_checkDirectCode;
    QLabel m_staticNotice;
    CManageDeliveryMapLinkDlg m_dlgMapLink;
};
