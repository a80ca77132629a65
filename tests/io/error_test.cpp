// The one-line messages errors print as.
#include <gtest/gtest.h>

#include <cerrno>

#include "io/error.h"

namespace tess {
namespace {

// An empty path is left out or, for an unsupported version, replaced by "the file"; a missing
// detail leaves no trailing colon.
TEST(Error, MessageSaysWhatFailedWhereAndWhy) {
    Error truncated(ErrorCode::Truncated, "m.mdx", "the GEOS chunk runs past the end");
    truncated.offset = 1200;
    Error atStart(ErrorCode::CannotRead, "", "Input/output error");
    // Zero is a real position: the expected text says "at byte 0", while errors whose offset is
    // never set name no byte, so the two states must stay distinct.
    atStart.offset = 0;
    const struct {
        Error error;
        const char* message;
    } cases[] = {
        {Error::fromErrno(ErrorCode::CannotWrite, "out/w.md3", EACCES), "cannot write out/w.md3: Permission denied"},
        {Error::fromErrno(ErrorCode::CannotRead, "m.mdx", EISDIR), "cannot read m.mdx: Is a directory"},
        {truncated, "m.mdx ends early at byte 1200: the GEOS chunk runs past the end"},
        {atStart, "cannot read at byte 0: Input/output error"},
        {Error(ErrorCode::NotMdx, "a.txt"), "a.txt is not an MDX file"},
        {Error(ErrorCode::UnsupportedVersion, "", "1000"), "the file has an unsupported version: 1000"},
        {Error(ErrorCode::NoSuchSequence, "m.mdx", "Walk"), "no such sequence in m.mdx: Walk"},
        {Error(ErrorCode::NoSuchGeoset, "", "7"), "no such geoset: 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
    // Index 0 is the EACCES row, so that row has to stay first.
    EXPECT_EQ(cases[0].error.systemError, EACCES);
}

}  // namespace
}  // namespace tess
