/*
 * Keeps the undo of one update run in the "Rollback" subfolder of the data folder and replays it.
 * beginRun resets the run's state and loads Held.txt, but only when its first line names the MD5
 * of the current update file. keep is called before each change: it copies an existing target, or
 * notes it as added, and appends one line to Journal.txt. The first keep of a run clears the
 * previous run's set. rollback undoes the complete journal lines newest first and, when every step
 * succeeds, writes Held.txt and deletes everything else in the folder, so held can keep probes
 * away from those files until the update file changes.
 */
#include "update/UpdateJournal.h"

#include "codec/NumberedError.h"
#include "codec/clsMD5.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace velmarin {
namespace {

constexpr const char* kJournal = "Journal.txt";
constexpr const char* kHeld = "Held.txt";
constexpr const char* kManifestLine = "manifest ";
constexpr const char* kKept = "kept ";
constexpr const char* kAdded = "added ";

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines that were written whole: a last line without its line end was cut short by a
// crash while it was appended, before the change it announces was made.
std::vector<std::string> completeLines(const std::string& text) {
    // For example, "a\nb\nc" gives {"a", "b"}, and an empty text gives no lines.
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    return result;
}

[[noreturn]] void cannotKeep(const std::string& target, const std::string& why) {
    throw NumberedError(err::PathFileAccessError, "UpdateJournal",
                        "cannot keep the undo of " + target + ": " + why);
}

// Copies `from` to `to` with `from`'s permission bits.
void copyWithBits(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // Overwriting replaces a copy or staging file left behind by an interrupted earlier attempt.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return;
    // The source's permission bits are carried over, so a restored file gets back the bits it had
    // when it was kept.
    const fs::perms bits = fs::status(from, ec).permissions();
    if (!ec)
        fs::permissions(to, bits, ec);
}

} // namespace

std::string UpdateJournal::Rollback::text() const {
    if (nothingToUndo)
        return "There is no update to roll back.\n";
    std::string text = problems.empty() ? "The last update was rolled back.\n"
                                        : "The last update could not be rolled back completely; "
                                          "run the rollback again.\n";
    // The text lists every done line first, then every problem line.
    for (const std::vector<std::string>* list : {&done, &problems})
        for (const std::string& line : *list)
            text += line + "\n";
    return text;
}

UpdateJournal::UpdateJournal(const std::string& installPath, const std::string& dataFolder)
    : m_installPath(installPath), m_dataFolder(dataFolder) {}

std::string UpdateJournal::folder() const {
    return (fs::path(m_dataFolder) / "Rollback").string();
}

std::string UpdateJournal::relative(const std::string& target) const {
    // generic_string writes "/" separators into the journal, and absolute turns them back with
    // make_preferred. A target outside the install path gives an empty name or one starting with
    // "..", and keep refuses both.
    return fs::path(target).lexically_relative(m_installPath).generic_string();
}

std::string UpdateJournal::absolute(const std::string& relativePath) const {
    return (fs::path(m_installPath) / fs::path(relativePath)).make_preferred().string();
}

void UpdateJournal::appendLine(const std::string& line) {
    // One line appended per change: rewriting the whole journal would cost each change the
    // size of all before it, and replacing a file by rename makes the file system write it
    // out at once.
    const fs::path file = fs::path(folder()) / kJournal;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    // A failure to open throws before anything is written, so m_broken stays unset.
    if (!out)
        cannotKeep(file.string(), "it cannot be opened");
    out << line << '\n';
    // close flushes the buffer, so a write error shows in the stream state only after this call.
    out.close();
    if (!out) {
        // Part of the line may be there: anything appended after it would be misread, so
        // this run changes nothing more.
        m_broken = true;
        cannotKeep(file.string(), "it cannot be written");
    }
}

void UpdateJournal::writeText(const std::string& name, const std::string& text) const {
    // Written beside itself and renamed, so a crash leaves the old journal or the new one.
    const fs::path file = fs::path(folder()) / name;
    const fs::path partial = fs::path(folder()) / (name + ".partial");
    std::error_code ec;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            ec = std::make_error_code(std::errc::io_error);
    }
    // If the write failed, the old file stays untouched and only the ".partial" file may be left.
    if (!ec)
        fs::rename(partial, file, ec);
    if (ec)
        cannotKeep(file.string(), ec.message());
}

std::string UpdateJournal::beginRun(const std::string& updateFile) {
    // Held files belong to the MD5 of the update file text, and any change to that text releases
    // them.
    m_manifest = TextMD5(updateFile);
    m_started = false;
    m_broken = false;
    m_kept.clear();
    m_held.clear();
    const fs::path held = fs::path(folder()) / kHeld;
    std::error_code ec;
    if (!fs::exists(held, ec))
        return {};
    const std::vector<std::string> entries = completeLines(readText(held));
    // The first line must be "manifest " followed by the current MD5. The names on the lines after
    // it become held.
    if (!entries.empty() && entries.front() == kManifestLine + m_manifest) {
        m_held.insert(entries.begin() + 1, entries.end());
        return {};
    }
    // A stale or empty Held.txt is removed, and the returned message tells the caller the files
    // will be updated again.
    fs::remove(held, ec);
    return "The update file has changed: rolled-back files are updated again";
}

void UpdateJournal::keep(const std::string& target) {
    const std::string name = relative(target);
    // An empty name, one escaping the install path, or one containing a line break could not be
    // stored as a single journal line that rollback reads back correctly.
    if (name.empty() || name.starts_with("..") || name.find_first_of("\r\n") != std::string::npos)
        cannotKeep(target, "the path cannot be recorded");
    if (m_broken)
        cannotKeep(target, "an earlier line of the journal could not be written");
    std::error_code ec;
    if (!m_started) {
        // The first change of a run replaces the last run's set.
        const fs::path rollback = folder();
        // Held.txt survives this clearing, so files rolled back earlier stay held during the new
        // run. Removal errors are ignored, and ec is cleared before the folder is created.
        for (const auto& entry : fs::directory_iterator(rollback, ec))
            if (entry.path().filename() != kHeld)
                fs::remove_all(entry.path(), ec);
        ec.clear();
        fs::create_directories(rollback, ec);
        if (ec)
            cannotKeep(target, ec.message());
        m_copies = 0;
        // The manifest line comes first because rollback treats a journal whose first complete
        // line lacks it as nothing to undo.
        appendLine(kManifestLine + m_manifest);
        m_started = true;
    }
    // Only the first keep of a name counts, so its copy holds the state from before the run's
    // first change.
    if (m_kept.count(name) != 0)
        return;
    if (fs::exists(target, ec)) {
        const std::string copy = std::to_string(++m_copies);
        copyWithBits(target, fs::path(folder()) / copy, ec);
        if (ec)
            cannotKeep(target, ec.message());
        // The line reads "kept <n> <name>". rollback splits only at the first blank, so the name
        // may contain spaces.
        appendLine(kKept + copy + " " + name);
    } else {
        appendLine(kAdded + name);
    }
    m_kept.insert(name);
}

bool UpdateJournal::held(const std::string& target) const {
    return m_held.count(relative(target)) != 0;
}

UpdateJournal::Rollback UpdateJournal::rollback() {
    Rollback result;
    const fs::path journal = fs::path(folder()) / kJournal;
    std::error_code ec;
    const std::vector<std::string> entries =
        fs::exists(journal, ec) ? completeLines(readText(journal)) : std::vector<std::string>();
    // A missing journal, one with no complete line, or one not opened by a manifest line reports
    // nothing to undo.
    if (entries.empty() || !entries.front().starts_with(kManifestLine)) {
        result.nothingToUndo = true;
        return result;
    }
    std::string heldText = entries.front() + "\n";
    // Newest first, so a file changed twice ends as it was before the first change.
    for (auto entry = entries.rbegin(); entry + 1 != entries.rend(); ++entry) {
        std::string name;
        if (entry->starts_with(kKept)) {
            const std::string rest = entry->substr(std::string(kKept).size());
            const std::size_t blank = rest.find(' ');
            name = rest.substr(blank + 1);
            const std::string target = absolute(name);
            // The copy is restored beside the target and then renamed, so the target holds either
            // its current content or the whole kept copy.
            const fs::path staging = target + ".velmarin-rollback";
            copyWithBits(fs::path(folder()) / rest.substr(0, blank), staging, ec);
            if (!ec)
                fs::rename(staging, target, ec);
            if (ec) {
                result.problems.push_back("Could not restore " + target + ": " + ec.message());
                // The failed target is recorded and skipped, and the remaining entries are still
                // undone.
                fs::remove(staging, ec);
                continue;
            }
            result.done.push_back("Restored " + target);
        } else if (entry->starts_with(kAdded)) {
            name = entry->substr(std::string(kAdded).size());
            const std::string target = absolute(name);
            // An added file that is already gone counts as neither done nor a problem, but its
            // name is still held.
            if (fs::exists(target, ec)) {
                fs::remove(target, ec);
                if (ec) {
                    result.problems.push_back("Could not remove " + target + ": " + ec.message());
                    continue;
                }
                result.done.push_back("Removed " + target);
            }
        } else {
            continue;
        }
        heldText += name + "\n";
    }
    // Any problem leaves the journal and the copies in place, so running rollback again retries
    // every entry.
    if (!result.problems.empty())
        return result;
    // Held.txt is written before everything else in the folder is removed, so the next rollback
    // finds nothing to undo, while held files stay protected.
    writeText(kHeld, heldText);
    for (const auto& file : fs::directory_iterator(folder(), ec))
        if (file.path().filename() != kHeld)
            fs::remove_all(file.path(), ec);
    return result;
}

} // namespace velmarin
