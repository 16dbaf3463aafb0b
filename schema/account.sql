-- account.mdb: the signed-in account that Zentoba Launcher hands to Zentoba Plus. ID and PW
-- hold the member id and password as AES-128-CBC lower-case hex; the launcher keeps one row.

CREATE TABLE account (
    ID TEXT COLLATE NOCASE,
    PW TEXT,
    AccessID TEXT,
    AccessToken TEXT,
    mb_idx INTEGER,
    cert_key TEXT,
    auto_login INTEGER,
    -- The launcher's insert leaves it out: local time of the insert.
    login_datetime TEXT DEFAULT (datetime('now', 'localtime'))
);
