// parcelo-cli and symbolic links, on both ends of a transfer, against the
// pyftpdlib server.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

class CliLinksTest : public FtpServerTest {
protected:
    std::string Url(const std::string& path) const {
        return "ftp://alice:secret@127.0.0.1:" + std::to_string(server.GetPort()) + path;
    }

    TempDir local;
};

TEST_F(CliLinksTest, AnUploadSkipsLinksWithACountedLineUnlessTheyAreFollowed) {
    WriteFile(local / "outside/id_ed25519", "private key");
    WriteFile(local / "site/index.html", "home");
    fs::create_symlink(local / "outside/id_ed25519", local / "site/key");
    const CliResult plain = RunCli({"upload", local / "site", Url("/in/")});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(ReadFile(server.Path("in/site/index.html")), "home");
    EXPECT_FALSE(fs::exists(server.Path("in/site/key")));
    EXPECT_NE(plain.err.find("1 skipped"), std::string::npos) << plain.err;

    const CliResult followed = RunCli({"upload", "--follow-links", local / "site", Url("/again/")});
    EXPECT_EQ(followed.status, 0) << followed.err;
    EXPECT_EQ(ReadFile(server.Path("again/site/key")), "private key");
}

TEST_F(CliLinksTest, ADownloadIsNotWrittenThroughALinkInTheDestination) {
    WriteFile(server.Path("pub/sub/x.txt"), "from the server");
    WriteFile(server.Path("pub/y.txt"), "y");
    WriteFile(local / "outside/x.txt", "precious");
    fs::create_directories(local / "got/pub");
    fs::create_symlink(local / "outside", local / "got/pub/sub");
    const CliResult down = RunCli({"download", Url("/pub/"), local / "got"});
    EXPECT_EQ(down.status, 1);
    EXPECT_NE(down.err.find("link in the destination"), std::string::npos) << down.err;
    EXPECT_EQ(ReadFile(local / "outside/x.txt"), "precious");
    EXPECT_EQ(ReadFile(local / "got/pub/y.txt"), "y");
}

}  // namespace
}  // namespace velmora::test
