/*
 * Checks that AppendTag writes a named element with its value escaped and that TaggedValue reads
 * back, unescaped, the value of the first complete element of that name. Any value, even one
 * holding markup, closing tags or entities, survives the round trip.
 */
#include "core/tagged_text.h"

#include <gtest/gtest.h>

TEST(TaggedText, ValuesSurviveTheRoundTripWhateverTheyHold) {
    const std::string values[] = {
        "", "plain 값", "a<b>c", "</MESSAGE>", "&amp; stays &amp;", "<MESSAGE>x</MESSAGE>", "&lt;"};
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        std::string text;
        AppendTag(text, "RESULT_CODE", "0000");
        AppendTag(text, "MESSAGE", value);
        AppendTag(text, "ORDER_CODE", "77");
        EXPECT_EQ(TaggedValue(text, "MESSAGE"), value);
        EXPECT_EQ(TaggedValue(text, "RESULT_CODE"), "0000");
        EXPECT_EQ(TaggedValue(text, "ORDER_CODE"), "77");
    }
}

TEST(TaggedText, WritesEscapedElementsWithoutSeparators) {
    std::string text = "head";
    AppendTag(text, "A", "x&y<z>");
    AppendTag(text, "B", "");
    EXPECT_EQ(text, "head<A>x&amp;y&lt;z&gt;</A><B></B>");
}

TEST(TaggedText, ReadsTheFirstElementAndNothingForAMissingOrOpenOne) {
    EXPECT_EQ(TaggedValue("<A>1</A><A>2</A>", "A"), "1");
    EXPECT_EQ(TaggedValue("<A>1</A>", "B"), "");
    EXPECT_EQ(TaggedValue("<A>1", "A"), "");
    // The element "AB" is not taken for "A": the read skips it and finds the later exact name.
    EXPECT_EQ(TaggedValue("<AB>1</AB><A>2</A>", "A"), "2");
    // Text written by hand with a lone "&" reads back as it stands.
    EXPECT_EQ(TaggedValue("<A>R&D &amp</A>", "A"), "R&D &amp");
}
