/*
 * Streams the source into a staged file and commits it, so the target changes only at the final
 * rename.
 */
#include "platform/FileSystem.h"

namespace velmarin {

void FileSystem::copyFile(const std::string& source, const std::string& target) {
    const std::unique_ptr<StagedFile> staged = stageFile(target);
    copyInto(source, *staged);
    staged->commit();
}

} // namespace velmarin
