// parcelo-cli mirror against the pyftpdlib server, which logs every command
// it receives: what was sent is counted at the server.

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

class CliMirrorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.GetError(); }

    std::string Url(const std::string& path) const {
        return "ftp://alice:secret@127.0.0.1:" + std::to_string(server.GetPort()) + path;
    }

    TempDir local;
    TempDir logs;
    FtpServer server{{.commandLog = logs / "commands"}};
};

TEST_F(CliMirrorTest, UploadPrintsEachActionAndAnUnchangedRunSendsNothing) {
    WriteFile(local / "site/index.html", "<p>home</p>");
    WriteFile(local / "site/img/logo.png", RandomBytes(20000, 5));
    const CliResult first = RunCli({"mirror", local / "site", Url("/www")});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("+ index.html\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("+ img/logo.png\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Sent 2 files"), std::string::npos) << first.out;
    EXPECT_EQ(server.Received("STOR"), 2);
    std::string difference;
    EXPECT_TRUE(SameTree(local / "site", server.Path("www"), difference)) << difference;

    const CliResult second = RunCli({"mirror", local / "site", Url("/www/")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "Sent 0 files (0 bytes), skipped 2 unchanged, deleted 0\n");
    EXPECT_EQ(server.Received("STOR"), 2);
}

// With a job database the next run goes by the record of the last one: the
// server is not asked for a single listing.
TEST_F(CliMirrorTest, AJobDatabaseSparesTheNextRunItsListing) {
    const std::string db = local / "jobs.db";
    ASSERT_EQ(RunCli({"db", "init", "--db", db}).status, 0);
    WriteFile(local / "site/index.html", "<p>home</p>");
    WriteFile(local / "site/img/logo.png", RandomBytes(20000, 5));
    ASSERT_EQ(RunCli({"mirror", "--db", db, local / "site", Url("/www/")}).status, 0);
    const int listings = server.Received("MLSD") + server.Received("LIST");
    EXPECT_GT(listings, 0);

    WriteFile(local / "site/index.html", "<p>home, again</p>");
    const CliResult second = RunCli({"mirror", "--db", db, local / "site", Url("/www/")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "~ index.html\nSent 1 files (18 bytes), skipped 1 unchanged, deleted 0\n");
    EXPECT_EQ(server.Received("MLSD") + server.Received("LIST"), listings);
    EXPECT_EQ(server.Received("STOR"), 3);
    std::string difference;
    EXPECT_TRUE(SameTree(local / "site", server.Path("www"), difference)) << difference;

    EXPECT_EQ(RunCli({"mirror", "--db", local / "none.db", local / "site", Url("/www/")}).status, 1);
}

TEST_F(CliMirrorTest, DryRunPrintsWhatDeleteWouldDoAndChangesNothing) {
    WriteFile(local / "site/a.txt", "a");
    WriteFile(local / "site/c.txt", "c");
    WriteFile(server.Path("www/a.txt"), "an old a");
    WriteFile(server.Path("www/c.txt"), "c");
    WriteFile(server.Path("www/old/b.txt"), "b");
    const CliResult dry = RunCli({"mirror", "--delete", "--dry-run", local / "site", Url("/www/")});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "~ a.txt\n- old/b.txt\n- old/\nWould send 1 files (1 bytes), skipped 1 unchanged, would delete 2\n");
    EXPECT_EQ(ReadFile(server.Path("www/a.txt")), "an old a");
    EXPECT_TRUE(fs::exists(server.Path("www/old/b.txt")));
    EXPECT_EQ(server.Received("STOR") + server.Received("DELE") + server.Received("RMD"), 0);

    const CliResult real = RunCli({"mirror", "--delete", local / "site", Url("/www/")});
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.out, "~ a.txt\n- old/b.txt\n- old/\nSent 1 files (1 bytes), skipped 1 unchanged, deleted 2\n");
    std::string difference;
    EXPECT_TRUE(SameTree(local / "site", server.Path("www"), difference)) << difference;
}

TEST_F(CliMirrorTest, AnEmptySourceDeletesNothingUnlessForced) {
    fs::create_directories(local / "unmounted");
    for (const char* name : {"a", "b", "c"}) WriteFile(server.Path(std::string("www/") + name + ".txt"), name);
    const CliResult refused = RunCli({"mirror", "--delete", local / "unmounted", Url("/www/")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the source is empty"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--force-delete"), std::string::npos) << refused.err;
    EXPECT_EQ(server.Received("DELE"), 0);
    EXPECT_NE(refused.out.find("deleted 0"), std::string::npos) << refused.out;

    EXPECT_EQ(RunCli({"mirror", "--delete", "--max-delete", "2", local / "unmounted", Url("/www/")}).status, 1);
    EXPECT_EQ(server.Received("DELE"), 0);
    const CliResult forced = RunCli({"mirror", "--delete", "--force-delete", local / "unmounted", Url("/www/")});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(server.Received("DELE"), 3);
}

TEST_F(CliMirrorTest, DownloadMakesTheLocalFolderAndExcludesWhatItIsTold) {
    WriteFile(server.Path("pub/keep.txt"), "keep");
    WriteFile(server.Path("pub/skip.log"), "log");
    const CliResult down = RunCli({"mirror", "--exclude", "log", Url("/pub/"), local / "new/copy"});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(ReadFile(local / "new/copy/keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(local / "new/copy/skip.log"));
    EXPECT_EQ(server.Received("RETR"), 1);
}

// Standard output and standard error into one file, as a log is kept: each
// line stays whole, whichever stream it came by.
TEST_F(CliMirrorTest, LinesStayWholeWhenBothStreamsGoToOneFile) {
    for (int i = 0; i < 150; ++i) WriteFile(local / ("site/a-file-with-a-longer-name-" + std::to_string(i)), "x");
    const CliResult run = RunProgram({"sh", "-c", "\"$0\" mirror \"$1\" \"$2\" > \"$3\" 2>&1", PARCELO_CLI_PATH,
                                      local / "site", local / "copy", local / "both.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(ReadFile(local / "both.log"));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_TRUE(std::regex_match(line, std::regex("\\+ a-file-with-a-longer-name-[0-9]+|parcelo-cli: .*|Sent .*")))
            << line;
    }
    EXPECT_EQ(count, 152);
}

TEST_F(CliMirrorTest, MirrorWorksOnFoldersOnly) {
    WriteFile(local / "file.txt", "x");
    EXPECT_EQ(RunCli({"mirror", local / "file.txt", Url("/www/")}).status, 2);
    EXPECT_EQ(RunCli({"mirror", local / "absent", Url("/www/")}).status, 2);
    EXPECT_EQ(RunCli({"mirror", local / ".", local / "file.txt"}).status, 2);
    EXPECT_EQ(ReadFile(local / "file.txt"), "x");
}

}  // namespace
}  // namespace velmora::test
