#pragma once
#include <string>

#include "core/order_record.h"
#include "dispatch/delivery_records.h"

// The request of a submit or modify, and the address and payment rules that several
// families' records share. Used inside src/dispatch only.
namespace dispatch {

// An order with a row id: everything but the agency code comes from the order and its
// delivery part (the staff's edits in the request's tags are not used).
void FillFromOrder(DeliveryRequest& request, const OrderRecord& order);
// An order without a row id: every tag of the request; the memo loses \ ' " [ and ].
// LINK_CODE is read only when readLinkCode (the modify).
void FillFromTags(DeliveryRequest& request, const std::string& text, bool readLinkCode);

// 2 for paid online (0), else the pay type minus 1: cash 0, card 1 (the least int stays as it
// is).
int PayTypeMinusOne(int payType);
// "PREPAID", "CASH", "CREDIT_CARD" for 0, 1, 2; "" otherwise.
std::string VroongPaymentMethod(int payType);

// The parcel-number address with its details, or the road-name one when the parcel-number
// address is empty.
struct ChosenAddress {
    std::string base, detail1, detail2;
    bool road = false;  // the road-name address was taken
};
ChosenAddress ChooseAddress(const std::string& jibun, const std::string& jibunDetail1,
                            const std::string& jibunDetail2, const std::string& road,
                            const std::string& roadDetail1, const std::string& roadDetail2);

// Barogo's two target address texts: with a GPS X the whole address in the second, else the
// address in the first and its details in the second; both empty without any address.
void BarogoTargetAddress(const ChosenAddress& address, const std::string& gpsX, std::string& addr1,
                         std::string& addr2);
// The price in the bank (0), cash (1) or card (2) amount and "0" in the other two; all three
// empty for another pay type.
void BarogoPayAmounts(int payType, int price, std::string& bank, std::string& cash,
                      std::string& card);
// Roadvoy's old-style and new-style target address and the description.
void RoadvoyTargetAddress(const std::string& jibun, const std::string& jibunDetail1,
                          const std::string& jibunDetail2, const std::string& road,
                          const std::string& roadDetail1, const std::string& roadDetail2,
                          std::string& oldAddr, std::string& newAddr, std::string& desc);

// What an accepted submit or modify writes into the delivery part besides codes and status:
// the request's charges ("-1" when it had none), no rider, the pay type and the pay amounts
// by pay type (another pay type leaves them), and now as the submit time.
void ApplyAcceptedRequest(OrderDeliveryPart& delivery, const DeliveryRequest& request);

// "<DLVY_CODE>code</DLVY_CODE>".
std::string DlvyCodeTag(const std::string& code);

}  // namespace dispatch
