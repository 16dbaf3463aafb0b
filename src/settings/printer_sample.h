#pragma once
#include <QTextEdit>
#include <string>

#include "controls/colorref.h"
#include "printing/print_layout.h"

// The printer page's live sample: a fixed kitchen ticket or receipt drawn in the working
// layout's sizes, each section's characters kept in the layout, so that the page can mark the
// section being edited in red and grow it as its size changes. Normal text is 10 points, every
// enlarged size 20 points, in "맑은 고딕".

inline constexpr COLORREF kSampleMark = RGB(255, 0, 0);
inline constexpr COLORREF kSampleText = RGB(0, 0, 0);

// Lines without a section of their own: normal size, not bold.
inline constexpr int kPlainLine = 10;

enum SampleAlign : int { kSampleLeft = 1, kSampleCentre = 3 };

// Appends a line at the end in the size and weight given; range, when given, receives the
// characters the line took.
void AppendSampleLine(QTextEdit& sample, PrintLayoutSection* range, int align, int size, int bold,
                      const QString& text);
// Gives the characters [start, end) a size (-1 keeps theirs), a colour and a weight.
void FormatSampleRange(QTextEdit& sample, int start, int end, int size, COLORREF color, int bold);

// The ticket as the page first shows it: title bold, every other line normal.
void ComposeFirstTicketSample(QTextEdit& sample, PrintLayout& ticket);
void ComposeTicketSample(QTextEdit& sample, PrintLayout& ticket);
// head, tail and origin: the page's comment texts; an empty one shows its placeholder
// ("[머리말]", "[꼬리말]", "[원산지]").
void ComposeReceiptSample(QTextEdit& sample, PrintLayout& receipt, const std::string& head,
                          const std::string& tail, const std::string& origin);
