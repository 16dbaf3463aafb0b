#include "printing/system_printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <mutex>

#include "printing/qt_print_surface.h"

namespace {

std::mutex g_lookupMutex;
PrinterDeviceLookup g_lookup;

// The PDF stand-in's page: the printable width of an 80 mm roll, as long as an A4 sheet.
QPageSize PdfPageSize() {
    return QPageSize(QSizeF(kPrintPageWidth * 25.4 / kPrinterDpi, 297.0), QPageSize::Millimeter,
                     QStringLiteral("Receipt"));
}

// Qt loads its print support on the first call that needs it and keeps it in a plain static:
// two threads asking at once (the printer page listing the printers while the print thread
// looks one up) would both load it. QPainter on a QPrinter itself is made for any thread.
void LoadPrintSupport() {
    static std::once_flag loaded;
    std::call_once(loaded, [] { QPrinterInfo::defaultPrinterName(); });
}

}  // namespace

std::vector<std::string> SystemPrinterNames() {
    LoadPrintSupport();
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

void SetPrinterDeviceLookup(PrinterDeviceLookup lookup) {
    std::lock_guard lock(g_lookupMutex);
    g_lookup = std::move(lookup);
}

bool GetPrinterDevice(const std::string& name, PrinterDevice* device) {
    if (!device) return false;
    PrinterDeviceLookup lookup;
    {
        std::lock_guard lock(g_lookupMutex);
        lookup = g_lookup;
    }
    if (lookup) return lookup(name, *device);
    LoadPrintSupport();
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) return false;
    device->printer_name = name;
    device->pdf_folder.clear();
    return true;
}

PrinterDc::PrinterDc(const PrinterDevice& device) : m_device(device) {}

PrinterDc::~PrinterDc() {
    EndDoc();
}

std::unique_ptr<PrinterDc> PrinterDc::Create(const PrinterDevice& device) {
    LoadPrintSupport();
    auto dc = std::make_unique<PrinterDc>(device);
    if (device.pdf_folder.empty()) {
        QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(device.printer_name));
        if (info.isNull()) return nullptr;
        dc->m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    } else {
        dc->m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        dc->m_printer->setOutputFormat(QPrinter::PdfFormat);
        dc->m_printer->setPageLayout(
            QPageLayout(PdfPageSize(), QPageLayout::Portrait, QMarginsF()));
    }
    if (!dc->m_printer->isValid()) return nullptr;
    // The documents are laid out in the pixels of a receipt printer.
    dc->m_printer->setResolution(kPrinterDpi);
    return dc;
}

PrintSurface* PrinterDc::StartDoc(const std::string& name) {
    EndDoc();
    m_printer->setDocName(QString::fromStdString(name));
    if (!m_device.pdf_folder.empty())
        m_printer->setOutputFileName(QString::fromStdString(
            m_device.pdf_folder + "/" + name + "-" + std::to_string(m_documents + 1) + ".pdf"));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        return nullptr;
    }
    ++m_documents;
    QPrinter* printer = m_printer.get();
    m_surface = std::make_unique<QtPrintSurface>(*m_painter, [printer] { printer->newPage(); });
    return m_surface.get();
}

void PrinterDc::EndDoc() {
    m_surface.reset();
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}
