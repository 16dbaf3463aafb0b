/*
 * Presents the linked delivery agencies as pages of buttons. Every page build first copies the
 * agency map under g_csAgencyMap into an ordered local map, then creates buttons only for that
 * page's slice. Each button id is mapped to its agency in that copy, so a click looks up the
 * pointer, stores it as the selection and ends with IDOK. OnInitDialog resets the page and
 * selection and builds page 0. The next-page check recounts distinct codes under the lock, because
 * the map may have changed since the page was built.
 */
#include "ui/order_proc_dlvy_agc_list_dlg.h"

#include <QPainter>
#include <mutex>
#include <set>

#include "controls/font.h"
#include "platform/shared_state.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 350;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

COrderProcDlvyAgcListDlg::COrderProcDlvyAgcListDlg(QWidget* parent)
    : ModalDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(QString::fromUtf8("배달업체선택"), this),
      m_btnPrev(QString::fromUtf8("<"), this),
      m_btnNext(QString::fromUtf8(">"), this),
      m_btnClose(QString::fromUtf8("닫기"), this) {
    m_title.setObjectName("title");
    m_btnPrev.setObjectName("prev");
    m_btnNext.setObjectName("next");
    m_btnClose.setObjectName("close");

    QFont titleFont = MakeFont("맑은 고딕", 24, kWeightHeavy);
    titleFont.setUnderline(true);
    SkinLabel(m_title, titleFont, kValueText, kDialogBackground);
    SkinButton(m_btnPrev, kDarkFace, kLightText, kHoverFace, kDarkFace);
    SkinButton(m_btnNext, kDarkFace, kLightText, kHoverFace, kDarkFace);
    SkinButton(m_btnClose, kDarkFace, kLightText, kCancelHoverFace, RGB(255, 255, 255));
    m_btnPrev.setFont(MakeFont("맑은 고딕", 20, kWeightNormal));
    m_btnNext.setFont(MakeFont("맑은 고딕", 20, kWeightNormal));
    m_btnClose.setFont(MakeFont("맑은 고딕", 20, kWeightNormal));

    connect(&m_btnPrev, &QPushButton::clicked, this, [this] { OnBnClickedPrev(); });
    connect(&m_btnNext, &QPushButton::clicked, this, [this] { OnBnClickedNext(); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
    setFixedSize(kWidth, kHeight);
}

void COrderProcDlvyAgcListDlg::OnInitDialog() {
    // The size is reset on every opening, because an earlier opening's page build may have changed
    // the height.
    setFixedSize(kWidth, kHeight);
    CentreWindow(true);
    m_pSelected = nullptr;
    m_nPage = 0;
    BuildAgencyPage(0);
}

void COrderProcDlvyAgcListDlg::CopyAgencyMap() {
    m_agencies.clear();
    AgencyMap* map = m_pAgencyMap ? m_pAgencyMap : g_pAgencyMap;
    // The lock covers both the null check and the whole copy. Null agency entries are skipped.
    std::lock_guard lock(g_csAgencyMap);
    if (!map) return;
    // The map holds the newest link of a code first; emplace keeps the first it sees.
    for (const auto& [code, agency] : *map)
        if (agency) m_agencies.emplace(code, *agency);
}

void COrderProcDlvyAgcListDlg::BuildAgencyPage(int page) {
    // The copy is about to be replaced, which would leave the old button pointers dangling, so the
    // selection and the id map are cleared first. Clearing m_pageButtons deletes the previous
    // page's buttons.
    m_pSelected = nullptr;
    m_buttonAgency.clear();
    m_pageButtons.clear();
    CopyAgencyMap();

    int rows = 0;
    int i = 0;
    for (const auto& [code, agency] : m_agencies) {
        const int index = i++;
        // `index` counts every agency in code order, and only this page's slice gets buttons. Page
        // 1 holds indexes 8 to 15.
        if (index / kPerPage != page) continue;
        const int id = kFirstButtonId + index;
        auto button = std::make_unique<CMyMfcButton>(this);
        button->setObjectName(QString("agency%1").arg(index));
        button->setText(Q(agency.agency_name + "\n(" + agency.agency_nick + ")"));
        SkinButton(*button, kDarkFace, kLightText, kHoverFace, kDarkFace);
        button->setFont(MakeFont("맑은 고딕", 17, kWeightBold));
        // Index 11 falls in row (11/2)%4 = 1 and, being odd, in the right column: x 205, y 130.
        const int row = (index / 2) % 4;
        button->setGeometry(index % 2 == 0 ? 20 : 205, 70 + 60 * row, 175, 50);
        connect(button.get(), &QPushButton::clicked, this,
                [this, index] { OnBnClickedAgency(index); });
        button->show();
        // Each even index starts a new row. A page of 3 agencies has 2 rows, so the height is 60·2
        // + 130 = 250, and an empty page is 130 high.
        if (index % 2 == 0) ++rows;
        // The pointer stays valid only until the next CopyAgencyMap clears m_agencies.
        m_buttonAgency[id] = &agency;
        m_pageButtons.push_back(std::move(button));
    }
    setFixedSize(width(), 60 * rows + 130);
}

void COrderProcDlvyAgcListDlg::OnBnClickedPrev() {
    // On the first page the click does nothing.
    if (m_nPage <= 0) return;
    BuildAgencyPage(--m_nPage);
}

void COrderProcDlvyAgcListDlg::OnBnClickedNext() {
    // The count as it is now: the status thread may have reloaded the map since the page was
    // built.
    std::set<std::string> codes;
    {
        AgencyMap* map = m_pAgencyMap ? m_pAgencyMap : g_pAgencyMap;
        std::lock_guard lock(g_csAgencyMap);
        if (map)
            for (const auto& [code, agency] : *map)
                if (agency) codes.insert(code);
    }
    const std::size_t count = codes.size();
    // Rounds up: 9 codes give 2 pages. From page 1, 1+1 ≥ 2 stops the advance, and with no codes
    // the page never moves.
    const std::size_t pages = (count + kPerPage - 1) / kPerPage;
    if (static_cast<std::size_t>(m_nPage) + 1 >= pages) return;
    BuildAgencyPage(++m_nPage);
}

void COrderProcDlvyAgcListDlg::OnBnClickedAgency(int index) {
    // An index whose button belongs to an older page is not in the map and is ignored.
    auto found = m_buttonAgency.find(kFirstButtonId + index);
    if (found == m_buttonAgency.end()) return;
    m_pSelected = found->second;
    EndDialog(IDOK);
}

void COrderProcDlvyAgcListDlg::resizeEvent(QResizeEvent* event) {
    ModalDialog::resizeEvent(event);
    m_title.setGeometry(20, 20, 300, 30);
    m_btnPrev.setGeometry(320, 20, 30, 30);
    m_btnNext.setGeometry(350, 20, 30, 30);
    // The close button follows the height that the page build set.
    m_btnClose.setGeometry(170, height() - 45, 60, 25);
}

void COrderProcDlvyAgcListDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintFramedSkin(painter, rect());
}
