#pragma once
#include <QLabel>
#include <string>

#include "controls/modal_dialog.h"
#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "dispatch/store_link_driver.h"
#include "dispatch/store_linking.h"

// "매핑매장 선택": the owner picks the agency store to link when the store search found more
// than one. It lists the candidates of the one list it is bound to (상호, 상점코드, 전화번호,
// 주소); "선택" keeps only the chosen candidate in that list and ends with IDOK (with none
// chosen the list is emptied and the link step has nothing to link), "취소" empties the list
// and ends with IDCANCEL. Escape and closing the window count as 취소, so no candidate outlives
// a choice the owner did not make.
//
// The lists belong to the page's StoreLinkDriver; the page binds the dialog before each
// showing (BindMapLinkList) and shows it on the window's thread while no search or link runs.
class CManageDeliveryMapLinkDlg : public ModalDialog {
    Q_OBJECT
  public:
    // At most one is set; the first set one, in this order, is listed.
    struct Bindings {
        CandidateList<StoreSearchRecord>* moacall = nullptr;
        CandidateList<CombineNetStoreInfo>* daligo = nullptr;
        CandidateList<RoadvoyStoreRecord>* roadvoy = nullptr;
        CandidateList<CombineNetStoreInfo>* combineNet = nullptr;
        CandidateList<BeyondStoreInfo>* beyond = nullptr;
        CandidateList<StoreSearchRecord>* saenggakdaero = nullptr;
        AgencyStoreList* shared = nullptr;  // Delion, the relay, MannaPlanet
    };

    explicit CManageDeliveryMapLinkDlg(QWidget* parent = nullptr);

    Bindings m_bindings;

    void OnInitDialog() override;
    void OnBnClickedSelect();
    void OnBnClickedCancel();

    CMyListCtrl& List() { return m_listStore; }

  protected:
    void OnEscapeKey() override { OnBnClickedCancel(); }
    void reject() override { OnBnClickedCancel(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Calls visit(list, columns) for the bound list, columns(row) giving its four texts.
    template <class Visit>
    void VisitBoundList(Visit visit);

    QLabel m_title;
    CMyListCtrl m_listStore;
    CMyMfcButton m_btnSelect;
    CMyMfcButton m_btnCancel;
    int m_nRow = 0;  // rows inserted since OnInitDialog
};

// Binds the dialog to the candidate list of the agency's family (none for an agency of no
// family): what the delivery-agency page does before it shows the dialog.
void BindMapLinkList(CManageDeliveryMapLinkDlg& dialog, StoreLinkDriver& driver,
                     const std::string& agencyName);
