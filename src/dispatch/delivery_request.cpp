/*
 * Fills the common submit or modify record, either from a stored order or from the tags of a
 * request text, and holds the conversions that several agency families share: pay-type codes, the
 * choice and joining of address parts, Barogo's pay amounts and the write-back of an accepted
 * request into the order's delivery part. A DeliveryRequest is filled first; the other helpers
 * read its fields or plain strings and write only through their out parameters. No state is kept
 * between calls.
 */
#include "dispatch/delivery_request.h"

#include "core/tagged_text.h"
#include "dispatch/dispatch_frame.h"

namespace dispatch {

void FillFromOrder(DeliveryRequest& r, const OrderRecord& order) {
    const OrderDeliveryPart& d = order.delivery;
    r.link_code = d.agc_link_code;
    r.dlvy_code = d.dlvy_code;
    r.cust_phone = d.cust_phone;
    r.rcvr_phone = d.cust_phone;
    r.jibun_addr1 = d.jibun_addr1;
    r.jibun_addr2 = d.jibun_addr2;
    r.jibun_addr3 = d.jibun_addr3;
    r.jibun_addr4 = d.jibun_addr4;
    r.jibun_addr_num = d.jibun_addr_num;
    r.road_addr1 = d.road_addr;
    r.road_addr_num = d.road_addr_num;
    r.addr_detail = d.addr_detail;

    // Parts are joined with one blank each and empty parts are skipped, e.g. "Seoul",
    // "Gangnam-gu", "", "", "12" gives "Seoul Gangnam-gu 12".
    r.jibun_addr = d.jibun_addr1;
    for (const RecordText* part :
         {&d.jibun_addr2, &d.jibun_addr3, &d.jibun_addr4, &d.jibun_addr_num})
        if (!part->empty()) r.jibun_addr += " " + *part;
    if (!d.addr_detail.empty()) r.jibun_addr_detail1 = d.addr_detail;

    // The road-name address has no level below the district: province, district, road name
    // and, with a road name only, the building number.
    r.road_addr = d.jibun_addr1;
    // E.g. "Seoul", "Gangnam-gu", road "Teheran-ro", number "152" gives "Seoul Gangnam-gu
    // Teheran-ro 152"; with no road name the number is dropped and only "Seoul Gangnam-gu"
    // remains.
    if (!d.jibun_addr2.empty()) r.road_addr += " " + d.jibun_addr2;
    if (!d.road_addr.empty()) {
        r.road_addr += " " + d.road_addr;
        if (!d.road_addr_num.empty()) r.road_addr += " " + d.road_addr_num;
    }
    if (!d.addr_detail.empty()) r.road_addr_detail1 = d.addr_detail;

    // X takes gps_lan and Y gps_lat, the longitude-then-latitude order the records use for GPS X
    // and GPS Y.
    r.gps_x = d.gps_lan;
    r.gps_y = d.gps_lat;
    r.order_price = ToInt(d.order_total_price);
    r.memo = order.dlvy_memo;
    r.pay_type = ToInt(d.pay_class);
    r.dlvy_charge = ToInt(d.dlvy_base_charge);
    r.dlvy_surcharge = ToInt(d.dlvy_surcharge);
    r.distance = ToInt(d.distance);
    r.prepare_time = ToInt(d.prepare_time);
    r.reserve_time = d.reserve_time;
    r.rider_name = d.rider_nm;
    r.rider_phone = d.rider_phone;
}

void FillFromTags(DeliveryRequest& r, const std::string& text, bool readLinkCode) {
    if (readLinkCode) CutTag(text, "LINK_CODE", r.link_code);
    CutTag(text, "CUSTOMER_PHONE", r.cust_phone);
    CutTag(text, "RCVR_PHONE", r.rcvr_phone);
    CutTag(text, "JIBUN_ADDR1", r.jibun_addr1);
    CutTag(text, "JIBUN_ADDR2", r.jibun_addr2);
    CutTag(text, "JIBUN_ADDR3", r.jibun_addr3);
    CutTag(text, "JIBUN_ADDR4", r.jibun_addr4);
    CutTag(text, "JIBUN_ADDR_NO", r.jibun_addr_num);
    CutTag(text, "ROAD_ADDR1", r.road_addr1);
    CutTag(text, "ROAD_ADDR_NO", r.road_addr_num);
    CutTag(text, "ADDR_DETAIL", r.addr_detail);
    CutTag(text, "JIBUN_ADDR", r.jibun_addr);
    CutTag(text, "JIBUN_ADDR_DETAIL1", r.jibun_addr_detail1);
    CutTag(text, "JIBUN_ADDR_DETAIL2", r.jibun_addr_detail2);
    CutTag(text, "ROAD_ADDR", r.road_addr);
    CutTag(text, "ROAD_ADDR_DETAIL1", r.road_addr_detail1);
    CutTag(text, "ROAD_ADDR_DETAIL2", r.road_addr_detail2);
    CutTag(text, "GPS_X", r.gps_x);
    CutTag(text, "GPS_Y", r.gps_y);
    r.order_price = CutNumber(text, "ORDER_PRICE");
    // The agencies receive the memo pasted into their JSON and forms as it is; these are the
    // characters that broke those texts.
    if (CutTag(text, "MEMO", r.memo))
        for (char c : {'\\', '\'', '"', '[', ']'}) r.memo = WithoutChar(r.memo, c);
    r.pay_type = CutNumber(text, "PAY_TYPE");
    r.dlvy_charge = CutNumber(text, "DLVY_CHARGE");
    r.dlvy_surcharge = CutNumber(text, "DLVY_SURCHARGE");
    r.distance = CutNumber(text, "DISTANCE");
    r.prepare_time = CutNumber(text, "PREPARE_TIME");
    CutTag(text, "RESERVE_TIME", r.reserve_time);
    CutTag(text, "RIDER_NAME", r.rider_name);
    CutTag(text, "RIDER_PHONE", r.rider_phone);
}

int PayTypeMinusOne(int payType) {
    // Worked values: online 0 gives 2, cash 1 gives 0, card 2 gives 1, and a missing -1 gives -2.
    if (payType == 0) return 2;
    // The pay type comes from the order's texts or the request's, read as far as an int holds
    // them: the least int has no predecessor and stays what it is, a pay type of no meaning
    // either way.
    return IntOf(CheckedAmount(payType) - 1).value_or(payType);
}

std::string VroongPaymentMethod(int payType) {
    switch (payType) {
        case 0:
            return "PREPAID";
        case 1:
            return "CASH";
        case 2:
            return "CREDIT_CARD";
        // A missing pay type (-1) and every value other than 0, 1 or 2 give an empty method.
        default:
            return "";
    }
}

ChosenAddress ChooseAddress(const std::string& jibun, const std::string& jibunDetail1,
                            const std::string& jibunDetail2, const std::string& road,
                            const std::string& roadDetail1, const std::string& roadDetail2) {
    // The road-name address is taken only when the parcel-number one is empty and the road-name
    // one is not; with both empty the empty parcel-number address is returned with road false.
    if (jibun.empty() && !road.empty()) return {road, roadDetail1, roadDetail2, true};
    return {jibun, jibunDetail1, jibunDetail2, false};
}

void BarogoTargetAddress(const ChosenAddress& address, const std::string& gpsX, std::string& addr1,
                         std::string& addr2) {
    addr1.clear();
    addr2.clear();
    if (address.base.empty()) return;
    if (!gpsX.empty()) {
        // Plain concatenation keeps both blanks even for empty details, so base "A" with no
        // details gives "A" followed by two blanks.
        addr2 = address.base + " " + address.detail1 + " " + address.detail2;
    } else {
        addr1 = address.base;
        addr2 = JoinBlank(address.detail1, address.detail2);
    }
}

void BarogoPayAmounts(int payType, int price, std::string& bank, std::string& cash,
                      std::string& card) {
    if (payType < 0 || payType > 2) {
        bank.clear();
        cash.clear();
        card.clear();
        return;
    }
    // E.g. cash (1) with price 15000 gives bank "0", cash "15000", card "0".
    bank = payType == 0 ? Decimal(price) : "0";
    cash = payType == 1 ? Decimal(price) : "0";
    card = payType == 2 ? Decimal(price) : "0";
}

void RoadvoyTargetAddress(const std::string& jibun, const std::string& jibunDetail1,
                          const std::string& jibunDetail2, const std::string& road,
                          const std::string& roadDetail1, const std::string& roadDetail2,
                          std::string& oldAddr, std::string& newAddr, std::string& desc) {
    // Only one of oldAddr and newAddr is written; the other, and all three outputs when both
    // addresses are empty, keep whatever the caller had in them.
    if (!jibun.empty()) {
        oldAddr = JoinBlank(jibun, jibunDetail1);
        desc = jibunDetail2;
    } else if (!road.empty()) {
        newAddr = JoinBlank(road, roadDetail1);
        desc = roadDetail2;
    }
}

void ApplyAcceptedRequest(OrderDeliveryPart& d, const DeliveryRequest& r) {
    // The charges are written even when the request had none, so -1 becomes the text "-1".
    d.dlvy_base_charge = Decimal(r.dlvy_charge);
    d.dlvy_surcharge = Decimal(r.dlvy_surcharge);
    d.rider_nm.clear();
    d.rider_phone.clear();
    // A missing pay type (negative) leaves pay_class alone, and the switch below then leaves every
    // pay amount alone too.
    if (r.pay_type >= 0) d.pay_class = Decimal(r.pay_type);
    const std::string price = Decimal(r.order_price);
    // E.g. card (2) with price 20000 sets the card total to "20000" and the prepaid and cash
    // totals to "0".
    switch (r.pay_type) {
        case 0:
            d.prepaid_total_price = price;
            d.cash_total_price = d.card_total_price = '0';
            break;
        case 1:
            d.cash_total_price = price;
            d.prepaid_total_price = d.card_total_price = '0';
            break;
        case 2:
            d.card_total_price = price;
            d.prepaid_total_price = d.cash_total_price = '0';
            break;
        default:
            break;
    }
    // Stamped on every accepted request, so a modify also replaces the submit time.
    d.dlvy_submit_datetime = NowDateTime();
}

std::string DlvyCodeTag(const std::string& code) {
    std::string tag;
    // Starts from an empty text, so the result holds that one tag and nothing else.
    AppendTag(tag, "DLVY_CODE", code);
    return tag;
}

}  // namespace dispatch
