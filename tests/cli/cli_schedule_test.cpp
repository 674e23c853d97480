// parcelo-cli's job database commands and the scheduling host, on real
// SQLite files and the pyftpdlib server.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "db/sqlite_database.h"
#include "db/sqlite_query.h"
#include "platform/clock.h"
#include "support/fault_relay.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// The first value of a query on the database file.
std::string Value(const std::string& file, const std::string& sql) {
    std::string error;
    sqlite3* handle = CSQLiteDatabase::OpenFile(file, error);
    if (!handle) return "cannot open: " + error;
    CSQLiteDatabase database(handle);
    CSQLiteQuery query(&database);
    const std::string value = query.Exec(sql) ? query.PopValue() : "error: " + query.GetError();
    CSQLiteDatabase::CloseFile(handle);
    return value;
}

class CliScheduleTest : public FtpServerTest {
protected:
    void SetUp() override {
        FtpServerTest::SetUp();
        ASSERT_EQ(RunCli({"db", "init", "--db", db}).status, 0);
    }

    std::string Url(const std::string& path, const std::string& password) const {
        return "ftp://alice:" + password + "@127.0.0.1:" + std::to_string(server.GetPort()) + path;
    }

    // A Daily schedule that is due now: it started today at midnight.
    CliResult AddDaily(const std::string& name, const std::string& from, const std::string& to,
                       const std::vector<std::string>& options = {}) {
        const std::string start = platform::FormatLocalTime(platform::Now(), "%Y-%m-%d 00:00");
        std::vector<std::string> args = {"schedule", "add", "--db", db,   "--name", name, "--repeat",
                                         "daily",    "--start", start, "--from", from, "--to",     to};
        args.insert(args.end(), options.begin(), options.end());
        return RunCli(args);
    }

    // True when the database file, as sqlite3 dumps it, holds the text.
    bool DatabaseHolds(const std::string& text) const {
        const CliResult dump = RunProgram({"sqlite3", db, ".dump"});
        EXPECT_EQ(dump.status, 0) << dump.err;
        return dump.out.find(text) != std::string::npos;
    }

    CliResult Connections(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--connections", connections});
        return RunCli(args);
    }

    TempDir local;
    std::string db = local / "jobs.db";
    std::string connections = local / "FtpPropList.xml";
};

TEST_F(CliScheduleTest, DatabaseFilesArePrivateAndAnExposedOneIsReported) {
    EXPECT_EQ(fs::status(db).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(RunCli({"schedule", "list", "--db", db}).err, "");

    fs::permissions(db, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    const CliResult exposed = RunCli({"schedule", "list", "--db", db});
    EXPECT_EQ(exposed.status, 0);
    EXPECT_NE(exposed.err.find("other users can read the job database"), std::string::npos) << exposed.err;
}

TEST_F(CliScheduleTest, AnOrderNamingASavedConnectionTakesItsCurrentPassword) {
    WriteFile(local / "out/a.txt", "by name");
    const std::string address = "ftp://alice:" + std::string("outdated") + "@127.0.0.1:" +
                                std::to_string(server.GetPort()) + "/";
    ASSERT_EQ(Connections({"connections", "add", "work", address}).status, 0);
    const std::string start = platform::FormatLocalTime(platform::Now(), "%Y-%m-%d 00:00");
    ASSERT_EQ(Connections({"schedule", "add", "--db", db, "--name", "n", "--repeat", "daily", "--start", start,
                           "--from", local / "out", "--to", "work:/backup/"})
                  .status,
              0);
    EXPECT_FALSE(DatabaseHolds("outdated"));

    // The password changes after the order was stored.
    ASSERT_EQ(Connections({"connections", "remove", "work"}).status, 0);
    ASSERT_EQ(Connections({"connections", "add", "work", Url("/", server.GetPassword())}).status, 0);
    const CliResult run = Connections({"scheduler", "--db", db, "--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(server.Path("backup/out/a.txt")), "by name");
    EXPECT_FALSE(DatabaseHolds(server.GetPassword()));
}

TEST_F(CliScheduleTest, AnOrderReplacesLocalFilesUnlessItAsksOtherwise) {
    WriteFile(local / "out/a.txt", "new");
    WriteFile(local / "plain/out/a.txt", "old");
    WriteFile(local / "kept/out/a.txt", "old");
    ASSERT_EQ(AddDaily("n", local / "out", local / "plain/").status, 0);
    const std::string id = Value(db, "SELECT ID FROM Schedule");
    ASSERT_EQ(RunCli({"schedule", "add-order", "--db", db, "--schedule", id, "--from", local / "out", "--to",
                      local / "kept/", "--no-clobber"})
                  .status,
              0);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM TransformFilter WHERE Key = 'order-overwrite'"), "1");
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    EXPECT_EQ(ReadFile(local / "plain/out/a.txt"), "new");
    EXPECT_EQ(ReadFile(local / "kept/out/a.txt"), "old");
}

// pyftpdlib offers no hash: only the order that requires a check fails.
TEST_F(CliScheduleTest, AnOrderKeepsItsVerificationForTheScheduler) {
    WriteFile(local / "out/a.txt", "x");
    ASSERT_EQ(AddDaily("n", local / "out", Url("/plain/", server.GetPassword())).status, 0);
    const std::string id = Value(db, "SELECT ID FROM Schedule");
    ASSERT_EQ(RunCli({"schedule", "add-order", "--db", db, "--schedule", id, "--from", local / "out", "--to",
                      Url("/checked/", server.GetPassword()), "--verify", "require"})
                  .status,
              0);
    EXPECT_EQ(Value(db, "SELECT Value FROM TransformFilter WHERE Key = 'order-verify'"), "require");
    RunCli({"scheduler", "--db", db, "--once"});
    EXPECT_EQ(ReadFile(server.Path("plain/out/a.txt")), "x");
    EXPECT_FALSE(fs::exists(server.Path("checked/out/a.txt")));
}

TEST_F(CliScheduleTest, TheSchedulerStopsAfterTheJobOnASignalAndCancelsItOnASecond) {
    WriteFile(local / "out/a.txt", "x");
    // A server that is gone: the launch waits between login attempts.
    const std::string url = Url("/backup/", server.GetPassword());
    server.Stop();
    ASSERT_EQ(AddDaily("Stuck", local / "out", url).status, 0);

    CliProcess scheduler({"scheduler", "--db", db, "--interval", "3600"});
    ASSERT_TRUE(scheduler.WaitForError("retrying in")) << scheduler.Finish().err;
    scheduler.Signal(SIGINT);
    ASSERT_TRUE(scheduler.WaitForError("stopping after the running job")) << scheduler.Finish().err;
    scheduler.Signal(SIGTERM);
    const CliResult ended = scheduler.Finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("cancelling the running job"), std::string::npos) << ended.err;
    // Cancelled before its fourth attempt, and recorded.
    EXPECT_EQ(ended.err.find("attempt 4 of 5"), std::string::npos) << ended.err;
    EXPECT_EQ(Value(db, "SELECT StatusDescription FROM LaunchOrder"), "FAIL");
}

TEST_F(CliScheduleTest, OrdersOfOlderDatabasesWithPasswordsInClearStillRun) {
    WriteFile(local / "out/a.txt", "old");
    ASSERT_EQ(AddDaily("Old", local / "out", Url("/backup/", server.GetPassword())).status, 0);
    // As written before passwords were scrambled.
    ASSERT_EQ(RunProgram({"sqlite3", db,
                          "UPDATE TransOrder SET ToPWD = '" + server.GetPassword() +
                              "'; DELETE FROM TransformFilter WHERE Key LIKE 'order-%';"})
                  .status,
              0);
    const CliResult run = RunCli({"scheduler", "--db", db, "--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(server.Path("backup/out/a.txt")), "old");
}

TEST_F(CliScheduleTest, DbInitMakesTheTablesAndNeverTouchesAFileWithData) {
    EXPECT_EQ(Value(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "6");
    const CliResult again = RunCli({"db", "init", "--db", db});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("not empty"), std::string::npos) << again.err;

    WriteFile(local / "notes.txt", "precious");
    EXPECT_EQ(RunCli({"db", "init", "--db", local / "notes.txt"}).status, 1);
    EXPECT_EQ(ReadFile(local / "notes.txt"), "precious");
    EXPECT_EQ(RunCli({"schedule", "list", "--db", local / "notes.txt"}).status, 1);
    EXPECT_EQ(RunCli({"schedule", "list", "--db", local / "absent.db"}).status, 1);
    EXPECT_FALSE(fs::exists(local / "absent.db"));
}

TEST_F(CliScheduleTest, SchedulerOnceRunsADueDailyScheduleAndRecordsItProcessed) {
    WriteFile(local / "out/a.txt", "scheduled");
    WriteFile(local / "out/sub/b.bin", RandomBytes(70000, 3));
    ASSERT_EQ(AddDaily("Nightly", local / "out", Url("/backup/", "secret")).status, 0);

    // The order keeps the account in its own columns, the address without
    // it, and the password scrambled.
    const std::string port = std::to_string(server.GetPort());
    EXPECT_EQ(Value(db, "SELECT ToURL FROM TransOrder"), "ftp://127.0.0.1:" + port + "/backup/");
    EXPECT_EQ(Value(db, "SELECT ToLogin FROM TransOrder"), "alice");
    EXPECT_FALSE(DatabaseHolds("secret"));

    const CliResult run = RunCli({"scheduler", "--db", db, "--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Value(db, "SELECT Status || ' ' || StatusDescription FROM LaunchOrder"), "3 Processed");
    EXPECT_EQ(Value(db, "SELECT Status FROM TransOrder"), "3");
    EXPECT_NE(Value(db, "SELECT count(*) FROM LogStatus"), "0");
    EXPECT_EQ(Value(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(ReadFile(server.Path("backup/out/a.txt")), "scheduled");
    EXPECT_EQ(ReadFile(server.Path("backup/out/sub/b.bin")), RandomBytes(70000, 3));

    // Done for today: a second pass makes no new launch.
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LaunchOrder"), "1");
}

// A scheduled compression makes its archive wherever its order sends it: into
// a local folder, as a named local file (with a password), onto a server.
TEST_F(CliScheduleTest, ScheduledZipOrdersMakeTheirArchives) {
    WriteFile(local / "out/a.txt", "zipped");
    WriteFile(local / "out/sub/b.bin", RandomBytes(70000, 5));
    const auto add = [&](const std::string& name, const std::string& to, std::vector<std::string> zip) {
        const std::string start = platform::FormatLocalTime(platform::Now(), "%Y-%m-%d 00:00");
        std::vector<std::string> args = {"schedule", "add", "--db", db, "--name", name, "--repeat", "daily",
                                         "--start", start, "--from", local / "out", "--to", to, "--zip"};
        args.insert(args.end(), zip.begin(), zip.end());
        return RunCli(args).status;
    };
    ASSERT_EQ(add("folder", local / "archives/", {"--zip-name", "folder.zip"}), 0);
    ASSERT_EQ(add("file", local / "named.zip", {"--zip-password", "pw"}), 0);
    ASSERT_EQ(add("server", Url("/zips/", "secret"), {"--zip-name", "server.zip"}), 0);

    const CliResult run = RunCli({"scheduler", "--db", db, "--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Value(db, "SELECT group_concat(StatusDescription) FROM LaunchOrder"), "Processed,Processed,Processed");
    EXPECT_EQ(RunProgram({"unzip", "-t", local / "archives/folder.zip"}).status, 0);
    // A password from the command line encrypts with AES-256, which 7-Zip reads.
    EXPECT_EQ(RunProgram({"7zz", "t", "-ppw", local / "named.zip"}).status, 0);
    EXPECT_NE(RunProgram({"7zz", "t", "-pwrong", local / "named.zip"}).status, 0);
    EXPECT_NE(RunProgram({"7zz", "l", "-slt", local / "named.zip"}).out.find("Method = AES-256"), std::string::npos);
    EXPECT_EQ(RunProgram({"unzip", "-t", server.Path("zips/server.zip")}).status, 0);
    const CliResult listed = RunProgram({"unzip", "-l", server.Path("zips/server.zip")});
    EXPECT_NE(listed.out.find("sub/b.bin"), std::string::npos) << listed.out;
}

// Two schedulers started together on one database run its one launch once.
TEST_F(CliScheduleTest, TwoSchedulersOnOneDatabaseRunALaunchOnce) {
    WriteFile(local / "out/a.txt", "once");
    const std::string start = platform::FormatLocalTime(platform::Now(), "%Y-%m-%d 00:00");
    ASSERT_EQ(RunCli({"schedule", "add", "--db", db, "--name", "o", "--repeat", "once", "--start", start, "--from",
                      local / "out", "--to", Url("/up/", "secret")})
                  .status,
              0);
    CliResult second;
    std::thread other([&] { second = RunCli({"scheduler", "--db", db, "--once"}); });
    const CliResult first = RunCli({"scheduler", "--db", db, "--once"});
    other.join();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LaunchOrder"), "1");
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LogStatus WHERE Status = 1"), "1") << "the file is sent once";
    EXPECT_EQ(ReadFile(server.Path("up/out/a.txt")), "once");
}

// A scheduler killed in the middle of a launch leaves it Processing: the
// next pass takes it up again, and its file continues from its partial.
TEST_F(CliScheduleTest, ALaunchWhoseSchedulerWasKilledIsTakenUpAgainAndItsFilesContinue) {
    constexpr uint64_t kSize = 8 << 20;
    constexpr uint64_t kStall = 1 << 20;
    WriteFile(server.Path("big.bin"), RandomBytes(kSize, 11));
    FaultRelay relay("127.0.0.1", server.GetPort(), {.stallDataAfter = kStall, .stalls = 1});
    ASSERT_TRUE(relay.Start());
    const std::string url = "ftp://alice:secret@127.0.0.1:" + std::to_string(relay.GetPort()) + "/big.bin";
    ASSERT_EQ(AddDaily("Big", url, local / "in/").status, 0);
    {
        CliProcess scheduler({"scheduler", "--db", db, "--once"});
        ASSERT_TRUE(WaitForSize(local / "in/.big.bin.part", kStall));
        scheduler.Signal(SIGKILL);
        EXPECT_EQ(scheduler.Finish().status, -1);
    }
    EXPECT_EQ(Value(db, "SELECT StatusDescription FROM LaunchOrder"), "Processing");

    const std::string log = local / "scheduler.log";
    const CliResult again = RunCli({"--log", log, "scheduler", "--db", db, "--once"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("was left running by a scheduler that stopped"), std::string::npos) << again.err;
    EXPECT_EQ(Value(db, "SELECT count(*) || ' ' || StatusDescription FROM LaunchOrder"), "1 Processed");
    EXPECT_TRUE(ReadFile(local / "in/big.bin") == ReadFile(server.Path("big.bin")));
    EXPECT_NE(ReadFile(log).find("Continued:"), std::string::npos) << ReadFile(log);
    // The megabyte held was not fetched again (listings add a few bytes).
    EXPECT_LT(relay.GetDataBytes(), kSize + 64 * 1024);
}

TEST_F(CliScheduleTest, AFailedLaunchIsRecordedAsFailAndExitsOne) {
    WriteFile(local / "out/a.txt", "x");
    ASSERT_EQ(AddDaily("Broken", local / "out", Url("/backup/", "wrong")).status, 0);
    const CliResult run = RunCli({"scheduler", "--db", db, "--once"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("wrong"), std::string::npos) << run.err;
    EXPECT_EQ(Value(db, "SELECT StatusDescription FROM LaunchOrder"), "FAIL");
}

TEST_F(CliScheduleTest, SchedulesAreValidatedWithTheScheduleMessages) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--repeat", "weekly"}, "Week selection is missing"},
        {{"--repeat", "monthly", "--days-of-month", "1,0"}, "Wrong monnth format: '0'"},
        {{"--repeat", "timer", "--timer", "29"}, "--timer is the minutes between runs: 30 or more"},
        {{"--repeat", "weekly", "--days-of-week", "mon,funday"}, "'funday' is not a day of the week"},
        {{"--repeat", "once", "--start", "tomorrow"}, "--start"},
        // An order that cannot be made stores no schedule either.
        {{"--repeat", "daily", "--delete-source"}, "--delete-source"},
        {{"--repeat", "daily", "--exclude-folder", "/elsewhere"}, "is not inside the source"},
    };
    for (const auto& [options, message] : cases) {
        std::vector<std::string> args = {"schedule", "add", "--db", db, "--name", "n",
                                         "--from", local.path(), "--to", local / "to/"};
        args.insert(args.end(), options.begin(), options.end());
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 2) << message;
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
    EXPECT_EQ(Value(db, "SELECT count(*) FROM Schedule"), "0");

    std::vector<std::string> weekly = {"schedule", "add", "--db", db, "--name", "w", "--repeat", "weekly",
                                       "--days-of-week", "mon,Wednesday", "--from", local.path(), "--to",
                                       local / "to/"};
    ASSERT_EQ(RunCli(weekly).status, 0);
    EXPECT_EQ(Value(db, "SELECT DaysOfWeek FROM Schedule"), "10");

    // A schedule run by hand is stored; the scheduler never launches it.
    const CliResult manual = RunCli({"schedule", "add", "--db", db, "--name", "m", "--repeat", "manually", "--from",
                                     local.path(), "--to", local / "to/"});
    ASSERT_EQ(manual.status, 0) << manual.err;
    EXPECT_EQ(Value(db, "SELECT Repeat FROM Schedule WHERE Name = 'm'"), "6");
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LaunchOrder JOIN Schedule ON Schedule.ID = LaunchOrder.ID_Schedule "
                        "WHERE Schedule.Name = 'm'"),
              "0");
}

TEST_F(CliScheduleTest, ListShowsOrdersAndTheLatestLaunchAndDeleteRemovesTheSchedule) {
    WriteFile(local / "out/a.txt", "x");
    ASSERT_EQ(AddDaily("Nightly", local / "out", local / "copy1/").status, 0);
    const std::string id = Value(db, "SELECT ID FROM Schedule");
    const CliResult added = RunCli({"schedule", "add-order", "--db", db, "--schedule", id, "--from", local / "out",
                                    "--to", local / "copy2/", "--exclude", "tmp"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(Value(db, "SELECT Value FROM TransformFilter WHERE Key = 'tf-exclude' ORDER BY ID DESC"), "tmp");
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    EXPECT_EQ(ReadFile(local / "copy2/out/a.txt"), "x");

    const CliResult list = RunCli({"schedule", "list", "--db", db});
    ASSERT_EQ(list.status, 0) << list.err;
    // Dates in the form --start takes.
    const std::string today = platform::FormatLocalTime(platform::Now(), "%Y-%m-%d");
    EXPECT_NE(list.out.find("Nightly\tDaily 00:00, from " + today + " 00:00"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("scheduled " + today + " 00:00, performed " + today + " "), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("copy1"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("copy2"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("latest launch"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Processed"), std::string::npos) << list.out;

    ASSERT_EQ(RunCli({"schedule", "delete", "--db", db, "--schedule", id}).status, 0);
    EXPECT_EQ(RunCli({"schedule", "list", "--db", db}).out, "");
    EXPECT_EQ(Value(db, "SELECT count(*) FROM TransOrder"), "0");
    EXPECT_EQ(RunCli({"schedule", "delete", "--db", db, "--schedule", id}).status, 1);

    // A single run is listed by its date in that form too.
    ASSERT_EQ(RunCli({"schedule", "add", "--db", db, "--name", "Once", "--repeat", "once", "--start",
                      "2031-02-03 04:05", "--from", local / "out", "--to", local / "copy3/"})
                  .status,
              0);
    const CliResult once = RunCli({"schedule", "list", "--db", db});
    EXPECT_NE(once.out.find("Once\tOnce, from 2031-02-03 04:05\t"), std::string::npos) << once.out;
    EXPECT_EQ(once.out.find("02/03/2031"), std::string::npos) << once.out;
}

// Mirror orders of a small local tree into a server that logs every command.
class CliScheduleMirrorTest : public CliScheduleTest {
protected:
    void SetUp() override {
        CliScheduleTest::SetUp();
        ASSERT_TRUE(logged.Start()) << logged.GetError();
        WriteFile(local / "out/a.txt", "one");
        WriteFile(local / "out/sub/b.txt", "two");
    }

    TempDir logs;
    FtpServer logged{{.commandLog = logs / "commands"}};
    std::string To() const { return "ftp://alice:secret@127.0.0.1:" + std::to_string(logged.GetPort()) + "/mirror"; }
};

TEST_F(CliScheduleMirrorTest, AMirrorOrderSendsOnlyWhatChangedAndLogsEachDecision) {
    WriteFile(logged.Path("mirror/stale.txt"), "gone soon");
    const std::string start = platform::FormatLocalTime(platform::Now(), "%Y-%m-%d 00:00");
    const CliResult added = RunCli({"schedule", "add", "--db", db, "--name", "Mirror", "--repeat", "daily", "--start",
                                    start, "--from", local / "out", "--to", To(), "--mirror", "--delete",
                                    // stale.txt is all the destination holds: more than half of it.
                                    "--max-delete", "1"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(Value(db, "SELECT TransformType FROM TransOrder"), "4");
    EXPECT_EQ(Value(db, "SELECT Value FROM TransformFilter WHERE Key = 'tf-sync-delete'"), "1");
    EXPECT_EQ(Value(db, "SELECT Value FROM TransformFilter WHERE Key = 'tf-max-delete'"), "1");

    const CliResult run = RunCli({"scheduler", "--db", db, "--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Value(db, "SELECT StatusDescription FROM LaunchOrder"), "Processed");
    EXPECT_EQ(logged.Received("STOR"), 2);
    EXPECT_FALSE(fs::exists(logged.Path("mirror/stale.txt")));
    std::string difference;
    EXPECT_TRUE(SameTree(local / "out", logged.Path("mirror"), difference)) << difference;
    EXPECT_EQ(Value(db, "SELECT group_concat(StatusDescription, '|') FROM (SELECT StatusDescription FROM LogStatus "
                        "WHERE Status = 10 ORDER BY StatusDescription)"),
              "Sync: Delete|Sync: New|Sync: New|Sync: New");

    // The next day: one file changed, one not.
    ASSERT_TRUE(Value(db, "UPDATE LaunchOrder SET DatePerformed = '01/01/2020 00:00:00'").empty());
    WriteFile(local / "out/sub/b.txt", "two, changed");
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LaunchOrder WHERE Status = 3"), "2");
    EXPECT_EQ(logged.Received("STOR"), 3);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LogStatus WHERE StatusDescription = 'Sync: Equal'"), "1");
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LogStatus WHERE StatusDescription = 'Sync: Change'"), "1");
}

TEST_F(CliScheduleMirrorTest, AScheduledMirrorGoesByTheRecordOfItsLastRun) {
    ASSERT_EQ(AddDaily("Mirror", local / "out", To(), {"--mirror"}).status, 0);
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    const int listings = logged.Received("MLSD") + logged.Received("LIST");
    EXPECT_GT(listings, 0);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM SrcPoint WHERE Type = 4 AND URL LIKE 'ftp://alice@127.0.0.1:%'"), "4");

    ASSERT_TRUE(Value(db, "UPDATE LaunchOrder SET DatePerformed = '01/01/2020 00:00:00'").empty());
    WriteFile(local / "out/sub/b.txt", "two, changed");
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LaunchOrder WHERE Status = 3"), "2");
    EXPECT_EQ(logged.Received("MLSD") + logged.Received("LIST"), listings);
    EXPECT_EQ(logged.Received("STOR"), 3);
    EXPECT_EQ(ReadFile(logged.Path("mirror/sub/b.txt")), "two, changed");
}

// A file edited without a change of size or time: the mirror order that
// compares by hash sends it, the one that goes by times (and by the record
// of its last run) does not.
TEST_F(CliScheduleTest, AMirrorOrderKeepsItsChecksumChoiceForTheScheduler) {
    WriteFile(local / "out/a.txt", "version 1");
    ASSERT_EQ(AddDaily("n", local / "out", local / "timed/", {"--mirror"}).status, 0);
    const std::string id = Value(db, "SELECT ID FROM Schedule");
    ASSERT_EQ(RunCli({"schedule", "add-order", "--db", db, "--schedule", id, "--from", local / "out", "--to",
                      local / "hashed/", "--mirror", "--checksum"})
                  .status,
              0);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM TransformFilter WHERE Key = 'order-checksum'"), "1");
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    ASSERT_EQ(ReadFile(local / "hashed/a.txt"), "version 1");

    const auto time = fs::last_write_time(local / "out/a.txt");
    WriteFile(local / "out/a.txt", "version 2");
    fs::last_write_time(local / "out/a.txt", time);
    ASSERT_TRUE(Value(db, "UPDATE LaunchOrder SET DatePerformed = '01/01/2020 00:00:00'").empty());
    ASSERT_EQ(RunCli({"scheduler", "--db", db, "--once"}).status, 0);
    EXPECT_EQ(Value(db, "SELECT count(*) FROM LaunchOrder WHERE Status = 3"), "2");
    EXPECT_EQ(ReadFile(local / "timed/a.txt"), "version 1");
    EXPECT_EQ(ReadFile(local / "hashed/a.txt"), "version 2");
}

TEST_F(CliScheduleTest, MirrorOptionsAreCheckedBeforeAnythingIsStored) {
    const std::string start = platform::FormatLocalTime(platform::Now(), "%Y-%m-%d 00:00");
    const std::vector<std::vector<std::string>> wrong = {{"--delete"}, {"--checksum"}, {"--mirror", "--zip"}};
    for (const std::vector<std::string>& options : wrong) {
        std::vector<std::string> arguments = {"schedule", "add", "--db", db, "--name", "x", "--repeat", "daily",
                                              "--from", local.path(), "--to", Url("/m/", "secret")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        EXPECT_EQ(RunCli(arguments).status, 2) << options.front();
    }
    EXPECT_EQ(Value(db, "SELECT count(*) FROM Schedule"), "0");
}

// The archive's cipher is stored with the order; a file made before that
// column existed gets it on open, and its rows then mean the traditional one.
TEST_F(CliScheduleTest, ZipOrdersKeepTheirEncryptionAlsoInAnOlderFile) {
    EXPECT_EQ(Value(db, "ALTER TABLE TransOrder DROP COLUMN TransformEncryption"), "");
    Value(db, "INSERT INTO TransOrder (ID_Schedule, TransformType) VALUES (99, 18)");
    const std::string start = platform::FormatLocalTime(platform::Now(), "%Y-%m-%d 00:00");
    const CliResult added = RunCli({"schedule", "add", "--db", db, "--name", "Vault", "--repeat", "daily", "--start",
                                    start, "--from", local / "out", "--to", local / "zips/", "--zip",
                                    "--zip-password", "pw", "--password-store", "file"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.err, "");
    const std::string id = Value(db, "SELECT ID FROM Schedule");
    const CliResult weak = RunCli({"schedule", "add-order", "--db", db, "--schedule", id, "--from", local / "out",
                                   "--to", local / "zips/", "--zip", "--zip-password", "pw", "--encryption",
                                   "traditional"});
    ASSERT_EQ(weak.status, 0) << weak.err;
    EXPECT_NE(weak.err.find("weak"), std::string::npos) << weak.err;
    EXPECT_EQ(Value(db, "SELECT group_concat(ifnull(TransformEncryption, 'null'), ',') FROM "
                        "(SELECT TransformEncryption FROM TransOrder ORDER BY ID)"),
              "null,1,0");
}

}  // namespace
}  // namespace velmora::test
