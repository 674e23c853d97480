// The commands people reach for in their first hour: ls -l and -R, du,
// chmod, --json, and the completions and manual page made from the program.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Times are shown in local time: the tests fix it.
const std::map<std::string, std::string> kUtc = {{"TZ", "UTC"}};

class CliCommandsTest : public FtpServerTest {
protected:
    std::string Url(const std::string& path) const {
        return "ftp://alice:secret@127.0.0.1:" + std::to_string(server.GetPort()) + path;
    }

    CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), "--quiet");
        return RunCli(args, kUtc);
    }

    // 2021-03-04 05:06:07 UTC, and mode `mode`.
    void Settle(const std::string& path, fs::perms mode) {
        const auto seconds = std::chrono::seconds(1614834367);
        fs::last_write_time(path, fs::file_time_type(std::chrono::file_clock::from_sys(
                                      std::chrono::sys_time<std::chrono::seconds>(seconds)).time_since_epoch()));
        fs::permissions(path, mode);
    }

    mode_t Mode(const std::string& remote) {
        struct stat status {};
        stat(server.Path(remote).c_str(), &status);
        return status.st_mode & 07777;
    }

    std::string Owner() const { return std::to_string(getuid()); }
    std::string Group() const { return std::to_string(getgid()); }

    TempDir local;
};

TEST_F(CliCommandsTest, LongListingsShowPermissionsOwnerExactSizeAndTime) {
    WriteFile(server.Path("pub/a.txt"), "hello");
    Settle(server.Path("pub/a.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const CliResult ls = Run({"ls", "-l", Url("/pub/")});
    ASSERT_EQ(ls.status, 0) << ls.err;
    EXPECT_TRUE(std::regex_search(ls.out, std::regex("^-rw-r----- +" + Owner() + " +" + Group() +
                                                     " +5  2021-03-04 05:06:07  a.txt\n")))
        << ls.out;

    const CliResult json = Run({"--json", "ls", Url("/pub/")});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, R"({"path":"/pub/a.txt","name":"a.txt","type":"file","size":5,)"
                        R"("modified":"2021-03-04T05:06:07Z","time_precision":"second","permissions":"-rw-r-----",)"
                        R"("owner":")" + Owner() + R"(","group":")" + Group() + "\"}\n");
}

TEST_F(CliCommandsTest, RecursiveListingsAndUsageGoThroughEveryFolder) {
    WriteFile(server.Path("pub/top.txt"), std::string(1000, 't'));
    WriteFile(server.Path("pub/sub/mid.bin"), std::string(1536, 'm'));
    WriteFile(server.Path("pub/sub/deep/low.bin"), std::string(3 << 20, 'l'));
    fs::create_directories(server.Path("pub/empty"));
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.GetPort());

    const CliResult ls = Run({"ls", "-R", Url("/pub/")});
    ASSERT_EQ(ls.status, 0) << ls.err;
    for (const std::string& heading : {std::string("/pub/:\n"), "\n\n" + base + "/pub/sub/:\n", base + "/pub/sub/deep/:\n",
                                      base + "/pub/empty/:\n"}) {
        EXPECT_NE(ls.out.find(heading), std::string::npos) << heading << " in " << ls.out;
    }
    EXPECT_LT(ls.out.find("mid.bin"), ls.out.find("/pub/sub/deep/:")) << ls.out;
    EXPECT_NE(ls.out.find("low.bin\n"), std::string::npos) << ls.out;

    // The deepest first, each with what is below it; in IEC units or bytes.
    const CliResult du = Run({"du", Url("/pub/")});
    ASSERT_EQ(du.status, 0) << du.err;
    EXPECT_NE(du.out.find("3.0 MiB\t" + base + "/pub/sub/deep/\n"), std::string::npos) << du.out;
    EXPECT_NE(du.out.find("0 B\t" + base + "/pub/empty/\n"), std::string::npos) << du.out;
    EXPECT_TRUE(du.out.ends_with("3.0 MiB\t" + base + "/pub/\n")) << du.out;
    EXPECT_LT(du.out.find("/pub/sub/deep/"), du.out.find("/pub/sub/\n")) << du.out;
    const uint64_t total = 1000 + 1536 + (3 << 20);
    EXPECT_EQ(Run({"du", "-s", "-b", Url("/pub/")}).out, std::to_string(total) + "\t" + base + "/pub/\n");
    const CliResult json = Run({"du", "-s", "--json", Url("/pub/")});
    EXPECT_EQ(json.out, R"({"path":"/pub/","bytes":)" + std::to_string(total) + R"(,"files":3,"folders":3})" + "\n");

    const CliResult missing = Run({"du", Url("/nowhere/")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot list"), std::string::npos) << missing.err;
}

TEST_F(CliCommandsTest, ChmodTakesDigitsAndSymbolsForFilesAndFolders) {
    WriteFile(server.Path("www/index.html"), "<p>");
    WriteFile(server.Path("www/run.sh"), "#!/bin/sh");
    WriteFile(server.Path("www/setup.sh"), "#!/bin/sh");
    fs::create_directories(server.Path("www/cgi"));
    for (const char* file : {"www/index.html", "www/run.sh", "www/setup.sh"}) {
        fs::permissions(server.Path(file), fs::perms::owner_read | fs::perms::owner_write);
    }
    ASSERT_EQ(Run({"chmod", "644", Url("/www/index.html")}).status, 0);
    EXPECT_EQ(Mode("www/index.html"), 0644u);
    // Symbols change what is there now.
    const CliResult scripts = Run({"chmod", "u+x,go+rx", Url("/www/*.sh")});
    ASSERT_EQ(scripts.status, 0) << scripts.err;
    EXPECT_EQ(Mode("www/run.sh"), 0755u);
    EXPECT_EQ(Mode("www/setup.sh"), 0755u);
    ASSERT_EQ(Run({"chmod", "go-rwx", Url("/www/cgi/")}).status, 0);
    EXPECT_EQ(Mode("www/cgi"), 0700u);

    EXPECT_EQ(Run({"chmod", "rwx", Url("/www/run.sh")}).status, 2);
    const CliResult missing = Run({"chmod", "600", Url("/www/missing.txt"), Url("/www/run.sh")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("/www/missing.txt"), std::string::npos) << missing.err;
    EXPECT_EQ(Mode("www/run.sh"), 0600u) << "the others go on";
}

// --json: one object per line on standard output, and nothing else there.
TEST_F(CliCommandsTest, TransfersAndMirrorsSumUpAsJson) {
    WriteFile(local / "a.txt", "hello");
    const CliResult up = RunCli({"--json", "upload", local / "a.txt", Url("/in/")});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_TRUE(
        std::regex_match(up.out, std::regex(R"(\{"summary":"transfer","files":1,"bytes":5,"seconds":[0-9]+\.[0-9]{3},)"
                                            R"("unchanged":0,"verified":0,"skipped":0,"errors":0\}\n)")))
        << up.out;

    const CliResult failed = RunCli({"--json", "download", Url("/in/missing.txt"), local / "got"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find(R"("errors":1,"first_error":")"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("missing.txt"), std::string::npos) << failed.out;

    WriteFile(local / "site/new.txt", "new");
    const CliResult mirror = RunCli({"--json", "mirror", local / "site", Url("/www/")});
    ASSERT_EQ(mirror.status, 0) << mirror.err;
    EXPECT_NE(mirror.out.find("{\"action\":\"new\",\"path\":\"new.txt\"}\n"), std::string::npos) << mirror.out;
    EXPECT_NE(mirror.out.find(R"({"summary":"mirror","dry_run":false,"sent":1,"bytes":3,"unchanged":0,"deleted":0})"),
              std::string::npos)
        << mirror.out;
}

// The completion scripts answer from the program's own commands and options.
TEST(CliCompletionTest, BashAndZshCompleteCommandsOptionsAndLeaveValuesToFiles) {
    TempDir folder;
    for (const std::string shell : {"bash", "zsh"}) {
        SCOPED_TRACE(shell);
        const CliResult script = RunCli({"completion", shell});
        ASSERT_EQ(script.status, 0) << script.err;
        WriteFile(folder / shell, script.out);
        const auto candidates = [&](const std::string& words) {
            const CliResult run =
                RunProgram({shell, "-c", ". \"$0\" 2>/dev/null; _parcelo_cli_candidates " + words, folder / shell});
            EXPECT_EQ(run.status, 0) << run.err;
            return run.out;
        };
        // Every command is a candidate; the shell keeps those that fit the word.
        const std::string top = candidates("sch");
        EXPECT_NE(top.find("\nschedule\nscheduler\n"), std::string::npos) << top;
        EXPECT_NE(top.find("\nls\n"), std::string::npos) << top;
        EXPECT_EQ(candidates("'' schedule"), "add\nadd-order\nlist\ndelete\n");
        const std::string lsOptions = candidates("--l ls");
        EXPECT_NE(lsOptions.find("--long\n"), std::string::npos) << lsOptions;
        EXPECT_NE(lsOptions.find("--log\n"), std::string::npos) << lsOptions;
        EXPECT_EQ(lsOptions.find("--summarize"), std::string::npos) << lsOptions;
        // An option's value and a command's arguments are files.
        EXPECT_EQ(candidates("'' --log"), "");
        EXPECT_EQ(candidates("'' schedule --log"), "");
        EXPECT_EQ(candidates("'' ls"), "");
        EXPECT_EQ(candidates("'' -q --log x.log schedule"), "add\nadd-order\nlist\ndelete\n");
    }
    const CliResult bash = RunProgram(
        {"bash", "-c", ". \"$0\"; COMP_WORDS=(parcelo-cli conn); COMP_CWORD=1; _parcelo_cli; echo \"${COMPREPLY[*]}\"",
         folder / "bash"});
    EXPECT_EQ(bash.out, "connections\n") << bash.err;
    EXPECT_EQ(RunCli({"completion", "fish"}).status, 2);
}

TEST(CliManPageTest, TheManualHoldsEveryCommandAndReadsCleanly) {
    const CliResult page = RunCli({"--man-page"});
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_TRUE(page.out.starts_with(".TH PARCELO\\-CLI 1 ")) << page.out.substr(0, 80);
    for (const char* command : {"ls", "du", "cat", "chmod", "upload", "download", "copy", "zip", "mirror",
                                "schedule add", "scheduler", "connections add", "completion"}) {
        EXPECT_NE(page.out.find(".SS \"" + std::string(command) + "\"\n"), std::string::npos) << command;
    }
    // Global options once, in their own section.
    const std::string entry = ".B \\-\\-password\\-file FILE\n";
    ASSERT_NE(page.out.find(entry), std::string::npos);
    EXPECT_EQ(page.out.find(entry), page.out.rfind(entry));
    EXPECT_GT(page.out.find(entry), page.out.find(".SH GLOBAL OPTIONS"));
    TempDir folder;
    WriteFile(folder / "parcelo-cli.1", page.out);
    const CliResult rendered = RunProgram({"groff", "-man", "-Tutf8", "-ww", "-z", folder / "parcelo-cli.1"});
    EXPECT_EQ(rendered.status, 0);
    EXPECT_EQ(rendered.err, "") << "roff warnings";
}

}  // namespace
}  // namespace velmora::test
