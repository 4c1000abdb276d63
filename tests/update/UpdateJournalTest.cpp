/*
 * Tests UpdateJournal, which records the install files a run is about to change and can restore
 * them from its data folder. Each test simulates a run by calling beginRun, then keep, and only
 * then writing the new bytes. It then checks what rollback returns and what the files hold. The
 * cases cover repeated runs, a file changed twice, a journal line cut short, a journal that cannot
 * be written and a restore that must be retried.
 */
#include "update/UpdateJournal.h"

#include "codec/NumberedError.h"
#include "startup/ProcessTexts.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

namespace fs = std::filesystem;

// The journal on a temporary install folder and data folder.
class UpdateJournalTest : public testing::Test {
protected:
    test::ScratchFolder root;
    std::string install = root.path("install");
    std::string data = root.path("data");
    // Members are built before the constructor body runs, so the journal is created before its
    // folders exist.
    UpdateJournal journal{install, data};

    UpdateJournalTest() {
        fs::create_directories(install);
        fs::create_directories(data);
    }
    // One run of an update that replaces `name` with `bytes`.
    void update(const std::string& updateFile, const std::string& name, const std::string& bytes) {
        journal.beginRun(updateFile);
        // keep comes before the write, so the journal saves the old bytes before they change.
        journal.keep(install + "/" + name);
        root.write("install/" + name, bytes);
    }
};

TEST_F(UpdateJournalTest, ARunThatChangesNothingKeepsTheLastRunsSet) {
    root.write("install/Game.ini", "1");
    update("release 2", "Game.ini", "2");
    // Runs that call keep on nothing leave the last run's set to undo.
    journal.beginRun("release 2");
    journal.beginRun("release 2");

    const UpdateJournal::Rollback result = journal.rollback();
    EXPECT_TRUE(result.succeeded()) << result.text();
    EXPECT_EQ(root.read("install/Game.ini"), "1");
}

TEST_F(UpdateJournalTest, TheNextRunThatChangesSomethingReplacesTheSet) {
    root.write("install/Game.ini", "1");
    update("release 2", "Game.ini", "2");
    update("release 3", "Game.ini", "3");
    EXPECT_TRUE(journal.rollback().succeeded());
    EXPECT_EQ(root.read("install/Game.ini"), "2") << "only the last run is undone";
}

TEST_F(UpdateJournalTest, AFileChangedTwiceInOneRunComesBackAsBeforeTheRun) {
    root.write("install/Game.ini", "1");
    update("release 2", "Game.ini", "2");
    // A second keep of the same file in one run does not replace the copy saved first, so "1"
    // comes back.
    journal.keep(install + "/Game.ini");
    root.write("install/Game.ini", "2 again");
    EXPECT_TRUE(journal.rollback().succeeded());
    EXPECT_EQ(root.read("install/Game.ini"), "1");
}

TEST_F(UpdateJournalTest, ALineCutShortByACrashIsNotUndone) {
    // Every change of a long run is one appended line; a crash while one is written leaves
    // part of it, and its change was never made.
    root.write("install/Game.ini", "1");
    root.write("install/Keep.ini", "mine");
    update("release 2", "Game.ini", "2");
    // This appends a line with no line ending, as a crash mid-write would leave it. Keep.ini must
    // not be touched.
    std::ofstream(root.path("data/Rollback/Journal.txt"), std::ios::binary | std::ios::app)
        << "added Keep.ini";

    const UpdateJournal::Rollback result = journal.rollback();
    EXPECT_TRUE(result.succeeded()) << result.text();
    EXPECT_EQ(root.read("install/Game.ini"), "1");
    EXPECT_EQ(root.read("install/Keep.ini"), "mine");
}

TEST_F(UpdateJournalTest, AnUndoThatCannotBeKeptStopsTheChange) {
    root.write("install/Game.ini", "1");
    // A file where the Rollback folder would go makes keep throw before the change is made, and
    // nothing is recorded.
    root.write("data/Rollback", "a file where the folder would be");
    journal.beginRun("release 2");
    try {
        journal.keep(install + "/Game.ini");
        FAIL() << "the change must not be made";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), 75);
    }
    EXPECT_TRUE(journal.rollback().nothingToUndo);
}

TEST_F(UpdateJournalTest, ARollbackThatCannotFinishKeepsTheSetForARetry) {
    root.write("install/Game.ini", "1");
    update("release 2", "Game.ini", "2");
    // A non-empty folder at the rollback name blocks the restore, so Game.ini stays "2". Once it
    // is removed, the kept set lets a retry succeed.
    fs::create_directories(install + "/Game.ini.velmarin-rollback/blocker");
    const UpdateJournal::Rollback failed = journal.rollback();
    EXPECT_FALSE(failed.succeeded());
    EXPECT_NE(failed.text().find("Could not restore " + joinPath(install, "Game.ini")),
              std::string::npos)
        << failed.text();
    EXPECT_EQ(root.read("install/Game.ini"), "2");

    fs::remove_all(install + "/Game.ini.velmarin-rollback");
    EXPECT_TRUE(journal.rollback().succeeded());
    EXPECT_EQ(root.read("install/Game.ini"), "1");
}

TEST_F(UpdateJournalTest, NothingToUndoSaysSo) {
    const UpdateJournal::Rollback result = journal.rollback();
    EXPECT_TRUE(result.nothingToUndo);
    // The text ends with a newline.
    EXPECT_EQ(result.text(), "There is no update to roll back.\n");
}

} // namespace
} // namespace velmarin
