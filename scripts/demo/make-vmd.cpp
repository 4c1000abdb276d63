// Writes a sample packed data file: the version and item-count headers, then one record per
// item in the launcher's packed form (expanded length, one separator, zlib stream).
//
//   make-vmd OUT VERSION ITEM...
//
// The version header must end within the file's first 15 bytes, so VERSION has at most
// five characters.

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

std::string packed(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> stream(size);
    if (compress(stream.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                 static_cast<uLong>(text.size())) != Z_OK)
        return {};
    return std::to_string(text.size()) + " " +
           std::string(reinterpret_cast<const char*>(stream.data()), size);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[2]).size() > 5) {
        std::fprintf(stderr, "usage: make-vmd OUT VERSION(1-5 characters) ITEM...\n");
        return 2;
    }
    std::string file = "[Version=" + std::string(argv[2]) + "]";
    file += "[Total=" + std::to_string(argc - 3) + "]\n";
    for (int i = 3; i < argc; ++i) {
        const std::string number = std::to_string(i - 2);
        const std::string item = packed(argv[i]);
        if (item.empty()) {
            std::fprintf(stderr, "make-vmd: cannot compress item %s\n", number.c_str());
            return 1;
        }
        file += "[START" + number + "=" + item + "=" + number + "END]\n";
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
