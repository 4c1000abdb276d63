#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace velmarin {

// A new file written beside its target (same folder, a temporary name) that takes the
// target's place with one rename on commit(), so readers see the old file or the whole new
// one, never a part. Until it is committed the target stays untouched, and a staged file that
// is dropped without commit() deletes its temporary. Failures raise NumberedError with the
// platform's numbers (61 "Disk full", ...). A commit() that failed may be tried again.
class StagedFile {
public:
    virtual ~StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    virtual void write(const char* data, std::size_t size) = 0;
    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
    virtual void commit() = 0;

protected:
    StagedFile() = default;
};

// What makes staged files: the FileSystem port, and whatever a test puts in its place. It
// lives here so that codec's writers (ExpandFile, SaveINI) write through the platform without
// depending on it.
class FileStager {
public:
    virtual ~FileStager() = default;
    // The temporary is `target` + kStagingSuffix; one left behind by a crash is reused.
    virtual std::unique_ptr<StagedFile> stageFile(const std::string& target) = 0;

    static constexpr const char* kStagingSuffix = ".velmarin-new";
};

} // namespace velmarin
