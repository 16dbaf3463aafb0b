#pragma once
// Every reader of an order's menu-detail text: both variants of the order screens, the print
// lines and both printed documents, on an order of the store with its amounts.
#include <string>

#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/settings_records.h"
#include "printing/kitchen_ticket.h"
#include "printing/menu_lines.h"
#include "printing/receipt.h"
#include "ui/menu_detail_parse.h"

inline void ReadMenuDetailEverywhere(const std::string& menuDetail) {
    OrderRecord record;
    record.menu_detail = menuDetail;
    record.app_nm = "Zentoba";
    record.order_delivery_type = "1";
    record.order_price = "18000";
    record.dlvy_price = "3000";
    record.dc_price = "1000";
    record.coupon_price = "1000";
    DeliveryMenuRows(record);
    HallMenuRows(record.menu_detail, 1000);
    ReadMenuPrintLines(record);
    PrinterRecord printer;
    printer.com_no = "COM9";
    printer.baudrate = "9600";
    CompanyRecord store;
    store.comp_nm = "분식나라";
    BuildKitchenTicketEscPos(record, nullptr, &printer);
    BuildReceiptEscPos(record, store, nullptr, &printer);
}
