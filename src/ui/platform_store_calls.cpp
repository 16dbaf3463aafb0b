/*
 * Each call only logs its name via LogMissingPart and returns fixed results: -1 for sync and
 * change (reply emptied), 0 for the read.
 */
#include "ui/platform_store_calls.h"

#include "ui/main_window_services.h"

int RefreshZentobaStores(CZentoba&) {
    LogMissingPart("the platform's store sync");
    return -1;
}

int ReadZentobaStoreState(CZentoba&) {
    LogMissingPart("the platform's store state read");
    return 0;
}

int ChangeZentobaStoreState(CZentoba&, int, std::string& reply) {
    LogMissingPart("the platform's store state change");
    reply.clear();
    return -1;
}
