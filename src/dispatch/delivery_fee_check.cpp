/*
 * Answers a fee check. DeliveryFeeCheck cuts the request's addresses, coordinates and order price
 * into a FeeRequest, routes the agency code and finds its linked agency, then CheckAtFamily builds
 * that family's request and calls its client. For the record families, FinishFee copies the
 * agency's numbers into the FeeRequest and writes the success or failure reply; Saenggakdaero and
 * the six text families write their own reply. A last check in DeliveryFeeCheck rewrites any
 * failure reply whose RESULT_CODE reads as zero.
 */
#include <optional>
#include <string>

#include "core/log.h"
#include "core/tagged_text.h"
#include "dispatch/agency_clients.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/delivery_request.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/family_requests.h"

namespace {

using namespace dispatch;

// Names the operation for LogOutcome, MissingClient and NotServed, so every line and reply here is
// tagged as a fee check.
constexpr auto kOp = DispatchOperation::FeeCheck;

// An open flag of "N", in any case, forces status 3 whatever the status text says; any other flag
// leaves the text to ReceptionStatusOf. Example: openFlag "n" gives 3 even when the text reads as
// open.
int ReceptionStatus(const std::string& openFlag, const std::string& statusText) {
    return EqualsNoCase(openFlag, "N") ? 3 : ReceptionStatusOf(statusText);
}

void WriteFeeReply(std::string& reply, const FeeRequest& f) {
    WriteSuccessHead(reply, f.agency_code);
    reply += FeeTags(f);
}

// The delivery-call dialog reads a reply whose RESULT_CODE is missing or reads as zero as a
// success, so a failure always carries a code that does not: the agency's own when it has
// one, otherwise the result.
std::string FailureCode(const ClientOutcome& outcome) {
    // Example: an outcome whose code is empty or "0000" reads as zero, so the result goes out
    // instead, such as Code04(-3) for a result of -3.
    return ToInt(outcome.code) != 0 ? outcome.code : Code04(outcome.result);
}

void FailFee(const ClientOutcome& outcome, FeeRequest& f, std::string& reply) {
    LogOutcome(kOp, outcome);
    WriteFailureReply(reply, FailureCode(outcome), outcome.message, f.agency_code);
}

// The record families: on success the fee record is filled from the family's record by
// `fill`, and the dispatcher writes either reply. A fee that cannot be computed from the
// agency's numbers fails the check as a reply that could not be read.
template <class Fill>
int FinishFee(const ClientOutcome& outcome, FeeRequest& f, std::string& reply, Fill fill) {
    // A failed call writes its reply here and hands the client's result back unchanged.
    if (outcome.result != 0) {
        FailFee(outcome, f, reply);
        return outcome.result;
    }
    // fill runs only after a successful call. A PeerNumberError from PeerInt or CheckedAmount
    // turns the success into the UnreadableAnswer outcome; f may then be partly filled, but only
    // the failure reply goes out.
    try {
        fill();
    } catch (const PeerNumberError&) {
        const ClientOutcome unreadable = UnreadableAnswer(kFeeCheckParseText);
        FailFee(unreadable, f, reply);
        return unreadable.result;
    }
    LogOutcome(kOp, outcome);
    WriteFeeReply(reply, f);
    return 0;
}

// Each case first looks up the family's installed client (none: MissingClient writes the reply and
// gives its result), then builds the request from f and the agency's link_code and returns the
// call's result.
int CheckAtFamily(AgencyFamily family, const AgencyInfo& agency, FeeRequest& f,
                  std::string& reply) {
    const std::string& link = agency.link_code;
    switch (family) {
        case AgencyFamily::Moacall: {
            auto client = FindAgencyClient<MoacallClient>(family);
            if (!client) return MissingClient(kOp, family, f.agency_code, reply);
            MoacallFeeRequest m;
            m.req_moacall_code = link;
            m.req_order_addr1 = f.jibun_addr;
            m.req_order_addr2 = f.jibun_addr_detail1;
            m.req_order_addr3 = f.jibun_addr_detail2;
            m.req_order_addr_convert = JoinBlank(f.road_addr, f.road_addr_detail1);
            m.req_order_lat = f.gps_y;
            m.req_order_lng = f.gps_x;
            m.req_order_amount = Decimal(f.order_price);
            AgencyResultText result;
            int rc = client->DeliveryFeeCheck(m, result);
            return FinishFee(Outcome(rc, result), f, reply, [&] {
                // Moacall sends a total fee and nine extras. The extras are summed in a
                // CheckedAmount, and the base charge is the total less that sum. Example: fee
                // 4500, night 500, rain 500, the rest 0 gives extras 1000, dlvy_charge 3500 and
                // dlvy_surcharge 1000.
                CheckedAmount extras = 0;
                for (const std::string* extra :
                     {&m.res_extra_addr, &m.res_extra_distance, &m.res_extra_price,
                      &m.res_extra_rain, &m.res_extra_snow, &m.res_extra_freeze,
                      &m.res_extra_weekend, &m.res_extra_holiday, &m.res_extra_night})
                    extras += PeerInt(*extra);
                // The outer PeerInt turns the difference back into a charge; if it throws,
                // FinishFee's catch reports the answer as unreadable.
                f.dlvy_charge = PeerInt(PeerInt(m.res_delivery_fee) - extras);
                f.dlvy_surcharge = PeerInt(extras);
                f.manage_fee = PeerInt(m.res_manage_fee);
                // Kilometres in single precision, as the agency's figures have always been
                // turned into metres.
                f.distance =
                    WholeMetres(static_cast<float>(ToDouble(m.res_delivery_distance)) * 1000.0f);
                f.pickup_times = m.pickup_choices;
            });
        }
        case AgencyFamily::Vroong: {
            auto client = FindAgencyClient<VroongClient>(family);
            if (!client) return MissingClient(kOp, family, f.agency_code, reply);
            VroongFeeRequest v;
            v.test_flag = 0;
            v.branch_code = link;
            FillVroongDestination(f, v);
            AgencyErrorRecord error;
            // On success the client leaves its answer in v's own fields, which the fill below
            // reads. A failure is described in error.
            int rc = client->DeliveryFeeCheck(v, error);
            return FinishFee(Outcome(rc, error), f, reply, [&] {
                f.dlvy_charge = v.base_fee;
                f.dlvy_surcharge = v.extra_fee;
                f.distance = v.distance;
                // Vroong gives the earliest pickup; the dialog offers ten in 5-minute steps.
                f.pickup_times = PickupChoices(v.min_pickup_offset);
            });
        }
        case AgencyFamily::Daligo: {
            auto client = FindAgencyClient<DaligoClient>(family);
            if (!client) return MissingClient(kOp, family, f.agency_code, reply);
            DaligoFeeRequest d;
            d.store_id = link;
            // The jibun address is preferred, then the road address; with neither, dest_info keeps
            // its default and only the store id goes out.
            if (!f.jibun_addr.empty())
                d.dest_info = JoinBlank(f.jibun_addr, f.jibun_addr_detail1);
            else if (!f.road_addr.empty())
                d.dest_info = JoinBlank(f.road_addr, f.road_addr_detail1);
            AgencyResult result;
            int rc = client->DeliveryFeeCheck(DaligoBrandIndex(f.agency_code), d, result);
            return FinishFee(Outcome(rc, result), f, reply, [&] {
                f.dlvy_charge = d.order_cost;
                f.distance = d.distance;
                f.pickup_times = d.pick_lst;
                // Daligo separates pickup times with '/' and the reply uses ','. Example:
                // "10/20/30" becomes "10,20,30".
                for (char& c : f.pickup_times)
                    if (c == '/') c = ',';
                f.reception_status = ReceptionStatus(d.is_run, d.run_status);
            });
        }
        case AgencyFamily::Roadvoy: {
            auto client = FindAgencyClient<RoadvoyClient>(family);
            if (!client) return MissingClient(kOp, family, f.agency_code, reply);
            RoadvoyFeeRequest v;
            FillRoadvoyTarget(f, agency, v);
            AgencyResult result;
            int rc = client->DeliveryFeeCheck(v, result);
            return FinishFee(Outcome(rc, result), f, reply, [&] {
                f.dlvy_charge = v.ret_price;
                f.dlvy_surcharge = v.ret_add_price;
                f.distance = v.ret_dist;
                f.pickup_times = v.pickup_choices;
                f.reception_status = ReceptionStatus(v.ret_open, v.ret_status);
            });
        }
        case AgencyFamily::Barogo: {
            auto client = FindAgencyClient<BarogoClient>(family);
            if (!client) return MissingClient(kOp, family, f.agency_code, reply);
            BarogoFeeRequest b;
            FillBarogoTarget(f, agency, b);
            BarogoFeeResult shop;
            shop.in_shop_code = link;
            AgencyResultText result;
            int rc = client->DeliveryFeeCheck(b, result);
            // ShopInfo is asked only after the fee check succeeded, and it shares `result`, so a
            // ShopInfo failure reaches FinishFee as the check's failure. shop supplies the pickup
            // choices and the reception status.
            if (rc == 0) rc = client->ShopInfo(shop, result);
            return FinishFee(Outcome(rc, result), f, reply, [&] {
                // The original charge wins when it is non-zero. Example: org_charge "0" and
                // dvry_charge "3000" give 3000.
                const int original = PeerInt(b.org_charge);
                f.dlvy_charge = original != 0 ? original : PeerInt(b.dvry_charge);
                f.dlvy_surcharge = PeerInt(b.add_charge);
                f.distance = KilometresToMetres(b.dvry_distance);
                f.pickup_times = shop.pickup_choices;
                f.reception_status = ReceptionStatus(b.is_possible, shop.dvry_status);
            });
        }
        case AgencyFamily::CPlusNSoft: {
            auto client = FindAgencyClient<CPlusNSoftClient>(family);
            if (!client) return MissingClient(kOp, family, f.agency_code, reply);
            CPlusNSoftFeeRequest c;
            FillCPlusNSoftDestination(f, agency, c);
            AgencyResultText result;
            int rc = client->DeliveryFeeCheck(CPlusNSoftAppType(f.agency_code), c, result);
            return FinishFee(Outcome(rc, result), f, reply, [&] {
                f.dlvy_charge = PeerInt(c.rider_fee);
                f.distance = KilometresToMetres(c.ret_dist);
                // CPlusNSoft's wait_time is passed on as the pickup times exactly as received.
                f.pickup_times = c.wait_time;
            });
        }
        case AgencyFamily::Saenggakdaero: {
            auto client = FindAgencyClient<SaenggakdaeroClient>(family);
            if (!client) return MissingClient(kOp, family, f.agency_code, reply);
            // Saenggakdaero takes the whole FeeRequest, with link_code set, and writes the reply
            // itself without FinishFee. A failure reply of its own is therefore caught only by
            // DeliveryFeeCheck's last check.
            f.link_code = link;
            return client->DeliveryFeeCheck(f, agency, reply);
        }
        // These six families share one text client, which writes its own reply, as Saenggakdaero
        // does.
        case AgencyFamily::Modoocall:
        case AgencyFamily::CombineNet:
        case AgencyFamily::Beyond:
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet: {
            auto client = FindAgencyClient<TextAgencyClient>(family);
            if (!client) return MissingClient(kOp, family, f.agency_code, reply);
            f.link_code = link;
            return client->DeliveryFeeCheck(f, reply);
        }
    }
    // Reached only by a family value that no case above names.
    return NotServed(kOp, f.agency_code);
}

}  // namespace

int DeliveryFeeCheck(std::string& reply, std::string request) {
    FeeRequest f;
    CutTag(request, "AGENCY_CODE", f.agency_code);
    CutTag(request, "JIBUN_ADDR", f.jibun_addr);
    CutTag(request, "JIBUN_ADDR_DETAIL1", f.jibun_addr_detail1);
    CutTag(request, "JIBUN_ADDR_DETAIL2", f.jibun_addr_detail2);
    CutTag(request, "ROAD_ADDR", f.road_addr);
    CutTag(request, "ROAD_ADDR_DETAIL1", f.road_addr_detail1);
    CutTag(request, "ROAD_ADDR_DETAIL2", f.road_addr_detail2);
    CutTag(request, "GPS_X", f.gps_x);
    CutTag(request, "GPS_Y", f.gps_y);
    std::string price;
    CutTag(request, "ORDER_PRICE", price);
    f.order_price = ToInt(price);

    const AgencyRoute route = RouteAgencyCode(f.agency_code, kOp);
    // A Zcall route ends with 0 and leaves the reply exactly as the caller passed it in.
    if (route.kind == AgencyRoute::Kind::Zcall) return 0;
    std::optional<AgencyInfo> agency;
    // Only a family route looks up a linked agency. Any other route, and a family code with no
    // linked agency, gets the "Invalid Agency Code." reply.
    if (route.kind == AgencyRoute::Kind::Family) agency = FindLinkedAgency(f.agency_code);
    if (!agency) {
        const int result = NotServed(kOp, f.agency_code);
        WriteFailureReply(reply, Code04(result), "Invalid Agency Code.", f.agency_code);
        return result;
    }

    const int result = CheckAtFamily(route.family, *agency, f, reply);
    // Whatever path failed, a reply whose RESULT_CODE is missing or reads as zero is rewritten
    // with Code04(result), keeping its MESSAGE, because the dialog would read it as a success.
    if (result != 0 && ToInt(TaggedValue(reply, "RESULT_CODE")) == 0)
        WriteFailureReply(reply, Code04(result), TaggedValue(reply, "MESSAGE"), f.agency_code);
    return result;
}
