/*
 * Keeps named integers in memory and mirrors them to a small text file. Constructing a store with
 * a path runs Load, which accepts the file as a whole or hands it to MoveAside; SetInt and
 * DeleteAll change the map and then call Save, which rewrites the whole file through a temporary
 * one and a rename. writable_ links the two halves: once it is false, Save leaves the disk alone.
 * The process-wide store is a single object whose contents OpenDefault replaces.
 */
#include "common/store/KeyValueStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/core/Log.h"

namespace nf {
namespace {

constexpr std::string_view kHeader = "netfold-store 1";
constexpr std::string_view kEndPrefix = "end ";
// Far beyond any real store (a few dozen best times); anything bigger is not ours.
constexpr std::size_t kMaxFileBytes = 16u << 20;

std::string ErrnoText(int err) { return std::string(std::strerror(err)); }

std::string Where(const std::string& path) { return "Key-value store " + path; }

// A tab ends the key and a line break ends the entry, so a key holding one would read back as
// something else. Parse also drops a carriage return at a line's end.
bool ValidKey(const std::string& key) { return key.find_first_of("\t\n\r") == std::string::npos; }

// Whole-string decimal integers only: no spaces, no '+', nothing after the digits.
std::optional<long long> ParseInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Trailing text and overflow both give nothing: "-5" is read as -5, while "12x" stops at the x
    // and is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The line counts from 1; MoveAside's caller joins both parts into the reason it logs.
struct ParseError {
    std::size_t line;
    std::string what;
};

// Returns nothing on success. The map must come in empty, since the end line is checked against
// its size, and after an error it may hold the entries read so far.
std::optional<ParseError> Parse(std::string_view content, std::map<std::string, int>& out) {
    if (content.empty()) return ParseError{1, "the file is empty"};
    // Drops the final line break so that it does not count as an empty line after the end line. A
    // second one is still an error.
    if (content.back() == '\n') content.remove_suffix(1);
    std::size_t lineNumber = 0;
    bool ended = false;
    while (true) {
        ++lineNumber;
        std::size_t nl = content.find('\n');
        std::string_view line = content.substr(0, nl);
        bool last = nl == std::string_view::npos;
        content = last ? std::string_view() : content.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (ended) return ParseError{lineNumber, "text after the end line"};
        if (lineNumber == 1) {
            if (line != kHeader)
                return ParseError{1, "not a store file (expected the header \"netfold-store 1\")"};
        } else if (std::size_t tab = line.find('\t'); tab != std::string_view::npos) {
            std::optional<long long> v = ParseInteger(line.substr(tab + 1));
            // Parsing into a wider type first lets 2147483648 be read and then refused, instead of
            // being cut to fit an int.
            if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
                return ParseError{lineNumber, "the value is not a 32-bit integer"};
            if (!out.emplace(std::string(line.substr(0, tab)), int(*v)).second)
                return ParseError{lineNumber, "the key appears twice"};
        } else if (line.substr(0, kEndPrefix.size()) == kEndPrefix) {
            std::string_view digits = line.substr(kEndPrefix.size());
            std::optional<long long> n =
                digits.empty() || digits[0] == '-' ? std::nullopt : ParseInteger(digits);
            if (!n) return ParseError{lineNumber, "bad end line"};
            // Catches a cut inside the number itself: with 12 entries, "end 12" shortened to "end
            // 1" no longer matches.
            if (std::size_t(*n) != out.size())
                return ParseError{lineNumber, "the end line counts " + std::to_string(*n) +
                                                  " entries but there are " + std::to_string(out.size())};
            ended = true;
        } else {
            return ParseError{lineNumber, "expected a key, a tab and a value"};
        }
        if (last) break;
    }
    if (!ended) return ParseError{lineNumber + 1, "the end line is missing (the file was cut short)"};
    return std::nullopt;
}

std::string DirectoryOf(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent, which could not be opened or created as a folder; "."
    // stands for the same place.
    return dir.empty() ? std::string(".") : dir;
}

// Makes a rename in dir survive power loss.
bool SyncDirectory(const std::string& dir, int& err) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    // Taken before close can change errno. After a success err holds no meaningful value, so
    // callers go by the result.
    err = errno;
    ::close(fd);
    return ok;
}

bool Exists(const std::string& path) {
    struct stat st;
    // Errors other than "no such file" count as taken, and lstat sees a dangling link as well, so
    // MoveAside does not rename onto a name it is unsure of.
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take part of the data: if 4 of 10 bytes go out, the loop continues with the
        // other 6. On failure errno is left for the caller.
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

KeyValueStore::KeyValueStore(std::string filePath) : path_(std::move(filePath)) {
    // An empty path turns writes off, and Save recognises this case by the same empty path and
    // reports success.
    if (path_.empty()) {
        writable_ = false;
        return;
    }
    Load();
}

int KeyValueStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool KeyValueStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void KeyValueStore::SetInt(const std::string& key, int value) {
    if (!ValidKey(key)) {
        log::Error(Where(path_) + ": refused the key \"" + key + "\": keys cannot hold tabs or line breaks");
        return;
    }
    values_[key] = value;
    Save();
}

bool KeyValueStore::DeleteAll() {
    // A reset that reached memory but not the file would show a cleared game now and bring the old
    // progress back at the next start (or drop it at the next save): keep both sides as they were.
    std::map<std::string, int> kept;
    kept.swap(values_);
    // With writes off for a damaged file, Save returns false and the values come back; an
    // in-memory store is simply cleared.
    if (Save()) return true;
    values_.swap(kept);
    log::Error(Where(path_) + ": could not remove the stored values; all " + std::to_string(values_.size()) +
               " are kept");
    return false;
}

void KeyValueStore::Load() {
    // A write that never reached its rename: the file it was meant to replace is still whole.
    const std::string tmp = path_ + ".tmp";
    if (::unlink(tmp.c_str()) == 0) log::Info(Where(path_) + ": removed an unfinished write " + tmp);

    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a folder, so no store can be there
        // either.
        if (errno == ENOENT || errno == ENOTDIR) return;  // nothing stored yet
        MoveAside("cannot be read (" + ErrnoText(errno) + ")");
        return;
    }
    std::string content;
    char buffer[16384];
    int readError = 0;
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            readError = errno;
            break;
        }
        if (n == 0) break;
        content.append(buffer, std::size_t(n));
        // Checked after each block, so memory use stays within one buffer of the limit even if the
        // file is huge or keeps growing.
        if (content.size() > kMaxFileBytes) break;
    }
    ::close(fd);
    if (readError != 0) {
        MoveAside("cannot be read (" + ErrnoText(readError) + ")");
        return;
    }
    if (content.size() > kMaxFileBytes) {
        MoveAside("is larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return;
    }
    // Parsed into a separate map, so values_ receives entries only after the end line has
    // confirmed them all.
    std::map<std::string, int> loaded;
    if (std::optional<ParseError> error = Parse(content, loaded)) {
        MoveAside("line " + std::to_string(error->line) + ": " + error->what);
        return;
    }
    values_ = std::move(loaded);
}

void KeyValueStore::MoveAside(const std::string& reason) {
    values_.clear();
    const std::string base = path_ + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    // Tries the plain name, then "-1" up to "-999", for files moved aside within the same second.
    for (int i = 1; Exists(target) && i < 1000; ++i) target = base + "-" + std::to_string(i);
    // rename would replace an older moved-aside copy, so a name still taken after the search is a failure.
    int err = Exists(target) ? EEXIST : 0;
    if (err == 0 && ::rename(path_.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        // Saving now would overwrite the only copy of whatever the file holds.
        writable_ = false;
        log::Error(Where(path_) + " is damaged: " + reason + "; it could not be moved aside to " + target +
                   " (" + ErrnoText(err) +
                   "), so it is left untouched and nothing will be saved this session");
        return;
    }
    // The result is ignored because the rename has already happened. writable_ stays true, so the
    // next Save creates a fresh file at path_.
    SyncDirectory(DirectoryOf(path_), err);
    log::Warning(Where(path_) + " is damaged: " + reason + "; moved aside to " + target + ", starting empty");
}

bool KeyValueStore::Save() {
    // With writes off, the in-memory store counts as saved, while a store whose damaged file
    // stayed in place counts as failed.
    if (!writable_) return path_.empty();

    std::string content;
    content.reserve(32 + values_.size() * 24);
    content.append(kHeader).append("\n");
    // The map iterates in key order, so equal contents give the same bytes.
    for (const auto& [key, value] : values_)
        content.append(key).append("\t").append(std::to_string(value)).append("\n");
    content.append(kEndPrefix).append(std::to_string(values_.size())).append("\n");

    const std::string dir = DirectoryOf(path_);
    // Beside the store, so the rename stays within one folder and replaces the old file in a
    // single step. Load removes a leftover of this name.
    const std::string tmp = path_ + ".tmp";
    auto fail = [&](const std::string& step, const std::string& file, int err) {
        log::Error(Where(path_) + ": could not save (" + step + " " + file + ": " + ErrnoText(err) +
                   "); the change is kept in memory only");
    };

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        log::Error(Where(path_) + ": could not save (creating the folder " + dir + ": " + ec.message() +
                   "); the change is kept in memory only");
        return false;
    }
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("creating", tmp, errno);
        return false;
    }
    // The new contents must be on the disk before the rename makes them the store.
    if (!WriteAll(fd, content)) {
        // Saved first because close and unlink may overwrite errno before it is logged.
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        fail("writing", tmp, err);
        return false;
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        fail("flushing", tmp, err);
        return false;
    }
    // close can still report a write error, so the old file is not replaced until it succeeds.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("closing", tmp, err);
        return false;
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("renaming " + tmp + " to", path_, err);
        return false;
    }
    int err = 0;
    // Only a warning: the rename has already put the new contents in place, and returning false
    // would make DeleteAll restore values the file no longer holds.
    if (!SyncDirectory(dir, err))
        log::Warning(Where(path_) + ": saved, but flushing the folder " + dir + " failed (" + ErrnoText(err) +
                     "); a power cut now could bring back the previous contents");
    return true;
}

namespace {

// Built on first use, so it is ready even for callers that run during static initialisation.
// OpenDefault uses it directly to avoid the "not opened" warning of Default().
KeyValueStore& DefaultStorage() {
    static KeyValueStore store{std::string()};
    return store;
}
bool defaultOpened = false;

}  // namespace

KeyValueStore& KeyValueStore::Default() {
    static bool warned = false;
    if (!defaultOpened && !warned) {
        warned = true;
        log::Warning("Key-value store not opened: values are kept in memory only and will not be saved");
    }
    return DefaultStorage();
}

void KeyValueStore::OpenDefault(std::string filePath) {
    KeyValueStore& store = DefaultStorage();
    if (!defaultOpened && store.size() > 0)
        log::Warning("Key-value store " + filePath + ": " + std::to_string(store.size()) +
                     " values set before the store was opened are dropped");
    // The new store loads its file before being moved into the existing object, whose address
    // stays the same. Earlier values are replaced, not merged.
    store = KeyValueStore(std::move(filePath));
    defaultOpened = true;
}

}  // namespace nf
