// What parcelo-cli hides in the texts it prints.

#include "cli/cli_context.h"

#include <gtest/gtest.h>

namespace parcelo::cli {
namespace {

TEST(CliContextTest, MaskHidesThePasswordOfEachUrlAndNothingElse) {
    EXPECT_EQ(CliContext::Mask("'ftp://alice:Authentication@host:21/x' failed: 530 Authentication failed."),
              "'ftp://alice:***@host:21/x' failed: 530 Authentication failed.");
    EXPECT_EQ(CliContext::Mask("ftp://a:p@ss@h/ and FTP://b:q@h2"), "ftp://a:***@h/ and FTP://b:***@h2");
    // No password, or no account at all: nothing to hide.
    for (const char* text : {"ftp://alice@host/x:y@z", "ftp://host:21/a@b", "530 secret: x@y", "://"}) {
        EXPECT_EQ(CliContext::Mask(text), text);
    }
}

TEST(CliContextTest, ReadableSaysEachPrefixOnce) {
    EXPECT_EQ(CliContext::Readable("Ftp error:  Ftp: 530 Login incorrect."), "Ftp error: 530 Login incorrect.");
    EXPECT_EQ(CliContext::Readable("cannot log in to ftp://h/: Ftp: 530 No."), "cannot log in to ftp://h/: 530 No.");
    EXPECT_EQ(CliContext::Readable("Ftp: Aborted by user"), "Aborted by user");
    EXPECT_EQ(CliContext::Readable("Read access error:  Fail to open /a"), "Read access error: Fail to open /a");
    // The word elsewhere stays.
    EXPECT_EQ(CliContext::Readable("no such file: /Ftp: x/Ftp.txt"), "no such file: /Ftp: x/Ftp.txt");
}

}  // namespace
}  // namespace parcelo::cli
