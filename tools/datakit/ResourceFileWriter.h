// Writes resource files: chunks that each start with a ResourceHeader, ended by an 'End!' chunk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

class ResourceFileWriter
{
public:
    // Adds a chunk; the payload is padded with zeros to a multiple of 4. Files store a count of 0 and no flags.
    ResourceFileWriter& Add(uint32_t type, uint32_t id, const std::vector<uint8_t>& payload, int16_t refCount = 0,
                            uint16_t flags = 0);
    ResourceFileWriter& Add(std::string_view type, uint32_t id, const std::vector<uint8_t>& payload);

    // The file's bytes: every chunk, then a 16-byte 'End!' header.
    std::vector<uint8_t> Bytes() const;
    bool WriteFile(const std::filesystem::path& path) const;

private:
    struct Chunk
    {
        uint32_t type;
        uint32_t id;
        int16_t refCount;
        uint16_t flags;
        std::vector<uint8_t> payload;
    };
    std::vector<Chunk> chunks_;
};

// Writes bytes to a file, creating its directory; false when that fails.
bool DataKit_WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
