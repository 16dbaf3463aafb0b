/*
 * Declares a gMock class for each agency family's order client, overriding its base's methods with
 * MOCK_METHOD so that each test sets the answers through EXPECT_CALL or ON_CALL. A test installs
 * one for a family through the fixture and then drives the dispatcher. The dispatcher hands in its
 * request structures and out-parameters by non-const reference, so a test's action can read what
 * was sent and write back what the agency answered. Every method returns int, taken as the call's
 * result: 0 when the agency took it, and otherwise a failure code such as 2001, 12002 or 500.
 */
#pragma once
#include <gmock/gmock.h>

#include "dispatch/agency_clients.h"

// Agency clients that answer as each test tells them and record what the dispatcher sent.

class MockMoacall : public MoacallClient {
  public:
    MOCK_METHOD(int, DeliveryFeeCheck, (MoacallFeeRequest&, AgencyResultText&), (override));
    // The std::string& is where the client leaves the request text it sent; the dispatcher masks
    // it, encrypts it and logs it under DLVY_REQ_MSG or DLVY_MOD_MSG.
    MOCK_METHOD(int, DeliverySubmit, (MoacallDeliveryRequest&, std::string&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, StatusSubmit, (MoacallDeliveryRequest&, AgencyResultText&), (override));
    MOCK_METHOD(int, DeliveryModify, (MoacallDeliveryRequest&, std::string&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, DeliveryCancel, (MoacallCancelRequest&, AgencyResultText&), (override));
    MOCK_METHOD(int, StatusCancel, (MoacallCancelRequest&, AgencyResultText&), (override));
    MOCK_METHOD(int, DeliveryStatusSearch, (MoacallStatusRequest&, AgencyResultText&), (override));
};

// Failures come back through AgencyErrorRecord: the test's error_code, for example "E7", becomes
// the reply's RESULT_CODE, and its error_message goes into the reply's message.
class MockVroong : public VroongClient {
  public:
    MOCK_METHOD(int, DeliveryFeeCheck, (VroongFeeRequest&, AgencyErrorRecord&), (override));
    MOCK_METHOD(int, DeliverySubmit, (VroongSubmitRequest&, std::string&, AgencyErrorRecord&),
                (override));
    // A modify goes out as one call for each change, with exactly one of dest_address_flag,
    // recipient_phone_flag or payment_flag set. The first nonzero answer ends the calls. The texts
    // of the calls that were taken are joined one per line for the log.
    MOCK_METHOD(int, DeliveryModify, (VroongModifyRequest&, std::string&, AgencyErrorRecord&),
                (override));
    MOCK_METHOD(int, DeliveryCancel, (VroongCancelRequest&, AgencyErrorRecord&), (override));
    MOCK_METHOD(int, DeliveryStatusSearch, (VroongStatusRequest&, AgencyErrorRecord&), (override));
};

// Tests match the leading int as given (1 for DeliveryModify), and do not interpret it.
class MockDaligo : public DaligoClient {
  public:
    MOCK_METHOD(int, DeliveryFeeCheck, (int, DaligoFeeRequest&, AgencyResult&), (override));
    MOCK_METHOD(int, DeliverySubmit, (int, DaligoSubmitRequest&, std::string&, AgencyResult&),
                (override));
    // An action may rewrite the request, such as order_id. The reply then carries the new code,
    // while the order keeps the code it was called with.
    MOCK_METHOD(int, DeliveryModify, (int, DaligoModifyRequest&, std::string&, AgencyResult&),
                (override));
    MOCK_METHOD(int, DeliveryCancel, (int, DaligoCancelRequest&, AgencyResult&), (override));
    MOCK_METHOD(int, DeliveryStatusSearch, (int, DaligoStatusRequest&, AgencyResult&), (override));
};

class MockRoadvoy : public RoadvoyClient {
  public:
    MOCK_METHOD(int, DeliveryFeeCheck, (RoadvoyFeeRequest&, AgencyResult&), (override));
    MOCK_METHOD(int, DeliverySubmit, (RoadvoyDeliveryRequest&, std::string&, AgencyResult&),
                (override));
    MOCK_METHOD(int, DeliveryModify, (RoadvoyDeliveryRequest&, std::string&, AgencyResult&),
                (override));
    MOCK_METHOD(int, DeliveryCancel, (RoadvoyCancelRequest&, AgencyResult&), (override));
    MOCK_METHOD(int, DeliveryStatusSearch, (RoadvoyStatusRequest&, AgencyResult&), (override));
};

class MockBarogo : public BarogoClient {
  public:
    MOCK_METHOD(int, DeliveryFeeCheck, (BarogoFeeRequest&, AgencyResultText&), (override));
    MOCK_METHOD(int, ShopInfo, (BarogoFeeResult&, AgencyResultText&), (override));
    MOCK_METHOD(int, DeliverySubmit, (BarogoDeliveryRequest&, std::string&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, DeliveryModify, (BarogoModifyRequest&, std::string&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, DeliveryCancel, (BarogoCancelRequest&, AgencyResultText&), (override));
    MOCK_METHOD(int, DeliveryStatusSearch, (BarogoStatusRequest&, AgencyResultText&), (override));
};

// The leading int is matched as 2 in both submit and modify expectations. For PAY_TYPE 1,
// pay_method is sent as "0" on submit and "1" on modify.
class MockCPlusNSoft : public CPlusNSoftClient {
  public:
    MOCK_METHOD(int, DeliveryFeeCheck, (int, CPlusNSoftFeeRequest&, AgencyResultText&), (override));
    MOCK_METHOD(int, DeliverySubmit,
                (int, CPlusNSoftSubmitRequest&, std::string&, AgencyResultText&), (override));
    MOCK_METHOD(int, DeliveryModify,
                (int, CPlusNSoftModifyRequest&, std::string&, AgencyResultText&), (override));
    MOCK_METHOD(int, DeliveryCancel, (int, CPlusNSoftCancelRequest&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, DeliveryStatusSearch, (int, CPlusNSoftStatusRequest&, AgencyResultText&),
                (override));
};

// The reply string is tagged text that the action fills, such as RESULT_CODE, MESSAGE and
// DLVY_CODE. With an expectation but no action, gMock returns 0 and leaves the reply empty.
class MockTextAgency : public TextAgencyClient {
  public:
    MOCK_METHOD(int, DeliveryFeeCheck, (FeeRequest&, std::string&), (override));
    MOCK_METHOD(int, DeliverySubmit, (DeliveryRequest&, std::string&), (override));
    MOCK_METHOD(int, DeliveryModify, (DeliveryRequest&, std::string&), (override));
    MOCK_METHOD(int, DeliveryCancel, (DeliveryCancelRequest&, std::string&), (override));
    MOCK_METHOD(int, DeliveryStatusSearch, (DeliveryStatusRecord&, std::string&), (override));
};

class MockSaenggakdaero : public SaenggakdaeroClient {
  public:
    // AgencyInfo is taken by value, so an action only sees a copy, and its changes to it never
    // reach the dispatcher.
    MOCK_METHOD(int, DeliveryFeeCheck, (FeeRequest&, AgencyInfo, std::string&), (override));
    MOCK_METHOD(int, DeliverySubmit, (DeliveryRequest&, AgencyInfo, std::string&), (override));
    MOCK_METHOD(int, DeliveryModify, (DeliveryRequest&, AgencyInfo, std::string&), (override));
    // The OrderRecord is also passed by value, so a cancel action can inspect the order but cannot
    // change the caller's record.
    MOCK_METHOD(int, DeliveryCancel,
                (DeliveryCancelRequest&, AgencyInfo, OrderRecord, std::string&), (override));
    MOCK_METHOD(int, DeliveryStatusSearch, (DeliveryStatusRecord&, AgencyInfo, std::string&),
                (override));
};
