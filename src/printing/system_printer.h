#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printing/print_surface.h"

// Printers of the print system (CUPS) in place of the Windows spooler: a printer found by
// name, a device context on it, and one job per document.

struct PrinterDevice {
    std::string printer_name;
    // Not empty: documents are written as PDF files "<name>-<n>.pdf" into this folder
    // instead of going to a printer (tests).
    std::string pdf_folder;
};

// The print system's printers by name, for the printer page. Qt's print support is loaded once
// by whichever thread asks first (the page on the window's thread, or a job on the print
// thread); the other waits for that, and later calls of either thread go straight through.
std::vector<std::string> SystemPrinterNames();

// False when the print system knows no printer of that name (or `device` is null).
bool GetPrinterDevice(const std::string& name, PrinterDevice* device);

// Replaces the print system's lookup of GetPrinterDevice; an empty function restores it.
using PrinterDeviceLookup = std::function<bool(const std::string& name, PrinterDevice& device)>;
void SetPrinterDeviceLookup(PrinterDeviceLookup lookup);

class QPainter;
class QPrinter;
class QtPrintSurface;

// A device context on a printer: each StartDoc..EndDoc is one job of its own.
class PrinterDc {
  public:
    // Null when no device context can be made on the device.
    static std::unique_ptr<PrinterDc> Create(const PrinterDevice& device);
    explicit PrinterDc(const PrinterDevice& device);
    ~PrinterDc();
    PrinterDc(const PrinterDc&) = delete;
    PrinterDc& operator=(const PrinterDc&) = delete;

    // Starts a document of that name; its surface is valid until EndDoc. Null when the job
    // could not be started.
    PrintSurface* StartDoc(const std::string& name);
    void EndDoc();

  private:
    PrinterDevice m_device;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<QtPrintSurface> m_surface;
    int m_documents = 0;
};
