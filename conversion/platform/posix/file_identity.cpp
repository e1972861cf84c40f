#include "platform/file_identity.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/staged_file.h"

namespace flowarc {
namespace {

bool SameEntry(const struct stat& a, const std::string& path) {
    struct stat b{};
    return lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Letters of one alphabet to the other case: ASCII, or the Russian letters
// in UTF-8 (А–Я, а–я, Ё, ё).
std::string OtherCaseAscii(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The UTF-8 of a Russian capital as its small letter; the rest as it is.
std::string LowerCyrillic(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b1 = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (name[i] != '\xD0' || b1 < 0x81 || b1 > 0xAF || (b1 > 0x81 && b1 < 0x90)) {
            out += name[i];
            continue;
        }
        if (b1 == 0x81) {
            out += "\xD1\x91";  // Ё
        } else if (b1 < 0xA0) {
            out += '\xD0';  // А–П
            out += static_cast<char>(b1 + 0x20);
        } else {
            out += '\xD1';  // Р–Я
            out += static_cast<char>(b1 - 0x20);
        }
        ++i;
    }
    return out;
}

std::string LowerAscii(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// Whether the folder takes a name asked in the other case for the entry of
// that name: a file made there for the question, and removed at once. A
// folder that takes no file can take no output either, and is taken as
// telling case apart.
// An interruption waits for the file to go; a program killed meanwhile
// leaves it locked by no one, for a later run to remove (RemoveLeftovers).
void Probe(const std::string& folder, bool& asciiBlind, bool& cyrillicBlind) {
    RunUninterrupted([&] {
        // "ж" then "Ж": a small letter the probe asks for as a capital.
        std::string probe = folder + ".flowarc-case-XXXXXX-\xD0\xB6";
        const int fd = mkostemps(probe.data(), 3, O_CLOEXEC);
        if (fd < 0) return;
        flock(fd, LOCK_EX | LOCK_NB);
        struct stat made{};
        const std::string name = probe.substr(folder.size());
        if (fstat(fd, &made) == 0) {
            asciiBlind = SameEntry(made, folder + OtherCaseAscii(name));
            cyrillicBlind = SameEntry(made, folder + name.substr(0, name.size() - 2) + "\xD0\x96");
        }
        unlink(probe.c_str());
        close(fd);
    });
}

}  // namespace

std::string PathComparer::Comparable(const std::string& path) {
    const std::size_t nameAt = NameStart(path);
    const std::string given = nameAt == 0 ? "." : nameAt == 1 ? "/" : path.substr(0, nameAt - 1);
    const std::string name = path.substr(nameAt);
    auto at = folders_.find(given);
    if (at == folders_.end()) {
        Folder folder;
        if (char* real = realpath(given.c_str(), nullptr)) {
            folder.resolved = real;
            std::free(real);
            if (folder.resolved != "/") folder.resolved += '/';
            // A folder reached by other paths is probed once too.
            auto [probed, unknown] = probes_.try_emplace(folder.resolved);
            if (unknown) Probe(folder.resolved, probed->second.first, probed->second.second);
            folder.asciiBlind = probed->second.first;
            folder.cyrillicBlind = probed->second.second;
        }
        at = folders_.emplace(given, std::move(folder)).first;
    }
    const Folder& folder = at->second;
    // A folder that does not exist yet: nothing can be written there, and
    // the path serves as it is.
    if (folder.resolved.empty()) return path;
    std::string folded = folder.asciiBlind ? LowerAscii(name) : name;
    if (folder.cyrillicBlind) folded = LowerCyrillic(folded);
    return folder.resolved + folded;
}

std::string ComparablePath(const std::string& path) { return PathComparer().Comparable(path); }

std::optional<FileId> ExistingFileId(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace flowarc
