// The tagged texts between screens, main window and dispatchers: reading any text, a value
// written and read back unchanged, and a delivery request read from its tags.
#include <cstdlib>

#include "core/tagged_text.h"
#include "dispatch/delivery_request.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string& text = input.Text();
    for (const char* name : {"RESULT_CODE", "MESSAGE", "AGENCY_CODE", "DLVY_CODE", "MEMO", ""})
        TaggedValue(text, name);

    // Whatever a value holds, it comes back as it went in, also beside other elements.
    std::string written;
    AppendTag(written, "RESULT_CODE", "0000");
    AppendTag(written, "MEMO", text);
    AppendTag(written, "DLVY_CODE", "RLY1");
    if (TaggedValue(written, "MEMO") != text || TaggedValue(written, "DLVY_CODE") != "RLY1")
        std::abort();

    DeliveryRequest request;
    dispatch::FillFromTags(request, text, true);
    return 0;
}
