#pragma once
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <array>
#include <string>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "settings/manage_page.h"

// "  가맹점 정보": the owner's stores as the platform's store sync keeps them (s_comp), a list
// on the left and the clicked store's details on the right. A view: every box is read-only,
// the order-type boxes only show the store's order types, and a notice sends the owner to the
// platform's owner site for changes.
//
// The page still has the handlers of an editable form (add, delete, save, cancel, the address
// checks by the maker's geocode page and the sync with the platform); their buttons are hidden
// and nothing shows them. Save and delete announce the change to the main window directly.
class CManageCompanyDlg : public ManagePage {
    Q_OBJECT
  public:
    explicit CManageCompanyDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    // Only the rows go: the main window reloads the store list itself.
    void LoadDatabase() override;
    void RefreshList() override;
    void ClearList();

    void OnNMClickList();
    void OnOrderTypeClicked(int kind);
    // The hidden editing functions.
    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedSave();
    void OnBnClickedCancel();
    void OnBnClickedJibunCheck();
    void OnBnClickedRoadCheck();
    void OnBnClickedSync();

    CMyListCtrl& List() { return m_listCompany; }
    // The order types of the clicked store: delivery, take-out, visit reservation, delivery
    // reservation, table order.
    const std::array<int, 5>& OrderTypeFlags() const { return m_orderType; }
    bool JibunNeedsCheck() const { return m_bJibunCheck != 0; }
    bool RoadNeedsCheck() const { return m_bRoadCheck != 0; }
    const CompanyRecord& VerifiedAddress() const { return m_verified; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnListItemInserted();
    void ClearDetail();
    void FillDetail(const CompanyRecord& store);
    // The geocode check of one address box; the other box gets the verified address.
    void CheckAddress(QLineEdit& typed, QLineEdit& other, bool jibun);
    void FillRow(int row, const CompanyRecord& store);

    CompanyRecord m_verified;
    int m_bJibunCheck = 0;
    int m_bRoadCheck = 0;
    std::array<int, 5> m_orderType{};

    QLabel m_staticTitle;
    CMyListCtrl m_listCompany;
    CMyMfcButton m_btnSync;
    CMyMfcButton m_btnAdd;
    CMyMfcButton m_btnDelete;
    QLabel m_staticDetail;
    QGroupBox m_groupDetail;
    QLabel m_staticName, m_staticBizNo, m_staticOwner, m_staticPhone, m_staticJibun, m_staticRoad,
        m_staticAddrDetail, m_staticOrderType, m_staticDiscount, m_staticReservation;
    QLineEdit m_editName, m_editBizNo, m_editOwner, m_editPhone, m_editJibun, m_editRoad,
        m_editAddrDetail, m_editDiscount, m_editReservation;
    CMyMfcButton m_btnJibunCheck;
    CMyMfcButton m_btnRoadCheck;
    std::array<QCheckBox, 5> m_checkOrderType;
    QLabel m_staticNotice;
    CMyMfcButton m_btnSave;
    CMyMfcButton m_btnCancel;
};

// The order types of a store's delivery_type (five flag digits read as one number, 11001 =
// delivery, take-out and table order) as the list shows them: "배달", then " 포장",
// " 방문예약", " 배달예약", " 테이블오더" each with its leading blank.
std::string OrderTypeWords(const std::string& deliveryType);
std::array<int, 5> OrderTypeFlagsOf(const std::string& deliveryType);
