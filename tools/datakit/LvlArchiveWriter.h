// Writes level archives: a five-sector directory of 24-byte entries, then every file on a sector boundary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class LvlArchiveWriter
{
public:
    static constexpr uint32_t kSectorSize = 2048;
    static constexpr uint32_t kDirectorySectors = 5;
    static constexpr uint32_t kMaxEntries = 425;

    // Adds a file under its name (upper-cased, at most 12 characters kept). False when the directory is full.
    bool Add(const std::string& name, const std::vector<uint8_t>& bytes);
    // The same without a copy: the bytes stay the caller's and must outlive the writer's last use.
    bool AddView(const std::string& name, std::span<const uint8_t> bytes);

    // Directory header type the kit stores in bytes 8-11 (never a type the heap gives a meaning to).
    static uint32_t DirectoryType();

    std::vector<uint8_t> Bytes() const;
    bool WriteFile(const std::filesystem::path& path) const;

    // Byte offset of a file's directory entry in the archive (for fixtures that spoil one on purpose).
    static size_t EntryOffset(size_t index) { return 32 + index * 24; }

private:
    struct File
    {
        std::string name;
        std::vector<uint8_t> owned;
        std::span<const uint8_t> view; // the caller's bytes, where owned is unused
        bool viewed = false;
        std::span<const uint8_t> Bytes() const { return viewed ? view : std::span<const uint8_t>(owned); }
    };
    std::vector<File> files_;
};
