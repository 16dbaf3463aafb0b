#pragma once
#include <string>

#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// Daligo: one delivery platform that thirteen agency names share in eight brands, each with its
// host, path form, port and auth key ([daligo_keys] brand_1 … brand_8 of the settings):
//
//   brand 1-3   daligo_1   POST /v1/<op>/   port 80
//   brand 4     daligo_2   POST /v1/<op>    port 80
//   brand 5     daligo_3   POST /v1/<op>    port 80
//   brand 6     daligo_4   POST /<op>/      port 9899
//   brand 7-8   daligo_5   POST /<op>/      port 9800
//
// A request is one flat line of JSON whose values are all strings, the auth key first:
//
//   {"auth_key":"…","store_id":"…","dest_info":"…",…}
//
// answered by result objects: the items of an array, the member values of an object, or the
// root object itself when it carries "ret_cd". Each object's numeric "ret_cd" decides: a
// non-zero one fails the order operations with -2 and its "ret_msg"; the objects before it have
// been read, later ones overwrite earlier ones. A member of the wrong type (a "ret_cd" sent as
// the text "0" too) is unreadable: -1 with the operation's parse text. Every exchange of an
// order operation is logged at INFO as "[Daligo][<Op>][SEND]" and "[RECV]", the auth key masked.
//
// The fee check stops at a failed exchange; the other operations read whatever came back, and
// the runner's result stands unless a result object refused. A reply after a good exchange with
// no result object in it fails with -1: an order the agency did not confirm is never taken for
// one it has. After a failed exchange the AgencyResult holds the runner's status text as a
// number and its message.
class Daligo {
  public:
    explicit Daligo(int brand = 0) : m_nBrand(brand) {}
    int Brand() const { return m_nBrand; }
    void SetBrand(int brand) { m_nBrand = brand; }

    [[nodiscard]] int DaligoDeliveryFeeCheck(DaligoFeeRequest& request, AgencyResult& result);
    // requestText receives the text sent, its auth key masked, on success.
    [[nodiscard]] int DaligoDeliverySubmit(DaligoSubmitRequest& request, std::string& requestText,
                                           AgencyResult& result);
    // requestText receives the text sent as its [SEND] line shows it, on success.
    [[nodiscard]] int DaligoDeliveryModify(DaligoModifyRequest& request, std::string& requestText,
                                           AgencyResult& result);
    [[nodiscard]] int DaligoDeliveryCancel(DaligoCancelRequest& request, AgencyResult& result);
    [[nodiscard]] int DaligoDeliveryStatusSearch(DaligoStatusRequest& request,
                                                 AgencyResult& result);

    // The brand's stores of a business number, under the empty key in the order listed. Reports
    // no code or message of the brand's: an empty list is no failure. A reply that cannot be
    // read holds what every family's store search holds of it (kUnreadableStoreSearchText).
    int DaligoStoreSearch(const std::string& bizNo, CandidateList<CombineNetStoreInfo>& rows,
                          AgencyResultText& result);
    int DaligoStoreSearch(const std::string& bizNo, CandidateList<CombineNetStoreInfo>& rows);
    // Registers the store (its number at the brand) under this program's store id. Returns the
    // last "ret_cd" of the reply.
    int DaligoStoreLink(const std::string& bizNo, const std::string& storeNum,
                        const std::string& storeId, AgencyResultText& result);

  private:
    int m_nBrand;
};
