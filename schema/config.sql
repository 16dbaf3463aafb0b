-- config.mdb: the lists of agency and order-app names a store can link, the installed
-- files' versions and the update hand-over flag; shared by Zentoba Plus and Zentoba Launcher.

-- align: the group under which the agency page offers a name (1 to 4, in that order).
CREATE TABLE dlvy_agc_nm (
    align INTEGER,
    agency_name TEXT,
    enable TEXT COLLATE NOCASE
);

CREATE TABLE app_nm (
    app_name TEXT,
    enable TEXT COLLATE NOCASE
);

CREATE TABLE versions (
    file_nm TEXT COLLATE NOCASE,
    cur_ver TEXT,
    down_ver TEXT,
    runnable INTEGER
);

-- 1 after the user accepted an update in Zentoba Plus: the launcher then signs in at once.
CREATE TABLE update_check (
    state INTEGER
);
INSERT INTO update_check (state) VALUES (0);

-- The store's own riders, first in the agency box: linked without a code and without asking
-- any agency (alias and code "직접배달"); an order the detail gives them goes nowhere.
INSERT INTO dlvy_agc_nm (align, agency_name, enable) VALUES
    (1, '== 직접배달 ==', 'Y');

-- Every agency name the delivery dispatch can route, in its routing order: group 1 the
-- agencies with an interface of their own (Moacall, Vroong, Daligo, Roadvoy, Barogo,
-- CPlusNSoft, Saenggakdaero), group 2 Modoocall, CombineNet and Beyond, group 3 Delion and
-- the maker's agency relay, group 4 MannaPlanet.
INSERT INTO dlvy_agc_nm (align, agency_name, enable) VALUES
    (1, '모아콜', 'Y'),
    (1, '와따', 'Y'),
    (1, '토마토딜리버리', 'Y'),
    (1, '부릉', 'Y'),
    (1, '달리고', 'Y'),
    (1, '슈퍼히어로', 'Y'),
    (1, '티앤비', 'Y'),
    (1, '젠딜리', 'Y'),
    (1, '칸', 'Y'),
    (1, '샵앤콜', 'Y'),
    (1, '블랙링크', 'Y'),
    (1, '배달청이', 'Y'),
    (1, '영웅배송', 'Y'),
    (1, '국민라이더스', 'Y'),
    (1, '국대라이더스', 'Y'),
    (1, '푸드바이크', 'Y'),
    (1, '베스트웨이', 'Y'),
    (1, '로드보이', 'Y'),
    (1, '바로고', 'Y'),
    (1, '해드림', 'Y'),
    (1, '디플러스', 'Y'),
    (1, '빨리와', 'Y'),
    (1, '생각대로', 'Y');
INSERT INTO dlvy_agc_nm (align, agency_name, enable) VALUES
    (2, '모두의콜', 'Y'),
    (2, '스파이더', 'Y'),
    (2, '행복배달', 'Y'),
    (2, '배달로나라를구하신', 'Y'),
    (2, '자바라', 'Y'),
    (2, '행복콜', 'Y'),
    (2, '빠른배송v2', 'Y'),
    (2, '빠른배송', 'Y'),
    (2, '스피드딜리버리', 'Y'),
    (2, '비욘드딜리버리', 'Y'),
    (2, '최강배달', 'Y'),
    (2, '워밍업', 'Y'),
    (2, '레몬콜', 'Y'),
    (2, '키친딜리버리', 'Y'),
    (2, '배달의전설', 'Y');
INSERT INTO dlvy_agc_nm (align, agency_name, enable) VALUES
    (3, '딜리온', 'Y'),
    (3, '인터딜리버리', 'Y'),
    (3, '배달요', 'Y'),
    (3, '배달히어로', 'Y'),
    (3, '배달고수', 'Y'),
    (3, '배달대학교', 'Y'),
    (3, '팩트원', 'Y'),
    (3, '딜버', 'Y'),
    (3, '행복통', 'Y'),
    (3, '해피콜', 'Y'),
    (3, '베스트콜', 'Y'),
    (3, '베스트서비스', 'Y'),
    (3, '리드콜', 'Y'),
    (3, '콜이오', 'Y');
INSERT INTO dlvy_agc_nm (align, agency_name, enable) VALUES
    (4, '이어드림', 'Y'),
    (4, '날라가', 'Y'),
    (4, '공유다', 'Y'),
    (4, '윈윈파트너', 'Y'),
    (4, '로드파일럿', 'Y'),
    (4, '런', 'Y'),
    (4, '만나플래닛', 'Y'),
    (4, '만나제트콜', 'Y');

-- The order apps whose orders the program takes and shows in their own colours.
INSERT INTO app_nm (app_name, enable) VALUES
    ('배달의민족', 'Y'),
    ('요기요', 'Y'),
    ('배달통', 'Y'),
    ('위메프오', 'Y'),
    ('페이캐스트', 'Y');
