#pragma once
#include <QLabel>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/my_mfc_button.h"
#include "core/session_records.h"
#include "controls/modal_dialog.h"

// The choice of the linked delivery agency that is to deliver an order: one large button per
// agency ("name\n(nick)"), eight to a page in four rows of two, in agency-code order, with
// "<" and ">" to page and "닫기". DoModal gives IDOK once an agency was pressed, with that
// agency in m_pSelected; IDCANCEL from 닫기. It only lists and returns: what the choice means
// (the hand-off to an agency's own program, the store's own rider, a call) is the opener's.
//
// Each page is built from a fresh copy of the linked agencies (the main window's map, which
// the status thread and the settings screens reload), so the pages follow the map as it is now;
// the selection points into that copy and stays valid until the picker opens or pages again.
class COrderProcDlvyAgcListDlg : public ModalDialog {
    Q_OBJECT
  public:
    explicit COrderProcDlvyAgcListDlg(QWidget* parent = nullptr);

    // The linked agencies to offer, guarded by g_csAgencyMap; null: the main window's
    // (g_pAgencyMap).
    AgencyMap* m_pAgencyMap = nullptr;

    // The chosen agency, in the picker's copy; null until one is pressed in this opening.
    const AgencyInfo* m_pSelected = nullptr;

    void OnInitDialog() override;
    void OnBnClickedPrev();
    void OnBnClickedNext();
    // The agency button of index i in agency-code order.
    void OnBnClickedAgency(int index);

    int CurrentPage() const { return m_nPage; }
    static constexpr int kPerPage = 8;
    static constexpr int kFirstButtonId = 9100;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The linked agencies once per agency code (the newest link of a code), ordered by code.
    void CopyAgencyMap();
    void BuildAgencyPage(int page);

    QLabel m_title;
    CMyMfcButton m_btnPrev;
    CMyMfcButton m_btnNext;
    CMyMfcButton m_btnClose;

    std::map<std::string, AgencyInfo> m_agencies;
    std::vector<std::unique_ptr<CMyMfcButton>> m_pageButtons;
    // Button id (9100 + index) -> the agency of the copy that the button stands for.
    std::map<int, const AgencyInfo*> m_buttonAgency;
    int m_nPage = 0;
};
