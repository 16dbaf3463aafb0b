/*
 * Draws the printer page's sample into a QTextEdit by appending fixed lines at the document's end,
 * each in a character format built from a size code, a colour and a bold flag. Each line that
 * belongs to a section writes its start and end positions into that section of the layout, so the
 * page can later recolour or resize exactly those characters through FormatSampleRange. Each
 * Compose function clears the document and resets the ranges before drawing, because positions
 * count from the document's start and old ranges would point at the wrong characters.
 */
#include "settings/printer_sample.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "controls/font.h"

namespace {

// 200 twips (10 pt) for the normal size and any unknown code, 400 (20 pt) for the enlarged ones.
double PointSize(int size) {
    // Codes 1 to 3 give 20, so 0 and kPlainLine (10) both come out at 10 pt.
    return size >= 1 && size <= 3 ? 20.0 : 10.0;
}

// A negative size leaves the point size unset, so a merge with size -1 keeps each character's
// size, while the colour and weight are always set; any nonzero bold means bold.
QTextCharFormat SampleFormat(int size, COLORREF color, int bold) {
    QTextCharFormat format;
    format.setFontFamilies(MakeFont("맑은 고딕", 0, 400).families());
    if (size >= 0) format.setFontPointSize(PointSize(size));
    format.setForeground(FromColorRef(color));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

// The sample texts are UTF-8 literals and are decoded as such.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

QString Placeholder(const std::string& text, const char* empty) {
    return text.empty() ? Q(empty) : QString::fromStdString(text);
}

// A line in a section's style, its range kept in the section.
void SectionLine(QTextEdit& sample, PrintLayoutSection& section, int align, const QString& text) {
    AppendSampleLine(sample, &section, align, section.size, section.bold, text);
}

// Plain lines pass no range, so no section records them and they can never be marked; kPlainLine
// gives them 10 pt.
void PlainLine(QTextEdit& sample, int align, const QString& text) {
    AppendSampleLine(sample, nullptr, align, kPlainLine, 0, text);
}

const char kTicketRule[] = "==========================\n";
const char kReceiptRule[] = "=========================\n";

}  // namespace

void AppendSampleLine(QTextEdit& sample, PrintLayoutSection* range, int align, int size, int bold,
                      const QString& text) {
    QTextCursor cursor(sample.document());
    cursor.movePosition(QTextCursor::End);
    // The alignment is set on the last block before inserting, so it holds for the block the text
    // starts in; the trailing newline opens the next block, and the next call sets that block's
    // alignment again.
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(align == kSampleCentre ? Qt::AlignHCenter : Qt::AlignLeft);
    cursor.setBlockFormat(block);
    // The range includes the line's newline: the ticket's first line 배달전표\n on an empty sample
    // records 0 to 5.
    const int start = cursor.position();
    cursor.insertText(text, SampleFormat(size, kSampleText, bold));
    if (range) {
        range->start = start;
        range->end = cursor.position();
    }
}

void FormatSampleRange(QTextEdit& sample, int start, int end, int size, COLORREF color, int bold) {
    QTextCursor cursor(sample.document());
    // characterCount includes the document's closing paragraph separator, so last is the position
    // after the final character; on an empty sample it is 0 and the cursor stays there.
    const int last = sample.document()->characterCount() - 1;
    cursor.setPosition(std::min(std::max(start, 0), last));
    // An end of -1 or past the text reaches last; a start before 0 is raised to 0.
    cursor.setPosition(end < 0 ? last : std::min(end, last), QTextCursor::KeepAnchor);
    // mergeCharFormat changes only the properties set in the format, which is what lets a size of
    // -1 keep the existing point sizes.
    cursor.mergeCharFormat(SampleFormat(size, color, bold));
}

void ComposeFirstTicketSample(QTextEdit& sample, PrintLayout& ticket) {
    // Positions are measured from the document's start, so it must be empty before any line
    // records its range.
    sample.clear();
    ticket.CopyRanges(PrintLayout());
    // Unlike ComposeTicketSample, the title is forced bold and every other line plain whatever the
    // layout's bold flags hold; only the sizes come from the layout.
    AppendSampleLine(sample, &ticket.title, kSampleCentre, ticket.title.size, 1, Q("배달전표\n"));
    PlainLine(sample, kSampleCentre, Q("\n"));
    AppendSampleLine(sample, &ticket.order_no, kSampleLeft, ticket.order_no.size, 0,
                     Q("No: 001\n"));
    AppendSampleLine(sample, &ticket.dist_tb, kSampleLeft, ticket.dist_tb.size, 0,
                     Q("거리: 0.10Km\n"));
    AppendSampleLine(sample, &ticket.date, kSampleLeft, ticket.date.size, 0,
                     Q("2020.01.01 13:12\n"));
    PlainLine(sample, kSampleLeft, Q(kTicketRule));
    AppendSampleLine(sample, &ticket.main_menu, kSampleLeft, ticket.main_menu.size, 0,
                     Q("매운불닭(중)\t1\t14000\n"));
    AppendSampleLine(sample, &ticket.opt_menu, kSampleLeft, ticket.opt_menu.size, 0,
                     Q("뼈제거\t1\t1000\n"));
    PlainLine(sample, kSampleLeft, Q(kTicketRule));
    AppendSampleLine(sample, &ticket.app, kSampleCentre, ticket.app.size, 0, Q("Zentoba - 선결제"));
}

void ComposeTicketSample(QTextEdit& sample, PrintLayout& ticket) {
    sample.clear();
    // A section the sample does not show marks nothing.
    ticket.CopyRanges(PrintLayout());
    SectionLine(sample, ticket.title, kSampleCentre, Q("배달전표\n"));
    PlainLine(sample, kSampleCentre, Q("\n"));
    SectionLine(sample, ticket.order_no, kSampleLeft, Q("No: 001\n"));
    SectionLine(sample, ticket.dist_tb, kSampleLeft, Q("거리: 0.10Km\n"));
    SectionLine(sample, ticket.date, kSampleLeft, Q("2020.01.01 13:12\n"));
    PlainLine(sample, kSampleLeft, Q(kTicketRule));
    SectionLine(sample, ticket.main_menu, kSampleLeft, Q("매운불닭(중)\t1\t14000\n"));
    SectionLine(sample, ticket.opt_menu, kSampleLeft, Q("+뼈제거\t1\t1000\n"));
    PlainLine(sample, kSampleLeft, Q(kTicketRule));
    SectionLine(sample, ticket.app, kSampleCentre, Q("배달의민족 - 선결제"));
}

void ComposeReceiptSample(QTextEdit& sample, PrintLayout& receipt, const std::string& head,
                          const std::string& tail, const std::string& origin) {
    sample.clear();
    receipt.CopyRanges(PrintLayout());
    SectionLine(sample, receipt.title, kSampleCentre, Q("배달계산서\n"));
    PlainLine(sample, kSampleCentre, Q("\n"));
    // With is_head_use off the head is not drawn, its range stays as the reset left it, and every
    // later position moves back by the head line plus its blank line.
    if (receipt.is_head_use) {
        SectionLine(sample, receipt.head, kSampleLeft, Placeholder(head, "[머리말]") + "\n");
        PlainLine(sample, kSampleCentre, Q("\n"));
    }
    SectionLine(sample, receipt.date, kSampleLeft, Q("2020.01.01 13:12\n"));
    PlainLine(sample, kSampleCentre, Q("-----------[고객정보]-----------\n"));
    SectionLine(sample, receipt.order_no, kSampleLeft, Q("주문번호: 12345\n"));
    SectionLine(sample, receipt.cust_tel, kSampleLeft, Q("연락처: 010-1234-1234\n"));
    SectionLine(sample, receipt.cust_old_addr, kSampleLeft,
                Q("주소: 서울 강남구 역삼동 123-45 101호\n"));
    SectionLine(sample, receipt.cust_new_addr, kSampleLeft, Q("(테헤란로 123)\n"));
    SectionLine(sample, receipt.store_memo, kSampleLeft, Q("매장: 덜맵게 해주세요.\n"));
    SectionLine(sample, receipt.dlvy_memo, kSampleLeft, Q("배달: 문두드리지 마세요.\n"));
    // The business block is fixed text drawn as plain lines, so no section records it and choosing
    // a section never marks it.
    if (receipt.is_storeinfo_use) {
        PlainLine(sample, kSampleCentre, Q("-----------[사업자정보]-----------\n"));
        PlainLine(sample, kSampleLeft, Q("Vorlan치킨\t\t123-12-12345\n"));
        PlainLine(sample, kSampleLeft, Q("대표자: Vorlan\tT)010-1234-1234\n"));
        PlainLine(sample, kSampleLeft, Q("서울 강남구 역삼동 123 2층\n"));
    }
    PlainLine(sample, kSampleLeft, Q(kReceiptRule));
    PlainLine(sample, kSampleLeft, Q("\t\t주문내역\n"));
    PlainLine(sample, kSampleLeft, Q("-----------------------------------------\n"));
    SectionLine(sample, receipt.main_menu, kSampleLeft, Q("매운불닭(중)\t1\t14000\n"));
    SectionLine(sample, receipt.opt_menu, kSampleLeft, Q("+뼈제거\t1\t1000\n"));
    PlainLine(sample, kSampleLeft, Q(kReceiptRule));
    SectionLine(sample, receipt.sum_price, kSampleLeft, Q("합계\t\t15000\n"));
    PlainLine(sample, kSampleLeft, Q(kReceiptRule));
    PlainLine(sample, kSampleCentre, Q("\n"));
    if (receipt.is_tail_use) {
        SectionLine(sample, receipt.tail, kSampleLeft, Placeholder(tail, "[꼬리말]") + "\n");
        PlainLine(sample, kSampleCentre, Q("\n"));
    }
    if (receipt.is_origin_use) {
        SectionLine(sample, receipt.origin, kSampleLeft, Placeholder(origin, "[원산지]") + "\n");
        PlainLine(sample, kSampleCentre, Q("\n"));
    }
    // The payment line has no newline and closes the sample, so its range ends at the document's
    // last character.
    SectionLine(sample, receipt.app, kSampleCentre, Q("배달의민족 - 선결제"));
}
