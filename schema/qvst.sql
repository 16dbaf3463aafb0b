-- QVST.mdb: the signed-in user's settings: stores, agency links, order-app links, printers,
-- who calls the delivery agencies, and the store channel's code.

CREATE TABLE s_comp (
    comp_id INTEGER PRIMARY KEY AUTOINCREMENT,
    comp_nm TEXT COLLATE NOCASE,
    biz_no TEXT,
    owner_nm TEXT,
    shop_phone TEXT,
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
    -- "YYYY-MM-DD HH:MM:SS.mmm": orders stores of one name by age.
    create_datetime TEXT,
    mb_link_code TEXT COLLATE NOCASE,
    delivery_type TEXT,
    packing_discount TEXT,
    reservation_people_cnt TEXT,
    -- The store page inserts stores without it; they must load again.
    comp_enable INTEGER DEFAULT 1
);

CREATE TABLE s_dlvy (
    dlvy_id INTEGER PRIMARY KEY AUTOINCREMENT,
    comp_id INTEGER,
    agency_code TEXT COLLATE NOCASE,
    agency_name TEXT,
    agency_nick TEXT,
    link_code TEXT,
    deposit INTEGER,
    deposit_use INTEGER,
    net_auth_key TEXT,
    shop_id TEXT,
    shop_pw TEXT,
    link_state TEXT COLLATE NOCASE
);

CREATE TABLE s_app (
    app_id INTEGER PRIMARY KEY AUTOINCREMENT,
    comp_id INTEGER,
    app_code TEXT COLLATE NOCASE,
    app_name TEXT,
    app_comp_nm TEXT,
    link_code TEXT COLLATE NOCASE,
    net_auth_key TEXT,
    shop_id TEXT,
    shop_pw TEXT,
    -- The order-app page inserts links without these; a new link is closed and in use.
    is_open INTEGER DEFAULT 0,
    comp_enable INTEGER DEFAULT 1
);

CREATE TABLE s_prt (
    prt_id INTEGER PRIMARY KEY AUTOINCREMENT,
    comp_id INTEGER,
    default_ch_cnt INTEGER,
    default_rc_cnt INTEGER,
    com_no TEXT COLLATE NOCASE,
    baudrate TEXT,
    font_sz_ch_title INTEGER,
    font_bd_ch_title INTEGER,
    font_sz_ch_order_no INTEGER,
    font_bd_ch_order_no INTEGER,
    font_sz_ch_dist_tb INTEGER,
    font_bd_ch_dist_tb INTEGER,
    font_sz_ch_date INTEGER,
    font_bd_ch_date INTEGER,
    font_sz_ch_main_menu INTEGER,
    font_bd_ch_main_menu INTEGER,
    font_sz_ch_opt_menu INTEGER,
    font_bd_ch_opt_menu INTEGER,
    font_sz_rc_title INTEGER,
    font_bd_rc_title INTEGER,
    font_sz_rc_head INTEGER,
    font_bd_rc_head INTEGER,
    font_sz_rc_order_no INTEGER,
    font_bd_rc_order_no INTEGER,
    font_sz_rc_dist_tb INTEGER,
    font_bd_rc_dist_tb INTEGER,
    font_sz_rc_date INTEGER,
    font_bd_rc_date INTEGER,
    font_sz_rc_cust_tel INTEGER,
    font_bd_rc_cust_tel INTEGER,
    font_sz_rc_cust_old_addr INTEGER,
    font_bd_rc_cust_old_addr INTEGER,
    font_sz_rc_cust_new_addr INTEGER,
    font_bd_rc_cust_new_addr INTEGER,
    font_sz_rc_store_memo INTEGER,
    font_bd_rc_store_memo INTEGER,
    font_sz_rc_dlvy_memo INTEGER,
    font_bd_rc_dlvy_memo INTEGER,
    font_sz_rc_main_menu INTEGER,
    font_bd_rc_main_menu INTEGER,
    font_sz_rc_opt_menu INTEGER,
    font_bd_rc_opt_menu INTEGER,
    font_sz_rc_sum_price INTEGER,
    font_bd_rc_sum_price INTEGER,
    font_sz_rc_tail INTEGER,
    font_bd_rc_tail INTEGER,
    font_sz_rc_origin INTEGER,
    font_bd_rc_origin INTEGER,
    font_sz_rc_app INTEGER,
    font_bd_rc_app INTEGER,
    is_storeinfo_use INTEGER,
    is_head_use INTEGER,
    head_text TEXT,
    is_tail_use INTEGER,
    tail_text TEXT,
    is_origin_use INTEGER,
    origin_text TEXT
);

-- Who calls the delivery agencies: 1 the shop's point-of-sale program, 0 this program.
CREATE TABLE qvst (
    b_delivery INTEGER DEFAULT 0
);
INSERT INTO qvst (b_delivery) VALUES (0);

-- The store channel's store code; its writer fills a new row as ('kakao', code, '0', '', '',
-- '0') and reads only the first two columns.
CREATE TABLE s_status (
    oper_code TEXT COLLATE NOCASE,
    store_code TEXT,
    oper_state TEXT,
    oper_id TEXT,
    oper_key TEXT,
    oper_use TEXT
);

CREATE VIEW dlvy_view AS
SELECT d.dlvy_id, d.comp_id, c.comp_nm, d.agency_code, d.agency_name, d.agency_nick,
       d.link_code, d.deposit, d.deposit_use, d.net_auth_key, d.shop_id, d.shop_pw,
       d.link_state
FROM s_dlvy AS d
LEFT JOIN s_comp AS c ON c.comp_id = d.comp_id;

-- The linked agencies with the address and phone of their store. Reception status, pickup
-- times and delay come from the agencies' answers, not from a table: they read empty.
CREATE VIEW comp_dlvy_view AS
SELECT d.dlvy_id, d.comp_id, c.comp_nm, d.agency_code, d.agency_name, d.agency_nick,
       d.link_code, d.deposit, '' AS reception_status, '' AS pickup_times,
       c.jibun_addr1, c.jibun_addr2, c.jibun_addr3, c.jibun_addr4, c.jibun_addr_num,
       c.road_addr, c.road_addr_num, c.addr_detail, c.gps_lat, c.gps_lan, c.shop_phone,
       '' AS delay, d.link_state
FROM s_dlvy AS d
LEFT JOIN s_comp AS c ON c.comp_id = d.comp_id;

CREATE VIEW app_view AS
SELECT a.app_id, a.comp_id, c.comp_nm, a.app_code, a.app_name, a.app_comp_nm, a.link_code,
       a.net_auth_key, a.shop_id, a.shop_pw, a.is_open, a.comp_enable
FROM s_app AS a
LEFT JOIN s_comp AS c ON c.comp_id = a.comp_id;

CREATE VIEW prt_view AS
SELECT p.*, c.comp_nm
FROM s_prt AS p
LEFT JOIN s_comp AS c ON c.comp_id = p.comp_id;
