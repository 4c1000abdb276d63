#pragma once

#include <set>
#include <string>
#include <vector>

namespace velmarin {

// What one update run needs to undo itself, kept in the data folder's "Rollback" folder: a
// copy of every file the run replaced or deleted (bytes and permission bits) and the list of
// files it added. There is one set, the last run's that changed anything; a run that changes
// nothing keeps the set of the one before. The launcher's own executable is never in it: the
// patcher keeps its previous copy.
//
// After a rollback the undone files are held: while the server serves the same update file
// (same bytes), later runs leave them as they are; another update file ends the hold.
class UpdateJournal {
public:
    struct Rollback {
        bool nothingToUndo = false;
        std::vector<std::string> done;     // "Restored <path>" / "Removed <path>"
        std::vector<std::string> problems; // what could not be undone; the set stays for a retry

        bool succeeded() const { return !nothingToUndo && problems.empty(); }
        // What `Velmarin.exe --rollback` prints or shows: one line each.
        std::string text() const;
    };

    // Both texts are read when used (the data folder is chosen at start-up) and must outlive
    // the journal.
    UpdateJournal(const std::string& installPath, const std::string& dataFolder);

    // A run has fetched this update file. Returns a log line when it ends a hold ("" else).
    std::string beginRun(const std::string& updateFile);
    // Before `target` is replaced, deleted or created by this run. Raises NumberedError 75
    // when the undo cannot be kept; the change must then not be made.
    void keep(const std::string& target);
    // Whether `target` was rolled back and must be left as it is in this run.
    bool held(const std::string& target) const;

    // Puts every file of the last run back as it was before it, each in one rename.
    Rollback rollback();

    std::string folder() const;

private:
    std::string relative(const std::string& target) const;
    std::string absolute(const std::string& relativePath) const;
    void appendLine(const std::string& line);
    void writeText(const std::string& name, const std::string& text) const;

    const std::string& m_installPath;
    const std::string& m_dataFolder;
    std::string m_manifest; // MD5 of this run's update file
    bool m_started = false;
    bool m_broken = false; // a journal line may be cut short
    std::set<std::string> m_kept;
    int m_copies = 0;
    std::set<std::string> m_held;
};

} // namespace velmarin
