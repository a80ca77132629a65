// Names are folded as the engine folds them: the 26 letters and nothing else, so the characters
// beside the alphabet's ends, which differ from letters by the same bit, stay apart.
#include <gtest/gtest.h>

#include <string>

#include "io/letter_case.h"

namespace tess::test {
namespace {

TEST(LetterCase, FoldsTheLettersOnly) {
    EXPECT_EQ(lowerAscii("AZaz@[`{09_-"), "azaz@[`{09_-");
    EXPECT_EQ(std::string(1, upperAscii('z')) + upperAscii('a') + upperAscii('{') + upperAscii('`'), "ZA{`");
    // A UTF-8 name keeps its bytes ("Ärger").
    EXPECT_EQ(lowerAscii("\xc3\x84RGER"), "\xc3\x84rger");
}

TEST(LetterCase, ComparesWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Footman.BLP", "footman.blp", true},
        {"Z", "z", true},
        {"A", "a", true},
        {"[", "{", false},  // 0x5b and 0x7b: one bit apart, as 'Z' and 'z' are 0x20 apart
        {"@", "`", false},
        {"\xc3\x84", "\xc3\xa4", false},
        {"ab", "abc", false},
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(endsWithIgnoringCase("unit.PK3", ".pk3"));
    EXPECT_TRUE(endsWithIgnoringCase(".pk3", ".PK3"));
    EXPECT_FALSE(endsWithIgnoringCase("pk3", ".pk3"));
    EXPECT_FALSE(endsWithIgnoringCase("unit.pk{", ".pk["));
}

}  // namespace
}  // namespace tess::test
