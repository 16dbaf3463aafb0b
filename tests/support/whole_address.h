#pragma once
#include <string>

#include "core/order_record.h"

// Every text of a delivery part's address that TakeWholeAddress takes (the parts the address
// search finds, the detail, the two address texts), '|' after each but the last: two parts hold
// one address whole when these are equal, and a failure shows which text differs.
inline std::string WholeAddressText(const OrderDeliveryPart& d) {
    std::string text;
    for (auto part : kFoundAddressParts) text += (d.*part).str() + "|";
    return text + d.addr_detail.str() + "|" + d.get_zentoba_addr.str() + "|" +
           d.get_zentoba_road.str();
}
