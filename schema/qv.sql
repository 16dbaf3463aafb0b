-- QV.mdb: the signed-in user's orders and their delivery requests (layout v1.57).
-- Date-times are texts "YYYY-MM-DD HH:MM:SS", yes/no columns 0 or 1. Keys that are compared
-- as texts compare without regard to case, as the databases of the Windows programs did.
-- s_order.print_done is 1 once every standard copy (print_state 1) of the order went out to its
-- printers, written after the last byte; start-up prints an accepted order left at 0 again.

CREATE TABLE s_order (
    order_id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_nm TEXT COLLATE NOCASE,
    app_order_id TEXT COLLATE NOCASE,
    app_order_code TEXT,
    order_datetime TEXT,
    order_get_datetime TEXT,
    order_check_datetime TEXT,
    order_submit_datetime TEXT,
    order_dlvy_datetime TEXT,
    order_cplt_datetime TEXT,
    order_cancel_datetime TEXT,
    order_book_datetime TEXT,
    app_link_code TEXT,
    app_comp_nm TEXT,
    comp_nm TEXT,
    table_nm TEXT,
    order_kind TEXT,
    paytype TEXT,
    order_check INTEGER,
    order_status TEXT COLLATE NOCASE,
    order_price TEXT,
    store_memo TEXT,
    dlvy_memo TEXT,
    cust_phone TEXT,
    menu_detail TEXT,
    coupon_nm TEXT,
    coupon_type TEXT,
    coupon_price TEXT,
    dlvy_price TEXT,
    dc_price TEXT,
    print_state INTEGER,
    print_type INTEGER,
    -- Never NULL: the report looks for "set_data = FALSE", which NULL would never match.
    set_data INTEGER NOT NULL DEFAULT 0,
    order_delivery_type TEXT,
    order_reservation_date TEXT,
    order_reservation_people TEXT,
    stemp_amount TEXT,
    point_amount TEXT,
    time_sale_amount TEXT,
    okcash_amount TEXT,
    pickup_sale_amount TEXT,
    zeropay_amount TEXT,
    adm_coupon_amount TEXT,
    adm_coupon_amount2 TEXT,
    packing_amount TEXT,
    disposable_check INTEGER,
    print_done INTEGER NOT NULL DEFAULT 0
);
-- The indexes that the start-up reads, the insert's existence check and the report of
-- completed orders go through (order_sql::kIndexes adds any of them to an older database).
CREATE INDEX s_order_app_order ON s_order (app_nm, app_order_id);
CREATE INDEX s_order_datetime ON s_order (order_datetime);
CREATE INDEX s_order_state ON s_order (order_status, order_datetime);
CREATE INDEX s_order_unsynced ON s_order (set_data, order_datetime);

CREATE TABLE s_delivery (
    dlvy_id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER,
    agc_nm TEXT,
    agc_nick TEXT,
    agc_code TEXT,
    agc_link_code TEXT COLLATE NOCASE,
    dlvy_code TEXT COLLATE NOCASE,
    dlvy_req_msg TEXT,
    dlvy_status TEXT,
    get_zentoba_addr TEXT,
    get_zentoba_road TEXT,
    jibun_addr1 TEXT,
    jibun_addr2 TEXT,
    jibun_addr3 TEXT,
    jibun_addr4 TEXT,
    jibun_addr_num TEXT,
    road_addr TEXT,
    road_addr_num TEXT,
    addr_detail TEXT,
    gps_lat TEXT,
    gps_lan TEXT,
    distance TEXT,
    reserve_time TEXT,
    prepare_time TEXT,
    cust_phone TEXT,
    order_total_price TEXT,
    prepaid_total_price TEXT,
    cash_total_price TEXT,
    card_total_price TEXT,
    dlvy_base_charge TEXT,
    dlvy_surcharge TEXT,
    rider_nm TEXT,
    rider_phone TEXT,
    dlvy_submit_datetime TEXT,
    dlvy_dispatch_datetime TEXT,
    dlvy_pickup_datetime TEXT,
    dlvy_cplt_datetime TEXT,
    dlvy_cancel_datetime TEXT
);
CREATE INDEX s_delivery_order ON s_delivery (order_id);
CREATE INDEX s_delivery_link ON s_delivery (agc_link_code, dlvy_code);

-- One row per order and delivery row; an order without a delivery row gives one row with empty
-- delivery columns. The one cust_phone column is the delivery row's when there is one (the
-- delivery part's phone), else the order's.
CREATE VIEW s_order_dlvy_view AS
SELECT
    o.order_id, o.app_nm, o.app_order_id, o.app_order_code, o.order_datetime,
    o.order_get_datetime, o.order_check_datetime, o.order_submit_datetime,
    o.order_dlvy_datetime, o.order_cplt_datetime, o.order_cancel_datetime,
    o.order_book_datetime, o.app_link_code, o.app_comp_nm, o.comp_nm, o.table_nm, o.order_kind,
    o.paytype, o.order_check, o.order_status, o.order_price, o.store_memo, o.dlvy_memo,
    CASE WHEN d.dlvy_id IS NULL THEN o.cust_phone ELSE d.cust_phone END AS cust_phone,
    o.menu_detail, o.coupon_nm, o.coupon_type, o.coupon_price, o.dlvy_price, o.dc_price,
    o.print_state, o.print_type, o.set_data, o.order_delivery_type, o.order_reservation_date,
    o.order_reservation_people, o.stemp_amount, o.point_amount, o.time_sale_amount,
    o.okcash_amount, o.pickup_sale_amount, o.zeropay_amount, o.adm_coupon_amount,
    o.adm_coupon_amount2, o.packing_amount, o.disposable_check,
    d.dlvy_id, d.agc_nm, d.agc_nick, d.agc_code, d.agc_link_code, d.dlvy_code, d.dlvy_req_msg,
    d.dlvy_status, d.get_zentoba_addr, d.get_zentoba_road, d.jibun_addr1, d.jibun_addr2,
    d.jibun_addr3, d.jibun_addr4, d.jibun_addr_num, d.road_addr, d.road_addr_num,
    d.addr_detail, d.gps_lat, d.gps_lan, d.distance, d.reserve_time, d.prepare_time,
    d.order_total_price, d.prepaid_total_price, d.cash_total_price, d.card_total_price,
    d.dlvy_base_charge, d.dlvy_surcharge, d.rider_nm, d.rider_phone, d.dlvy_submit_datetime,
    d.dlvy_dispatch_datetime, d.dlvy_pickup_datetime, d.dlvy_cplt_datetime,
    d.dlvy_cancel_datetime
FROM s_order AS o
LEFT JOIN s_delivery AS d ON d.order_id = o.order_id;
