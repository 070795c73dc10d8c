// The per-app store of named integers. It keeps the child's best times, so it never loses what it
// holds: every change is written to disk at once and atomically, and a damaged file is moved aside
// (never deleted) before the store starts over.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace nf {

// File format (UTF-8 text):
//   netfold-store 1
//   <key>\t<value>        one line per entry, sorted by key
//   end <number of entries>
class KeyValueStore {
  public:
    // Loads at once; a missing file is an empty store. An empty path gives a store that lives only in
    // memory and never writes.
    explicit KeyValueStore(std::string filePath);

    int GetInt(const std::string& key, int defaultValue) const;
    bool HasKey(const std::string& key) const;
    // Written to disk at once. A key holding a tab or a line break is refused (logged, not stored).
    // A failed write is logged and the value is still kept in memory.
    void SetInt(const std::string& key, int value);
    // Removes every key, written at once: all of them or, when the file cannot be written, none (logged,
    // everything stays as it was in memory and on disk). False in that case.
    bool DeleteAll();

    const std::string& path() const { return path_; }
    std::size_t size() const { return values_.size(); }

    // The process-wide store the game uses. Until OpenDefault runs it is an in-memory store that never
    // writes (with a warning, once). OpenDefault replaces its contents in place, so references from
    // earlier Default() calls stay valid.
    static KeyValueStore& Default();
    static void OpenDefault(std::string filePath);

  private:
    void Load();
    // Moves a damaged file out of the way; on failure writes stay off so it is never overwritten.
    void MoveAside(const std::string& reason);
    // False when the contents could not be written (an in-memory store always succeeds).
    bool Save();

    std::string path_;
    std::map<std::string, int> values_;
    // False for the in-memory store, and when a damaged file could not be moved aside.
    bool writable_ = true;
};

}  // namespace nf
