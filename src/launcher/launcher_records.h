#pragma once
#include <string>
#include <vector>

// Zentoba Launcher's own records. They live in namespace launcher: Zentoba Plus has records
// of the same names with other members, and one program may link both.
namespace launcher {

// The launcher's copy of the account row of account.mdb. ID and PW hold the stored form
// (AES hex) after LoadAccount and before SaveAccount; the sign-in window holds them in clear
// between the two.
struct AccountRecord {
    std::string ID;
    std::string PW;
    std::string AccessID;
    std::string AccessToken;
    std::string cert_key;
    std::string login_datetime;
    int auto_login = 0;
    int mb_idx = 0;
};

// One file of the installation: a `versions` row (file_nm, cur_ver or down_ver) or a file to
// download.
struct VersionEntry {
    std::string file_name;
    std::string version;
};
using VersionList = std::vector<VersionEntry>;

// What the launcher keeps of its exchanges with the platform and the maker's platform server.
// pw_hash, hw_key, cert_key and access_token are credentials: they are sent, never logged.
struct UpdateInfo {
    std::string pw_hash;       // first 20 digits of the password's SHA-256
    std::string res_code;      // RES_CODE of the last reply, or "0014", "0015", "0016"
    std::string access_token;  // of the web login
    std::string last_error;    // the last parse failure's text
    std::string hw_key;        // first 20 digits of the hardware identifier's SHA-256
    std::string cert_key;      // CERT_KEY of the last reply
    std::string res_msg;       // RES_MSG of the last reply, or the local code's name
    std::string file_name;     // FILE_NAME of the last download reply
    std::string service_code;  // SERVICE_CODE of the last reply
    std::string access_id;     // of the web login, decimal text
    std::string page_data;     // decoded bytes of the last downloaded page
    int page = 0;              // PAGE of the last download reply
    int max_page = 0;          // MAX_PAGE of the last download reply: the index of the last page
    // PAGE and MAX_PAGE as the reply wrote them, beside the numbers read from them (empty for
    // numbers of the launcher's own): what a log line's number was read from (NumberForLog).
    std::string page_text, max_page_text;
};

}  // namespace launcher
