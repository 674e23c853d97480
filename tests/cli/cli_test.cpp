// parcelo-cli end to end: the built program against the pyftpdlib server.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "engine/file_parts.h"
#include "platform/file_stream.h"
#include "support/fake_ftp_server.h"
#include "support/fault_relay.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

class CliTest : public FtpServerTest {
protected:
    // ftp://alice:secret@127.0.0.1:PORT + path
    std::string Url(const std::string& path, bool withPassword = true) const {
        const std::string account =
            server.GetUser() + (withPassword ? ":" + server.GetPassword() : std::string()) + "@";
        return "ftp://" + account + server.GetHost() + ":" + std::to_string(server.GetPort()) + path;
    }

    // A tree with nested folders, an empty folder, an empty file and a
    // file bigger than one transfer block.
    std::string MakeTree(const std::string& name) {
        const std::string root = local / name;
        WriteFile(root + "/top.txt", "top\n");
        WriteFile(root + "/a/b/c/deep.bin", RandomBytes(200000, 7));
        WriteFile(root + "/a/empty.txt", "");
        fs::create_directories(root + "/a/nothing");
        return root;
    }

    TempDir local;
};

TEST_F(CliTest, FolderTreeGoesUpAndComesBackByteForByte) {
    const std::string tree = MakeTree("tree");
    // Plain FTP on purpose: the server offers no TLS, and auto mode would say so.
    const CliResult up = RunCli({"--tls", "off", "upload", tree, Url("/in/")});
    ASSERT_EQ(up.status, 0) << up.err;
    // No terminal: no progress line, only the summary.
    EXPECT_EQ(up.err.substr(0, up.err.find(" in ")), "parcelo-cli: 3 files, 195.3 KiB") << up.err;
    EXPECT_NE(up.err.find("; 0 skipped, 0 errors\n"), std::string::npos) << up.err;
    EXPECT_EQ(RunCli({"--quiet", "--tls", "off", "upload", tree, Url("/again/")}).err, "");
    std::string difference;
    EXPECT_TRUE(SameTree(tree, server.Path("in/tree"), difference)) << difference;

    const CliResult down = RunCli({"download", Url("/in/tree/"), local / "back"});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_TRUE(SameTree(tree, local / "back/tree", difference)) << difference;
}

// What cannot be read or named on the way is an error of its own, named in
// the log, and everything else still goes up. Root reads a folder at mode
// 000, so as root the program runs as the unprivileged user "nobody".
TEST_F(CliTest, UnreadableFoldersAndUnsupportedNamesAreCountedErrorsAndTheRestGoesUp) {
    const std::string tree = local / "odd";
    WriteFile(tree + "/a.txt", "a");
    WriteFile(tree + "/sub/b.txt", "b");
    WriteFile(tree + "/back\\slash.txt", "c");
    WriteFile(tree + "/line\nend.txt", "d");
    WriteFile(tree + "/locked/hidden.txt", "e");
    WriteFile(tree + "/z.txt", "z");
    const std::string logs = local / "logs";
    fs::create_directories(logs);
    fs::permissions(logs, fs::perms::all);
    fs::permissions(local.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(tree + "/locked", fs::perms::none);
    const std::vector<std::string> args = {"--log", logs + "/cli.log", "upload", tree, Url("/in/")};
    const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", logs}, {"XDG_CONFIG_HOME", logs}};
    CliResult up;
    if (geteuid() == 0) {
        std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                             PARCELO_CLI_PATH};
        asNobody.insert(asNobody.end(), args.begin(), args.end());
        up = RunProgram(asNobody, env);
    } else {
        up = RunCli(args, env);
    }
    fs::permissions(tree + "/locked", fs::perms::owner_all);

    EXPECT_EQ(up.status, 1) << up.err;
    EXPECT_EQ(ReadFile(server.Path("in/odd/a.txt")), "a");
    EXPECT_EQ(ReadFile(server.Path("in/odd/sub/b.txt")), "b");
    EXPECT_EQ(ReadFile(server.Path("in/odd/z.txt")), "z");
    EXPECT_FALSE(fs::exists(server.Path("in/odd/locked"))) << "an unreadable folder is not an empty one";
    const std::string log = ReadFile(logs + "/cli.log");
    EXPECT_NE(log.find("Errors: 3, Skipped: 0, Processed: 3"), std::string::npos) << log;
    EXPECT_NE(log.find(tree + "/locked"), std::string::npos) << log;
    EXPECT_NE(log.find("back\\slash.txt"), std::string::npos) << log;
    EXPECT_NE(log.find("end.txt"), std::string::npos) << log;
}

TEST_F(CliTest, UploadsAndDownloadsSeveralFiles) {
    for (const char* name : {"one.txt", "two.txt", "three.bin"}) WriteFile(local / name, std::string(name) + "!");
    const CliResult up =
        RunCli({"upload", local / "one.txt", local / "two.txt", local / "three.bin", Url("/three/")});
    ASSERT_EQ(up.status, 0) << up.err;
    for (const char* name : {"one.txt", "two.txt", "three.bin"}) {
        EXPECT_EQ(ReadFile(server.Path(std::string("three/") + name)), std::string(name) + "!");
    }

    const CliResult down = RunCli(
        {"--log", local / "cli.log", "download", Url("/three/one.txt"), Url("/three/three.bin"), local / "got"});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_NE(ReadFile(local / "cli.log").find("Errors: 0, Skipped: 0, Processed: 2, Total: 2"), std::string::npos);
    EXPECT_EQ(ReadFile(local / "got/one.txt"), "one.txt!");
    EXPECT_EQ(ReadFile(local / "got/three.bin"), "three.bin!");
    EXPECT_FALSE(fs::exists(local / "got/two.txt"));
}

TEST_F(CliTest, AJobWithErrorsNamesTheFirstAndCountsThem) {
    WriteFile(server.Path("pub/here.txt"), "here");
    // One session: the files, and so the errors, come in the order given.
    const CliResult down = RunCli({"--parallel", "1", "download", Url("/pub/missing-one.txt"), Url("/pub/here.txt"),
                                   Url("/pub/missing-two.txt"), local / "got"});
    EXPECT_EQ(down.status, 1);
    EXPECT_NE(down.err.find("1 file, 4 B"), std::string::npos) << down.err;
    EXPECT_NE(down.err.find("parcelo-cli: 2 errors; the first: "), std::string::npos) << down.err;
    EXPECT_NE(down.err.find("missing-one.txt"), std::string::npos) << down.err;
    EXPECT_EQ(down.err.find("missing-two.txt"), std::string::npos) << down.err;
    EXPECT_EQ(ReadFile(local / "got/here.txt"), "here");

    // Errors that come before any file say what was asked for, and what to do.
    fs::create_directories(server.Path("pub/docs"));
    WriteFile(server.Path("pub/docs/inside.txt"), "in");
    const CliResult folder = RunCli({"download", Url("/pub/docs"), local / "got"});
    EXPECT_NE(folder.err.find("it is a folder; add a trailing /"), std::string::npos) << folder.err;
    const CliResult copied = RunCli({"copy", Url("/pub/docs"), local / "renamed"});
    EXPECT_EQ(copied.status, 2);
    EXPECT_NE(copied.err.find("is a folder: add a trailing /"), std::string::npos) << copied.err;
    EXPECT_FALSE(fs::exists(local / "renamed"));
    EXPECT_FALSE(fs::exists(local / "docs"));
    const CliResult missing = RunCli({"download", Url("/pub/missing.txt"), local / "got"});
    EXPECT_EQ(missing.err.find("folder"), std::string::npos) << missing.err;
    // A download that failed takes back the folders it made for nothing.
    EXPECT_EQ(RunCli({"download", Url("/pub/missing.txt"), local / "new/deeper/"}).status, 1);
    EXPECT_FALSE(fs::exists(local / "new"));
    const CliResult absent = RunCli({"download", Url("/pub/absent/"), local / "got"});
    EXPECT_NE(absent.err.find("parcelo-cli: no such folder: ftp://127.0.0.1:" + std::to_string(server.GetPort()) +
                              "/pub/absent/\n"),
              std::string::npos)
        << absent.err;
    EXPECT_EQ(absent.err.find("Connect error"), std::string::npos) << absent.err;
}

// "-" is standard output for what comes down and standard input for what
// goes up; cat writes files to standard output one after the other.
TEST_F(CliTest, DashIsStandardOutputOrInputAndCatWritesFilesInTurn) {
    WriteFile(server.Path("in/a.txt"), "alpha\n");
    WriteFile(server.Path("in/b.txt"), "beta\n");
    const CliResult down = RunCli({"download", Url("/in/a.txt"), "-"}, {}, local.path());
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(down.out, "alpha\n");
    EXPECT_FALSE(fs::exists(local / "-"));
    EXPECT_EQ(RunCli({"cat", Url("/in/a.txt"), Url("/in/b.txt")}).out, "alpha\nbeta\n");
    EXPECT_EQ(RunCli({"cat", Url("/in/*.txt")}).out, "alpha\nbeta\n");
    const CliResult missing = RunCli({"cat", Url("/in/missing.txt"), Url("/in/b.txt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "beta\n");
    EXPECT_NE(missing.err.find("/in/missing.txt: 550 "), std::string::npos) << missing.err;
    EXPECT_EQ(RunCli({"cat", Url("/in/")}).status, 2);

    const std::string data = RandomBytes(300000, 5);
    WriteFile(local / "data.bin", data);
    const CliResult up = RunProgram(
        {"sh", "-c", "exec \"$0\" upload - \"$1\" < \"$2\"", PARCELO_CLI_PATH, Url("/up/new/piped.bin"), local / "data.bin"});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_TRUE(ReadFile(server.Path("up/new/piped.bin")) == data) << "different contents";
    EXPECT_EQ(RunCli({"upload", "-", Url("/up/")}).status, 2);
    EXPECT_EQ(RunCli({"upload", "-", local / "data.bin", Url("/up/")}).status, 2);
}

TEST_F(CliTest, RetriesAreAnnouncedAndTheirNumberCanBeChosen) {
    const std::string url = Url("/in/");
    server.Stop();
    WriteFile(local / "a.txt", "a");
    const CliResult up = RunCli({"upload", local / "a.txt", url, "--retries", "2"});
    EXPECT_EQ(up.status, 1);
    const std::string notice = "cannot connect to 127.0.0.1:" + std::to_string(server.GetPort());
    EXPECT_NE(up.err.find(notice), std::string::npos) << up.err;
    EXPECT_NE(up.err.find("retrying in 3 s (attempt 2 of 2)"), std::string::npos) << up.err;
    EXPECT_EQ(up.err.find("attempt 3"), std::string::npos) << up.err;
}

// A continued transfer keeps what the target holds and sends only the rest:
// a target whose first half differs from the source shows it.
TEST_F(CliTest, ContinueTakesUpPartialFilesInBothDirections) {
    const std::string data = RandomBytes(300000, 11);
    const std::string kept(120000, 'k');
    WriteFile(server.Path("in/big.bin"), data);
    WriteFile(local / "got/.big.bin.part", kept);
    const CliResult down = RunCli({"download", "--continue", Url("/in/big.bin"), local / "got"});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_TRUE(ReadFile(local / "got/big.bin") == kept + data.substr(kept.size())) << "not continued";
    EXPECT_FALSE(fs::exists(local / "got/.big.bin.part"));

    WriteFile(local / "up.bin", data);
    WriteFile(server.Path("in/up.bin"), kept);
    const CliResult up = RunCli({"upload", "-c", local / "up.bin", Url("/in/")});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_TRUE(ReadFile(server.Path("in/up.bin")) == kept + data.substr(kept.size())) << "not continued";

    // Replaced without --continue, under a temporary name: the whole file goes again.
    const CliResult again = RunCli({"upload", "--overwrite", "--temp-names", local / "up.bin", Url("/in/")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(ReadFile(server.Path("in/up.bin")) == data) << "not sent again";
    EXPECT_FALSE(fs::exists(server.Path("in/.up.bin.part")));
}

// A download killed in the middle of the file leaves its partial file and
// the note of what it came from: --continue goes on from the partial while
// the remote file is the same, and starts again once it was replaced.
TEST_F(CliTest, AKilledDownloadIsContinuedOnlyFromTheSameRemoteFile) {
    const std::string partial = local / "got/.big.bin.part";
    const std::string log = local / "cli.log";
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "unchanged");
        WriteFile(server.Path("in/big.bin"), RandomBytes(600000, 15));
        fs::remove_all(local / "got");
        FaultRelay relay(server.GetHost(), server.GetPort(), {.stallDataAfter = 200000, .stalls = 1});
        ASSERT_TRUE(relay.Start());
        const std::string url = "ftp://" + server.GetUser() + ":" + server.GetPassword() + "@127.0.0.1:" +
                                std::to_string(relay.GetPort()) + "/in/big.bin";
        {
            CliProcess killed({"download", url, local / "got/"});
            ASSERT_TRUE(WaitForSize(partial, 100000));
            killed.Signal(SIGKILL);
            killed.Finish();
        }
        std::string note;
        EXPECT_TRUE(platform::ReadPartialNote(local / "got/big.bin", note)) << "the note outlives the kill";
        if (replaced) WriteFile(server.Path("in/big.bin"), RandomBytes(700000, 16));
        const CliResult resumed = RunCli({"-v", "--log", log, "download", "--continue", url, local / "got/"});
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_TRUE(ReadFile(local / "got/big.bin") == ReadFile(server.Path("in/big.bin"))) << "different contents";
        EXPECT_EQ(resumed.err.find("> REST ") != std::string::npos, !replaced) << resumed.err;
        EXPECT_EQ(ReadFile(log).find("is not the file the") != std::string::npos, replaced);
    }
}

// A download in parts killed at some moment: the partial file's note never
// claims a byte the file does not hold, and the same command run again
// takes every part up from what the note says.
TEST_F(CliTest, AKilledDownloadInPartsIsTakenUpPartByPart) {
    const std::string data = RandomBytes(8 << 20, 17);
    WriteFile(server.Path("in/parts.bin"), data);
    FaultRelay relay(server.GetHost(), server.GetPort(), {});
    ASSERT_TRUE(relay.Start());
    const std::string url = "ftp://" + server.GetUser() + ":" + server.GetPassword() +
                            "@127.0.0.1:" + std::to_string(relay.GetPort()) + "/in/parts.bin";
    const std::string target = local / "got/parts.bin";
    const auto heldParts = [&] {
        std::string note;
        return platform::ReadPartialNote(target, note) ? ParsePartialNote(note).parts : std::vector<CFilePart>();
    };
    {
        CliProcess killed({"download", "--segments", "4", "--limit-rate", "2M", url, local / "got/"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (HeldBytes(heldParts()) < (3u << 20) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        killed.Signal(SIGKILL);
        killed.Finish();
    }
    const std::vector<CFilePart> held = heldParts();
    ASSERT_EQ(held.size(), 4u);
    ASSERT_GE(HeldBytes(held), 3u << 20);
    const std::string partial = ReadFile(local / "got/.parts.bin.part");
    for (const CFilePart& part : held) {
        ASSERT_GE(partial.size(), part.done);
        EXPECT_TRUE(partial.compare(part.start, part.done - part.start, data, part.start, part.done - part.start) == 0)
            << "part " << part.start << " claims bytes it does not hold";
    }
    const size_t restartsBefore = relay.GetCommands("REST").size();
    const std::string log = local / "parts.log";
    const CliResult again = RunCli({"--log", log, "download", "--segments", "4", url, local / "got/"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(ReadFile(target) == data) << "different contents";
    EXPECT_NE(ReadFile(log).find("Continued: /in/parts.bin in 4 parts"), std::string::npos) << ReadFile(log);
    std::vector<std::string> restarts = relay.GetCommands("REST");
    restarts.erase(restarts.begin(), restarts.begin() + static_cast<std::ptrdiff_t>(restartsBefore));
    std::set<std::string> expected;
    for (const CFilePart& part : held)
        if (!part.IsComplete() && part.done > 0) expected.insert("REST " + std::to_string(part.done));
    EXPECT_EQ(std::set<std::string>(restarts.begin(), restarts.end()), expected);
}

// An upload killed in the middle leaves its part under the file's own name:
// the same command run again continues it there, and sends no second file.
TEST_F(CliTest, AKilledUploadRunAgainIsContinuedUnderItsOwnName) {
    const std::string data = RandomBytes(600000, 18);
    WriteFile(local / "big.bin", data);
    FaultRelay relay(server.GetHost(), server.GetPort(), {.stallUploadAfter = 200000, .stalls = 1});
    ASSERT_TRUE(relay.Start());
    const std::string url = "ftp://" + server.GetUser() + ":" + server.GetPassword() +
                            "@127.0.0.1:" + std::to_string(relay.GetPort()) + "/in/";
    {
        CliProcess killed({"upload", local / "big.bin", url});
        ASSERT_TRUE(WaitForSize(server.Path("in/big.bin"), 100000));
        killed.Signal(SIGKILL);
        killed.Finish();
    }
    const CliResult again = RunCli({"-v", "upload", local / "big.bin", url});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(ReadFile(server.Path("in/big.bin")) == data) << "different contents";
    EXPECT_FALSE(fs::exists(server.Path("in/big(1).bin")));
    EXPECT_TRUE(again.err.find("> REST ") != std::string::npos || again.err.find("> APPE ") != std::string::npos)
        << again.err;
}

// A server whose downloads stall: each pass ends "too slow" within the
// chosen time instead of the 30 s default, and after a few passes that got
// nowhere the file is that error.
TEST_F(CliTest, AStalledDownloadEndsTooSlowWithinTheChosenTime) {
    WriteFile(server.Path("in/slow.bin"), RandomBytes(300000, 13));
    FaultRelay relay(server.GetHost(), server.GetPort(), {.stallDataAfter = 2000});
    ASSERT_TRUE(relay.Start());
    const std::string url = "ftp://" + server.GetUser() + ":" + server.GetPassword() + "@127.0.0.1:" +
                            std::to_string(relay.GetPort()) + "/in/slow.bin";
    const auto start = std::chrono::steady_clock::now();
    const CliResult run =
        RunCli({"download", "--low-speed-limit", "5000", "--low-speed-time", "1", url, local / "down/"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Transfer too slow: fewer than 5000 bytes in 1 seconds"), std::string::npos) << run.err;
    // Five passes that got no block further, a second or so each.
    EXPECT_EQ(relay.GetCommands("RETR").size(), 5u);
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_FALSE(fs::exists(local / "down/slow.bin"));
}

// 60 MiB each way with the data connection reset after 20 MB: both finish
// whole, by continuing where the cut was, not by sending the file again.
TEST_F(CliTest, ALargeTransferCutInTheMiddleFinishesWithoutSendingItsStartTwice) {
    constexpr uint64_t kSize = uint64_t{60} << 20;
    constexpr uint64_t kCut = 20000000;
    const std::string data = RandomBytes(kSize, 12);
    WriteFile(server.Path("in/large.bin"), data);
    WriteFile(local / "large.bin", data);
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        FaultRelay relay(server.GetHost(), server.GetPort(), {.resetDataAfter = kCut});
        ASSERT_TRUE(relay.Start());
        const std::string url = "ftp://" + server.GetUser() + ":" + server.GetPassword() + "@127.0.0.1:" +
                                std::to_string(relay.GetPort());
        const CliResult run = upload ? RunCli({"upload", local / "large.bin", url + "/up/"})
                                     : RunCli({"download", url + "/in/large.bin", local / "down/"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(upload ? server.Path("up/large.bin") : local / "down/large.bin") == data)
            << "different contents";
        EXPECT_EQ(relay.GetResets(), 1);
        EXPECT_EQ(relay.GetCommands("REST").size() + relay.GetCommands("APPE").size(), 1u);
        // What was in flight when the cut came may go again (a reset drops
        // what the receiver had not read yet); the first 20 MB do not.
        EXPECT_LT(relay.GetDataBytes(), kSize + kCut);
    }
}

// The size of a file named on the command line is not known before it
// comes: the line on the terminal never starts out full.
TEST_F(CliTest, TheProgressLineOfANamedDownloadDoesNotStartAtTheEnd) {
    WriteFile(server.Path("in/big.bin"), RandomBytes(3000000, 21));
    const CliResult run = RunCliOnTerminal({"download", Url("/in/big.bin"), local / "got/"}, {}, "\x01", "");
    ASSERT_EQ(run.status, 0) << run.out;
    const size_t start = run.out.find('\r');
    ASSERT_NE(start, std::string::npos) << run.out;
    const std::string first = run.out.substr(start + 1, run.out.find("\x1b[K", start) - start - 1);
    EXPECT_EQ(first.find("100%"), std::string::npos) << first;
    EXPECT_NE(first.find("big.bin"), std::string::npos) << first;
}

TEST_F(CliTest, ADownloadReplacesALocalFileOnlyWhenAsked) {
    WriteFile(server.Path("pub/doc.txt"), "from the server");
    WriteFile(local / "got/doc.txt", "mine");
    const auto set_age = [](const std::string& path, int years) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * years));
    };
    set_age(server.Path("pub/doc.txt"), 5);

    const CliResult refused = RunCli({"download", Url("/pub/doc.txt"), local / "got"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(local / "got/doc.txt"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--overwrite"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(local / "got/doc.txt"), "mine");

    const CliResult kept = RunCli({"download", "--no-clobber", Url("/pub/doc.txt"), local / "got"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("1 skipped"), std::string::npos) << kept.err;
    EXPECT_EQ(ReadFile(local / "got/doc.txt"), "mine");

    // The local file is newer than the server's: kept; older: replaced.
    EXPECT_EQ(RunCli({"download", "--newer", Url("/pub/doc.txt"), local / "got"}).status, 0);
    EXPECT_EQ(ReadFile(local / "got/doc.txt"), "mine");
    set_age(local / "got/doc.txt", 10);
    EXPECT_EQ(RunCli({"download", "--newer", Url("/pub/doc.txt"), local / "got"}).status, 0);
    EXPECT_EQ(ReadFile(local / "got/doc.txt"), "from the server");

    WriteFile(local / "got/doc.txt", "mine again");
    EXPECT_EQ(RunCli({"download", "--overwrite", Url("/pub/doc.txt"), local / "got"}).status, 0);
    EXPECT_EQ(ReadFile(local / "got/doc.txt"), "from the server");
    EXPECT_EQ(RunCli({"download", "--overwrite", "--no-clobber", Url("/pub/doc.txt"), local / "got"}).status, 2);

    // A move whose file was kept at the destination keeps its source too.
    WriteFile(local / "move/doc.txt", "to move");
    const CliResult move =
        RunCli({"copy", "--delete-source", "--no-clobber", local / "move/doc.txt", local / "got/"});
    EXPECT_EQ(move.status, 1);
    EXPECT_EQ(ReadFile(local / "move/doc.txt"), "to move");
    EXPECT_EQ(ReadFile(local / "got/doc.txt"), "from the server");
}

TEST_F(CliTest, AnUploadKeepsOrReplacesServerFilesWhenAsked) {
    WriteFile(local / "doc.txt", "mine");
    WriteFile(server.Path("in/doc.txt"), "the server's");
    const CliResult kept = RunCli({"upload", "--no-clobber", local / "doc.txt", Url("/in/")});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("1 skipped"), std::string::npos) << kept.err;
    EXPECT_EQ(ReadFile(server.Path("in/doc.txt")), "the server's");

    // The server's file is newer than the local one: kept; older: replaced.
    fs::last_write_time(local / "doc.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    EXPECT_EQ(RunCli({"upload", "--newer", local / "doc.txt", Url("/in/")}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("in/doc.txt")), "the server's");
    fs::last_write_time(server.Path("in/doc.txt"), fs::file_time_type::clock::now() - std::chrono::hours(24 * 3650));
    EXPECT_EQ(RunCli({"upload", "--newer", local / "doc.txt", Url("/in/")}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("in/doc.txt")), "mine");

    WriteFile(local / "doc.txt", "mine again");
    EXPECT_EQ(RunCli({"upload", "--overwrite", local / "doc.txt", Url("/in/")}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("in/doc.txt")), "mine again");
}

// Local files carry fractions of a second, which the server does not keep:
// a file sent once is not newer than its copy there.
TEST_F(CliTest, NewerComparesTimesAsFinelyAsTheServerKeepsThem) {
    WriteFile(local / "report.csv", "figures");
    // Off the whole minute, which could come from a listing without seconds.
    const auto fraction = std::chrono::floor<std::chrono::minutes>(fs::file_time_type::clock::now()) -
                          std::chrono::hours(24) + std::chrono::milliseconds(17700);
    fs::last_write_time(local / "report.csv", fraction);
    ASSERT_EQ(RunCli({"upload", local / "report.csv", Url("/in/")}).status, 0);
    const CliResult again = RunCli({"upload", "--newer", local / "report.csv", Url("/in/")});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("0 files, 0 B"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("1 skipped"), std::string::npos) << again.err;

    // A second newer is newer.
    fs::last_write_time(local / "report.csv", fraction + std::chrono::seconds(1));
    const CliResult newer = RunCli({"upload", "--newer", local / "report.csv", Url("/in/")});
    EXPECT_NE(newer.err.find("1 file, 7 B"), std::string::npos) << newer.err;
}

// With --rename a file sent to a server keeps the one there: it goes under
// the next free name, and the user is told which.
TEST_F(CliTest, WithRenameFilesSentToAServerGetFreeNames) {
    WriteFile(local / "doc.txt", "new");
    WriteFile(local / ".hidden", "new hidden");
    WriteFile(server.Path("in/doc.txt"), "first");
    WriteFile(server.Path("in/doc(1).txt"), "second");
    WriteFile(server.Path("in/.hidden"), "old hidden");
    const CliResult up = RunCli({"upload", "--rename", local / "doc.txt", local / ".hidden", Url("/in/")});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_NE(up.err.find("/in/doc.txt is on the server: sent as doc(2).txt"), std::string::npos) << up.err;
    EXPECT_EQ(ReadFile(server.Path("in/doc.txt")), "first");
    EXPECT_EQ(ReadFile(server.Path("in/doc(1).txt")), "second");
    EXPECT_EQ(ReadFile(server.Path("in/doc(2).txt")), "new");
    // Listings leave hidden names out; they are asked for one by one.
    EXPECT_EQ(ReadFile(server.Path("in/.hidden")), "old hidden");

    // A tree into a folder that holds part of it: its files, and a file
    // named like a folder there, keep what is there; what is new keeps its name.
    const std::string tree = local / "tree";
    WriteFile(tree + "/top.txt", "new top");
    WriteFile(tree + "/docs", "a file named docs");
    WriteFile(tree + "/new/inner.txt", "new inner");
    WriteFile(server.Path("in/tree/top.txt"), "old top");
    fs::create_directories(server.Path("in/tree/docs"));
    const CliResult folder = RunCli({"upload", "--rename", tree, Url("/in/")});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(ReadFile(server.Path("in/tree/top.txt")), "old top");
    EXPECT_EQ(ReadFile(server.Path("in/tree/top(1).txt")), "new top");
    EXPECT_EQ(ReadFile(server.Path("in/tree/docs(1)")), "a file named docs");
    EXPECT_EQ(ReadFile(server.Path("in/tree/new/inner.txt")), "new inner");

    // copy to a server does the same; --overwrite replaces.
    ASSERT_EQ(RunCli({"copy", "--rename", local / "doc.txt", Url("/in/")}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("in/doc(3).txt")), "new");
    ASSERT_EQ(RunCli({"copy", "--overwrite", local / "doc.txt", Url("/in/tree/")}).status, 0);
    EXPECT_FALSE(fs::exists(server.Path("in/tree/doc(1).txt")));
    WriteFile(local / "doc.txt", "newest");
    ASSERT_EQ(RunCli({"upload", "--overwrite", local / "doc.txt", Url("/in/")}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("in/doc.txt")), "newest");
    EXPECT_FALSE(fs::exists(server.Path("in/doc(4).txt")));
    // Both stay only on a server.
    EXPECT_EQ(RunCli({"copy", "--rename", local / "doc.txt", local / "copies/"}).status, 2);
}

// Running a transfer again sends nothing that is there: files equal to their
// source stay and count as unchanged, both ways and for a tree. A different
// file there is refused with the options that would settle it, and the
// other files go on.
TEST_F(CliTest, ATransferRunAgainSendsNothingThatIsThere) {
    const std::string tree = local / "tree";
    WriteFile(tree + "/a.txt", "alpha");
    WriteFile(tree + "/sub/b.txt", "beta");
    ASSERT_EQ(RunCli({"upload", tree, Url("/in/")}).status, 0);
    const CliResult up = RunCli({"upload", tree, Url("/in/")});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_NE(up.err.find("0 files, 0 B"), std::string::npos) << up.err;
    EXPECT_NE(up.err.find("; 2 unchanged, 0 skipped, 0 errors"), std::string::npos) << up.err;
    EXPECT_FALSE(fs::exists(server.Path("in/tree/a(1).txt")));

    ASSERT_EQ(RunCli({"download", Url("/in/tree/"), local / "back/"}).status, 0);
    const CliResult down = RunCli({"download", Url("/in/tree/"), local / "back/"});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_NE(down.err.find("; 2 unchanged, 0 skipped, 0 errors"), std::string::npos) << down.err;
    ASSERT_EQ(RunCli({"copy", Url("/in/tree/a.txt"), local / "one.txt"}).status, 0);
    const CliResult copied = RunCli({"copy", Url("/in/tree/a.txt"), local / "one.txt"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_NE(copied.err.find("1 unchanged"), std::string::npos) << copied.err;

    // The same size is not enough where the times differ.
    WriteFile(server.Path("in/tree/a.txt"), "ALPHA");
    fs::last_write_time(server.Path("in/tree/a.txt"), fs::file_time_type::clock::now() - std::chrono::hours(48));
    WriteFile(tree + "/c.txt", "gamma");
    const CliResult refused = RunCli({"upload", tree, Url("/in/")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("/in/tree/a.txt"), std::string::npos) << refused.err;
    for (const char* option : {"--overwrite", "--newer", "--continue", "--no-clobber", "--rename"}) {
        EXPECT_NE(refused.err.find(option), std::string::npos) << option << ": " << refused.err;
    }
    EXPECT_NE(refused.err.find("1 file, 5 B"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("1 unchanged"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(server.Path("in/tree/a.txt")), "ALPHA");
    EXPECT_EQ(ReadFile(server.Path("in/tree/c.txt")), "gamma");
}

TEST_F(CliTest, WildcardsMatchNamesInTheRemoteFolder) {
    for (const char* name : {"a.csv", "b.csv", "c.txt", "d1.log", "d2.log", "dx.log"}) {
        WriteFile(server.Path(std::string("out/") + name), name);
    }
    fs::create_directories(server.Path("out/folder.csv"));
    const CliResult down = RunCli({"download", Url("/out/*.csv"), local / "got"});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(ReadFile(local / "got/a.csv"), "a.csv");
    EXPECT_EQ(ReadFile(local / "got/b.csv"), "b.csv");
    EXPECT_FALSE(fs::exists(local / "got/c.txt"));
    EXPECT_FALSE(fs::exists(local / "got/folder.csv"));

    ASSERT_EQ(RunCli({"rm", Url("/out/d[0-9].log")}).status, 0);
    EXPECT_FALSE(fs::exists(server.Path("out/d1.log")));
    EXPECT_FALSE(fs::exists(server.Path("out/d2.log")));
    EXPECT_TRUE(fs::exists(server.Path("out/dx.log")));
    ASSERT_EQ(RunCli({"rm", Url("/out/d?.log")}).status, 0);
    EXPECT_FALSE(fs::exists(server.Path("out/dx.log")));

    const CliResult none = RunCli({"rm", Url("/out/*.nothing")});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no file matches"), std::string::npos) << none.err;
    EXPECT_TRUE(fs::exists(server.Path("out/c.txt")));
}

TEST_F(CliTest, ListsKindSizeDateAndName) {
    WriteFile(server.Path("pub/hello.txt"), "hello!");
    fs::create_directories(server.Path("pub/docs"));
    const CliResult ls = RunCli({"ls", Url("/pub/")});
    ASSERT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find("dir "), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("docs\n"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find(" 6  "), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("hello.txt\n"), std::string::npos) << ls.out;
    // The scheme in any letter case; escapes in the path.
    EXPECT_EQ(RunCli({"ls", "FTP" + Url("/pub/").substr(3)}).out, ls.out);
    fs::create_directories(server.Path("pub/sub one"));
    WriteFile(server.Path("pub/sub one/inside.txt"), "in");
    EXPECT_NE(RunCli({"ls", Url("/pub/sub%20one/")}).out.find("inside.txt"), std::string::npos);

    const CliResult missing = RunCli({"ls", Url("/nowhere/")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot list"), std::string::npos) << missing.err;
}

TEST_F(CliTest, VerboseTracesEveryCommandAndReplyWithThePasswordMasked) {
    WriteFile(server.Path("pub/hello.txt"), "hello!");
    const CliResult quietLs = RunCli({"ls", Url("/pub/")});
    EXPECT_EQ(quietLs.err.find("> USER"), std::string::npos) << quietLs.err;
    const CliResult ls = RunCli({"ls", Url("/pub/"), "-v"});
    ASSERT_EQ(ls.status, 0) << ls.err;
    EXPECT_EQ(ls.out, quietLs.out);
    for (const char* line : {"< 220", "> FEAT\n", "> USER alice\n", "> PASS ****\n", "< 230", "> OPTS UTF8 ON\n",
                             "> MLSD /pub/\n", "< 226"})
        EXPECT_NE(ls.err.find(line), std::string::npos) << line << " in " << ls.err;
    EXPECT_EQ(ls.err.find(server.GetPassword()), std::string::npos) << ls.err;

    // Sessions side by side: every line says which one it belongs to.
    const CliResult up = RunCli({"-v", "--parallel", "4", "upload", MakeTree("tree"), Url("/up/")});
    ASSERT_EQ(up.status, 0) << up.err;
    std::set<std::string> labels;
    std::istringstream lines(up.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("parcelo-cli: ")) continue;
        std::smatch label;
        ASSERT_TRUE(std::regex_search(line, label, std::regex("^\\[([0-9]+)\\] [<>] "))) << line;
        labels.insert(label[1]);
    }
    EXPECT_GE(labels.size(), 2u) << up.err;
}

TEST_F(CliTest, TransfersKeepModificationTimesUnlessAskedNotTo) {
    const std::string file = local / "old.txt";
    WriteFile(file, "old");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(file, old);
    ASSERT_EQ(RunCli({"upload", file, Url("/kept/")}).status, 0);
    const auto seconds = [](fs::file_time_type time) {
        return std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
    };
    EXPECT_EQ(seconds(fs::last_write_time(server.Path("kept/old.txt"))), seconds(old));
    ASSERT_EQ(RunCli({"download", Url("/kept/old.txt"), local / "back/"}).status, 0);
    EXPECT_EQ(seconds(fs::last_write_time(local / "back/old.txt")), seconds(old));

    ASSERT_EQ(RunCli({"upload", "--no-preserve-times", file, Url("/fresh/")}).status, 0);
    EXPECT_GT(seconds(fs::last_write_time(server.Path("fresh/old.txt"))), seconds(old) + 3600);
    ASSERT_EQ(RunCli({"download", "--no-preserve-times", Url("/kept/old.txt"), local / "fresh/"}).status, 0);
    EXPECT_GT(seconds(fs::last_write_time(local / "fresh/old.txt")), seconds(old) + 3600);
    // Where times are not kept, a re-run tells an equal file by its size.
    const CliResult again = RunCli({"upload", "--no-preserve-times", file, Url("/fresh/")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("1 unchanged"), std::string::npos) << again.err;
}

TEST_F(CliTest, WrongPasswordFailsWithAClearMessageThatHidesThePassword) {
    const std::string url = "ftp://alice:notTheSecret@127.0.0.1:" + std::to_string(server.GetPort()) + "/";
    for (const auto& args : {std::vector<std::string>{"ls", url},
                             std::vector<std::string>{"upload", MakeTree("t"), url}}) {
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 1) << args[0];
        EXPECT_NE(result.err.find("530"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("notTheSecret"), std::string::npos) << result.err;
        // Each layer's prefix once: not "Ftp error:  Ftp: 530".
        EXPECT_EQ(result.err.find("Ftp: "), std::string::npos) << result.err;
    }
    // A password that is also a word of the server's reply leaves the reply whole.
    const CliResult wordy =
        RunCli({"ls", "ftp://alice:Authentication@127.0.0.1:" + std::to_string(server.GetPort()) + "/"});
    EXPECT_NE(wordy.err.find("530 Authentication failed"), std::string::npos) << wordy.err;
}

TEST_F(CliTest, PasswordComesFromAFileOrTheEnvironment) {
    WriteFile(server.Path("x.txt"), "x");
    WriteFile(local / "password", server.GetPassword() + "\n");
    const std::string url = Url("/", false);

    EXPECT_EQ(RunCli({"--password-file", local / "password", "ls", url}).status, 0);
    // Global options are read after the command too.
    EXPECT_EQ(RunCli({"ls", "--password-file", local / "password", url}).status, 0);
    EXPECT_EQ(RunCli({"ls", url, "--password-file", local / "missing"}).status, 2);
    EXPECT_EQ(RunCli({"ls", url}, {{"PARCELO_PASSWORD", server.GetPassword()}}).status, 0);
    // None at all: refused before the login, which would only earn a "530".
    EXPECT_EQ(RunCli({"ls", url}, {{"PARCELO_PASSWORD", ""}, {"HOME", local.path()}}).status, 2);
    EXPECT_EQ(RunCli({"--password-file", local / "missing", "ls", url}).status, 2);
}

TEST_F(CliTest, PasswordsFromNetrcOnlyWhenItIsPrivate) {
    WriteFile(server.Path("x.txt"), "x");
    const std::string netrc = local / ".netrc";
    WriteFile(netrc, "machine 127.0.0.1\n  login alice\n  password " + server.GetPassword() + "\n");
    const std::map<std::string, std::string> home = {{"HOME", local.path()}, {"PARCELO_PASSWORD", ""}};
    fs::permissions(netrc, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const CliResult named = RunCli({"ls", Url("/", false)}, home);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out.find("x.txt"), std::string::npos);
    // Without a user in the address, the file's login comes with its password.
    const std::string bare = "ftp://127.0.0.1:" + std::to_string(server.GetPort()) + "/";
    EXPECT_EQ(RunCli({"ls", bare}, home).status, 0);

    fs::permissions(netrc, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    const CliResult exposed = RunCli({"ls", Url("/", false)}, home);
    EXPECT_EQ(exposed.status, 2);
    EXPECT_NE(exposed.err.find("can be read by other users"), std::string::npos) << exposed.err;
}

TEST_F(CliTest, APasswordIsAskedForOnTheTerminalWithoutEcho) {
    WriteFile(server.Path("asked.txt"), "x");
    const std::map<std::string, std::string> env = {{"HOME", local.path()}, {"PARCELO_PASSWORD", ""}};
    const CliResult asked = RunCliOnTerminal({"ls", Url("/", false)}, env, "Password for ", server.GetPassword());
    EXPECT_EQ(asked.status, 0) << asked.out;
    EXPECT_NE(asked.out.find("Password for alice@127.0.0.1:"), std::string::npos) << asked.out;
    EXPECT_NE(asked.out.find("asked.txt"), std::string::npos) << asked.out;
    EXPECT_EQ(asked.out.find(server.GetPassword()), std::string::npos) << asked.out;

    // No terminal: no question, and no login with an empty password either.
    const CliResult unasked = RunCli({"ls", Url("/", false)}, env);
    EXPECT_EQ(unasked.status, 2);
    EXPECT_NE(unasked.err.find("no password for alice@127.0.0.1"), std::string::npos) << unasked.err;
}

TEST_F(CliTest, RemoteFolderAndFileCommands) {
    ASSERT_EQ(RunCli({"mkdir", Url("/a/b/c/")}).status, 0);
    EXPECT_TRUE(fs::is_directory(server.Path("a/b/c")));

    WriteFile(server.Path("a/old.txt"), "data");
    ASSERT_EQ(RunCli({"rename", Url("/a/old.txt"), "new.txt"}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("a/new.txt")), "data");
    ASSERT_EQ(RunCli({"rename", Url("/a/new.txt"), "/a/b/moved.txt"}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("a/b/moved.txt")), "data");

    // A folder named with its trailing "/" is renamed in its own folder.
    fs::create_directories(server.Path("a/sub two"));
    ASSERT_EQ(RunCli({"rename", Url("/a/sub two/"), "sub three"}).status, 0);
    EXPECT_TRUE(fs::is_directory(server.Path("a/sub three")));

    ASSERT_EQ(RunCli({"rm", Url("/a/b/moved.txt")}).status, 0);
    EXPECT_FALSE(fs::exists(server.Path("a/b/moved.txt")));
    const CliResult gone = RunCli({"rm", Url("/a/b/moved.txt")});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err.find("folder"), std::string::npos) << gone.err;
    const CliResult folder = RunCli({"rm", Url("/a/sub three")});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("/a/sub three: it is a folder (use rmdir)"), std::string::npos) << folder.err;

    // A folder with something in it goes only when asked for recursively.
    EXPECT_EQ(RunCli({"rmdir", Url("/a/")}).status, 1);
    EXPECT_TRUE(fs::is_directory(server.Path("a/b/c")));
    ASSERT_EQ(RunCli({"rmdir", "-r", Url("/a/")}).status, 0);
    EXPECT_FALSE(fs::exists(server.Path("a")));
}

TEST_F(CliTest, ZipMakesAnArchiveThatUnzipAccepts) {
    const std::string tree = MakeTree("tree");
    WriteFile(tree + "/skip.tmp", "left out");
    const CliResult plain = RunCli({"zip", tree, local / "plain.zip", "--exclude", "tmp"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const CliResult test = RunProgram({"unzip", "-t", local / "plain.zip"});
    EXPECT_EQ(test.status, 0) << test.out;
    EXPECT_NE(test.out.find("a/b/c/deep.bin"), std::string::npos) << test.out;
    EXPECT_EQ(test.out.find("skip.tmp"), std::string::npos) << test.out;

    // Extensions in any of the usual spellings; a folder relative to here.
    WriteFile(tree + "/b.bak", "left out");
    WriteFile(tree + "/c.log", "left out");
    const CliResult spelled = RunCli({"zip", tree, local / "spelled.zip", "--exclude", ".tmp;*.bak, log",
                                      "--exclude-folder", "tree/a/b"},
                                     {}, local.path());
    ASSERT_EQ(spelled.status, 0) << spelled.err;
    const CliResult listed = RunProgram({"unzip", "-l", local / "spelled.zip"});
    for (const char* name : {"skip.tmp", "b.bak", "c.log", "deep.bin"}) {
        EXPECT_EQ(listed.out.find(name), std::string::npos) << name << listed.out;
    }
    EXPECT_NE(listed.out.find("a/empty.txt"), std::string::npos) << listed.out;
    EXPECT_EQ(RunCli({"zip", tree, local / "outside.zip", "--exclude-folder", "/tmp"}).status, 2);

    // A password means AES-256 unless the weak cipher is asked for.
    const CliResult strong = RunCli({"zip", tree, local / "aes.zip", "--password", "zippw", "--quiet"});
    ASSERT_EQ(strong.status, 0) << strong.err;
    EXPECT_EQ(strong.err, "");
    const CliResult aesListed = RunProgram({"7zz", "l", "-slt", local / "aes.zip"});
    EXPECT_NE(aesListed.out.find("Method = AES-256 Deflate"), std::string::npos) << aesListed.out;
    EXPECT_EQ(aesListed.out.find("ZipCrypto"), std::string::npos) << aesListed.out;
    EXPECT_EQ(RunProgram({"7zz", "t", "-pzippw", local / "aes.zip"}).status, 0);
    EXPECT_NE(RunProgram({"7zz", "t", "-pwrong", local / "aes.zip"}).status, 0);

    const CliResult weak =
        RunCli({"zip", tree, local / "locked.zip", "--password", "zippw", "--encryption", "traditional", "--quiet"});
    ASSERT_EQ(weak.status, 0) << weak.err;
    EXPECT_NE(weak.err.find("weak"), std::string::npos) << weak.err;
    EXPECT_EQ(weak.err.find('\n'), weak.err.size() - 1) << "one line: " << weak.err;
    EXPECT_EQ(RunProgram({"unzip", "-t", "-P", "zippw", local / "locked.zip"}).status, 0);
    EXPECT_NE(RunProgram({"unzip", "-t", "-P", "wrong", local / "locked.zip"}).status, 0);
    EXPECT_EQ(RunCli({"zip", tree, local / "x.zip", "--password", "p", "--encryption", "rot13"}).status, 2);
}

// An archive that is there stays unless asked; its password comes from a
// file, the environment or the terminal, never from the command line.
TEST_F(CliTest, ZipKeepsAnArchiveThatIsThereAndTakesItsPasswordUnseen) {
    const std::string tree = MakeTree("tree");
    const std::string archive = local / "kept.zip";
    const CliResult made = RunCli({"zip", "-q", tree, archive, "--encrypt"}, {{"PARCELO_ZIP_PASSWORD", "envpw"}});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(RunProgram({"7zz", "t", "-penvpw", archive}).status, 0);
    const std::string before = ReadFile(archive);
    const CliResult again = RunCli({"zip", tree, archive});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("kept.zip is there already: --overwrite replaces it"), std::string::npos) << again.err;
    EXPECT_TRUE(ReadFile(archive) == before) << "replaced";

    WriteFile(local / "zip.pw", "filepw\n");
    const CliResult replaced = RunCli({"zip", tree, archive, "--overwrite", "--password-file", local / "zip.pw"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(RunProgram({"7zz", "t", "-pfilepw", archive}).status, 0);

    const std::map<std::string, std::string> noPassword = {{"PARCELO_ZIP_PASSWORD", ""}};
    const CliResult asked = RunCliOnTerminal({"zip", tree, local / "asked.zip", "-e"}, noPassword, "ZIP password", "tty");
    ASSERT_EQ(asked.status, 0) << asked.out;
    EXPECT_EQ(asked.out.find("tty"), std::string::npos) << asked.out;
    EXPECT_EQ(RunProgram({"7zz", "t", "-ptty", local / "asked.zip"}).status, 0);
    // No terminal to ask: said, and nothing written.
    const CliResult unasked = RunCli({"zip", tree, local / "unasked.zip", "-e"}, noPassword);
    EXPECT_EQ(unasked.status, 2);
    EXPECT_NE(unasked.err.find("PARCELO_ZIP_PASSWORD"), std::string::npos) << unasked.err;
    EXPECT_FALSE(fs::exists(local / "unasked.zip"));

    // copy --zip keeps an archive of the chosen name too.
    ASSERT_EQ(RunCli({"copy", "--zip", "--zip-name", "kept.zip", tree, local.path() + "/"}).status, 1);
    EXPECT_EQ(RunProgram({"7zz", "t", "-pfilepw", archive}).status, 0);
}

TEST_F(CliTest, CopyBetweenLocalFoldersAndIntoAnArchiveOnTheServer) {
    const std::string tree = MakeTree("tree");
    ASSERT_EQ(RunCli({"copy", tree, local / "copies/"}).status, 0);
    std::string difference;
    EXPECT_TRUE(SameTree(tree, local / "copies/tree", difference)) << difference;

    // Compressed on the way to the server: built in a work folder, copied
    // up, then removed.
    const CliResult zipped = RunCli({"copy", "--zip", "--zip-name", "backup.zip", tree, Url("/archives/")});
    ASSERT_EQ(zipped.status, 0) << zipped.err;
    EXPECT_EQ(RunProgram({"unzip", "-t", server.Path("archives/backup.zip")}).status, 0);
    const CliResult locked = RunCli({"copy", "--zip", "--zip-name", "locked.zip", "--zip-password", "pw",
                                     "--encryption", "aes256", tree, Url("/archives/")});
    ASSERT_EQ(locked.status, 0) << locked.err;
    EXPECT_EQ(RunProgram({"7zz", "t", "-ppw", server.Path("archives/locked.zip")}).status, 0);
    EXPECT_NE(RunProgram({"7zz", "l", "-slt", server.Path("archives/locked.zip")}).out.find("AES-256"),
              std::string::npos);
}

// One file sent to a name that ends in no "/" and is no folder there takes
// that name, in every command and direction; a folder that is there, or a
// trailing "/", still takes the file under its own name.
TEST_F(CliTest, OneFileToANameThatIsNoFolderTakesThatName) {
    WriteFile(local / "r1.csv", "a,b\n");
    const CliResult up = RunCli({"upload", local / "r1.csv", Url("/out/newname.csv")});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_TRUE(fs::is_regular_file(server.Path("out/newname.csv")));
    EXPECT_EQ(ReadFile(server.Path("out/newname.csv")), "a,b\n");
    fs::create_directories(server.Path("out/dir"));
    ASSERT_EQ(RunCli({"upload", local / "r1.csv", Url("/out/dir")}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("out/dir/r1.csv")), "a,b\n");
    ASSERT_EQ(RunCli({"upload", local / "r1.csv", Url("/out/made/")}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("out/made/r1.csv")), "a,b\n");

    const CliResult down = RunCli({"download", Url("/out/newname.csv"), local / "local.csv"});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(ReadFile(local / "local.csv"), "a,b\n");
    ASSERT_EQ(RunCli({"download", Url("/out/newname.csv"), local / "in/"}).status, 0);
    EXPECT_EQ(ReadFile(local / "in/newname.csv"), "a,b\n");

    const CliResult copied = RunCli({"copy", Url("/out/newname.csv"), local / "copies/renamed.csv"});
    ASSERT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(ReadFile(local / "copies/renamed.csv"), "a,b\n");
    ASSERT_EQ(RunCli({"copy", Url("/out/newname.csv"), local / "copies"}).status, 0);
    EXPECT_EQ(ReadFile(local / "copies/newname.csv"), "a,b\n");
    const CliResult copiedUp = RunCli({"copy", local / "r1.csv", Url("/out/copied.csv")});
    ASSERT_EQ(copiedUp.status, 0) << copiedUp.err;
    EXPECT_EQ(ReadFile(server.Path("out/copied.csv")), "a,b\n");
}

TEST_F(CliTest, CopyWithDeleteSourceMovesAFileOnlyAfterItArrived) {
    WriteFile(local / "move.txt", "moving");
    ASSERT_EQ(RunCli({"copy", "--delete-source", local / "move.txt", Url("/moved/")}).status, 0);
    EXPECT_EQ(ReadFile(server.Path("moved/move.txt")), "moving");
    EXPECT_FALSE(fs::exists(local / "move.txt"));

    // The copy fails (wrong password): the source stays.
    WriteFile(local / "keep.txt", "keep");
    const std::string bad = "ftp://alice:wrong@127.0.0.1:" + std::to_string(server.GetPort()) + "/moved/";
    EXPECT_EQ(RunCli({"copy", "--delete-source", local / "keep.txt", bad}).status, 1);
    EXPECT_EQ(ReadFile(local / "keep.txt"), "keep");
}

TEST_F(CliTest, ConnectionsRoundTripAndUseByName) {
    const std::string file = local / "connections/FtpPropList.xml";
    const std::vector<std::string> with = {"--connections", file};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), with.begin(), with.end());
        return RunCli(args);
    };
    ASSERT_EQ(run({"connections", "add", "work", Url("/pub/"), "--description", "the test server"}).status, 0);
    EXPECT_EQ(run({"connections", "add", "work", Url("/")}).status, 1);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const CliResult list = run({"connections", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("work\tftp://127.0.0.1:" + std::to_string(server.GetPort()) + "/pub/\talice"),
              std::string::npos)
        << list.out;
    const CliResult show = run({"connections", "show", "work"});
    EXPECT_NE(show.out.find("the test server"), std::string::npos) << show.out;
    EXPECT_EQ(list.out.find(server.GetPassword()) + show.out.find(server.GetPassword()), 2 * std::string::npos);

    WriteFile(server.Path("pub/hello.txt"), "hi");
    const CliResult ls = run({"ls", "work:/pub/"});
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find("hello.txt"), std::string::npos);
    // "NAME:" alone is the start folder; "NAME:/path" is absolute.
    EXPECT_EQ(run({"ls", "work:"}).out, ls.out);
    const CliResult root = run({"ls", "work:/"});
    EXPECT_NE(root.out.find("pub\n"), std::string::npos) << root.out;
    EXPECT_EQ(root.out.find("hello.txt"), std::string::npos) << root.out;
    EXPECT_EQ(run({"ls", "other:/pub/"}).status, 2);

    ASSERT_EQ(run({"connections", "remove", "work"}).status, 0);
    const CliResult empty = run({"connections", "list"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(run({"connections", "remove", "work"}).status, 1);
}

// A server whose FEAT names no features, that answers SIZE with `sizeReply`
// and sends only half of /pub/file.bin (150,000 of 300,000 bytes) with a
// preliminary reply of `opening`, then confirms the transfer.
FakeFtpServer::Script ShortFileServer(std::string sizeReply, std::string opening) {
    return [sizeReply, opening](FakeFtpSession& s) {
        if (!s.Reply("220 fake server") || !s.Expect("FEAT", "211 no features")) return;
        while (auto command = s.ReadCommand()) {
            const auto is = [&](const char* verb) { return command->rfind(verb, 0) == 0; };
            if (is("USER")) {
                s.Reply("331 password please");
            } else if (is("PASS")) {
                s.Reply("230 welcome");
            } else if (is("PWD")) {
                s.Reply("257 \"/\" is current");
            } else if (is("CWD") || is("TYPE") || is("NOOP")) {
                s.Reply("200 ok");
            } else if (is("SIZE")) {
                s.Reply(sizeReply);
            } else if (is("EPSV")) {
                s.Reply("229 Entering Extended Passive Mode (|||" + std::to_string(s.ListenForData()) + "|)");
            } else if (is("RETR")) {
                s.Reply(opening);
                if (s.AcceptData()) s.SendData(std::string(150000, 'h'));
                s.CloseData();
                s.Reply("226 Transfer complete");
            } else if (is("QUIT")) {
                s.Reply("221 bye");
                return;
            } else {
                s.Reply("502 not implemented");
            }
        }
    };
}

// SIZE is older than FEAT: a server that does not list it may still answer
// it, and a server that does not may still announce the length when the
// transfer begins. Either way a download cut short is no download.
TEST(CliShortDownloadTest, ADownloadShorterThanTheServerSaysFailsAndLeavesNoFile) {
    struct Case {
        const char* sizeReply;
        const char* opening;
    };
    for (const Case& c :
         {Case{"213 300000", "150 Opening BINARY mode data connection for file.bin"},
          Case{"500 Unknown command", "150 Opening BINARY mode data connection for file.bin (300000 bytes)"}}) {
        SCOPED_TRACE(c.sizeReply);
        FakeFtpServer fake(ShortFileServer(c.sizeReply, c.opening));
        TempDir local;
        const CliResult down =
            RunCli({"--parallel", "1", "--tls", "off", "download",
                    "ftp://u:p@127.0.0.1:" + std::to_string(fake.GetPort()) + "/pub/file.bin", local / "got"});
        EXPECT_EQ(down.status, 1) << down.err;
        EXPECT_NE(down.err.find("Transfer incomplete: 150000 of 300000 bytes received"), std::string::npos) << down.err;
        EXPECT_FALSE(fs::exists(local / "got/file.bin"));
    }
}

TEST(CliUsageTest, UsageErrorsExitTwoAndHelpExitsZero) {
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"fly"},
        {"ls"},
        {"upload", "only-one-argument"},
        {"ls", "/a/local/folder"},
        {"ls", "ftp://host:99999/"},
        {"upload", "/tmp", "ftp://h/x/", "--bogus"},
        {"schedule", "add", "--db", "x.db", "--name", "n", "--repeat", "hourly", "--from", "/a", "--to", "/b"},
        {"scheduler", "--db", "x.db", "--interval", "0"},
        {"download", "ftp://h/a", "/tmp", "--low-speed-time", "0"},
        {"download", "ftp://h/a", "/tmp", "--low-speed-limit", "-1"},
    };
    for (const auto& args : wrong) {
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 2) << (args.empty() ? std::string("(none)") : args[0]) << ": " << result.err;
    }
    // Every command, at every depth, lists the global options.
    for (const auto& command : std::vector<std::vector<std::string>>{
             {"ls"}, {"upload"}, {"copy"}, {"zip"}, {"schedule"}, {"schedule", "add"}, {"scheduler"},
             {"connections", "list"}}) {
        std::vector<std::string> args = command;
        args.push_back("--help");
        const CliResult help = RunCli(args);
        EXPECT_EQ(help.status, 0) << command.back();
        EXPECT_NE(help.out.find("Usage:"), std::string::npos) << command.back();
        EXPECT_NE(help.out.find("--password-file"), std::string::npos) << command.back() << help.out;
    }
    // A word the program does not know is named, with the one it most
    // likely meant.
    const std::vector<std::pair<std::vector<std::string>, std::string>> mistakes = {
        {{"lst"}, "unknown command 'lst'; did you mean 'ls'?"},
        {{"schedule", "lst", "--db", "x.db"}, "unknown command 'schedule lst'; did you mean 'schedule list'?"},
        {{"ls", "--retires", "3", "ftp://h/"}, "unknown option '--retires' of 'ls'; did you mean '--retries'?"},
        {{"--verbos", "ls", "ftp://h/"}, "unknown option '--verbos'; did you mean '--verbose'?"},
        {{"teleport"}, "unknown command 'teleport' (see parcelo-cli --help)"},
    };
    for (const auto& [args, hint] : mistakes) {
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 2) << args[0];
        EXPECT_NE(result.err.find("parcelo-cli: " + hint), std::string::npos) << result.err;
    }
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_TRUE(version.out.starts_with("parcelo-cli ") && version.out.ends_with("\n")) << version.out;
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;

    // What a scheduled order refuses, its help does not offer.
    EXPECT_EQ(RunCli({"schedule", "add", "--help"}).out.find("--delete-source"), std::string::npos);
}

// pyftpdlib offers no hash command: a transfer that requires a check fails
// before any byte moves; by default it goes, said once in the log.
TEST_F(CliTest, VerifyRequireFailsOnAServerWithoutHashesWhileAutoSaysSoOnce) {
    WriteFile(local / "files/a.txt", "a");
    WriteFile(local / "files/b.txt", "b");
    const CliResult required = RunCli({"--tls", "off", "upload", "--verify", "require", local / "files", Url("/in/")});
    EXPECT_EQ(required.status, 1);
    EXPECT_NE(required.err.find("offers no hash"), std::string::npos) << required.err;
    EXPECT_FALSE(fs::exists(server.Path("in/files/a.txt")));

    const std::string log = local / "auto.log";
    const CliResult automatic = RunCli({"--tls", "off", "upload", local / "files", Url("/in/"), "--log", log});
    ASSERT_EQ(automatic.status, 0) << automatic.err;
    const std::string records = ReadFile(log);
    EXPECT_EQ(records.find("Not verified:"), records.rfind("Not verified:")) << records;
    EXPECT_NE(records.find("offers no hash"), std::string::npos) << records;
    EXPECT_EQ(ReadFile(server.Path("in/files/b.txt")), "b");
}

// The same through standard input and output: require refuses before any
// byte moves; auto moves the bytes and says once that they were not checked.
TEST_F(CliTest, VerifyRequireRefusesStreamsOnAServerWithoutHashes) {
    WriteFile(server.Path("in/a.txt"), "alpha\n");
    WriteFile(local / "data.txt", "beta\n");
    const auto upload = [&](const std::string& verify, const std::string& name) {
        return RunProgram({"sh", "-c", "exec \"$0\" upload --verify \"$1\" - \"$2\" --log \"$3\" < \"$4\"",
                           PARCELO_CLI_PATH, verify, Url("/up/" + name), local / (verify + ".log"),
                           local / "data.txt"});
    };
    const CliResult refusedDown = RunCli({"cat", "--verify", "require", Url("/in/a.txt"), Url("/in/a.txt")});
    EXPECT_EQ(refusedDown.status, 1);
    EXPECT_EQ(refusedDown.out, "");
    EXPECT_NE(refusedDown.err.find("Cannot verify /in/a.txt: ftp://127.0.0.1:"), std::string::npos) << refusedDown.err;
    const CliResult refusedUp = upload("require", "r.txt");
    EXPECT_EQ(refusedUp.status, 1);
    EXPECT_NE(refusedUp.err.find("offers no hash"), std::string::npos) << refusedUp.err;
    EXPECT_FALSE(fs::exists(server.Path("up/r.txt")));

    const std::string log = local / "auto.log";
    const CliResult down = RunCli({"cat", Url("/in/a.txt"), Url("/in/a.txt"), "--log", log});
    ASSERT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(down.out, "alpha\nalpha\n");
    const std::string records = ReadFile(log);
    EXPECT_NE(records.find("offers no hash"), std::string::npos) << records;
    EXPECT_EQ(records.find("Not verified:"), records.rfind("Not verified:")) << records;
    ASSERT_EQ(upload("auto", "a.txt").status, 0);
    EXPECT_EQ(ReadFile(server.Path("up/a.txt")), "beta\n");
}

}  // namespace
}  // namespace velmora::test
