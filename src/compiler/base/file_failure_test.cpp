/*
 * Pins the exact wording of both file_failure forms, including the system's own reason texts.
 */
#include "base/file_failure.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(FileFailure, NamesTheActionThePathAndTheReason) {
    errno = ENOSPC;
    EXPECT_EQ(file_failure("unable to write", "/out/game.zip"),
              "unable to write /out/game.zip: No space left on device");
    // With errno 0 the colon and the reason are both left out, not printed as "Success".
    errno = 0;
    EXPECT_EQ(file_failure("unable to write", "/out/game.zip"), "unable to write /out/game.zip");
    // The exception's own text puts the path last, in brackets; the result must have it before the
    // reason.
    const std::filesystem::filesystem_error denied("cannot create directories", "/a/b",
                                                   std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(file_failure(denied), "cannot create directories /a/b: Permission denied");
    // Two paths are joined by "to", source first.
    const std::filesystem::filesystem_error copy("cannot copy file", "/a", "/b",
                                                 std::make_error_code(std::errc::no_space_on_device));
    EXPECT_EQ(file_failure(copy), "cannot copy file /a to /b: No space left on device");
}

} // namespace
} // namespace ZOQ::Compiler
