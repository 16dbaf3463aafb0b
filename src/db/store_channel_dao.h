#pragma once
#include <string>

// The store code of the Kakao order channel: the row of s_status whose oper_code is 'kakao',
// in QVST.mdb of the program folder (not the user's folder), through a connection of its own.
// Only the channel's dormant store-code dialog writes it.

// With a code: updates the row's store_code, or inserts ('kakao', code, '0', '', '', '0') when
// there is none; an empty code writes nothing. DaoOk; DaoNotOpened with "%s 파일을 찾을 수
// 없습니다." when the file is missing or does not open; DaoFailed ("[%d] %s") for a statement
// that failed.
int SaveKakaoStoreCode(std::string& errorText, const std::string& storeCode);
