#pragma once
// The signed-in account and the store's order-app link of the platform targets.
#include <memory>

#include "core/session_records.h"
#include "core/settings_records.h"

inline CZentoba FuzzAccount() {
    CZentoba account;
    account.AccessID = "12345";
    account.AccessToken = "tok-fuzz";
    account.mb_idx = "501";
    account.cert_key = "CERT-FUZZ";
    return account;
}

// The store "77" linked to the app.
inline AppList FuzzAppLinks() {
    AppList apps;
    auto app = std::make_unique<AppRecord>();
    app->link_code = "77";
    app->comp_nm = "분식나라";
    apps.push_back(std::move(app));
    return apps;
}
