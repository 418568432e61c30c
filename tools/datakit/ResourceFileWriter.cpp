// Resource-file writer: chunk headers in the heap's own layout, payloads padded to 4, an 'End!' marker last.
#include "tools/datakit/ResourceFileWriter.h"

#include <fstream>

#if defined(__unix__)
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "tools/datakit/ByteWriter.h"

ResourceFileWriter& ResourceFileWriter::Add(uint32_t type, uint32_t id, const std::vector<uint8_t>& payload,
                                            int16_t refCount, uint16_t flags)
{
    chunks_.push_back({type, id, refCount, flags, payload});
    return *this;
}

ResourceFileWriter& ResourceFileWriter::Add(std::string_view type, uint32_t id, const std::vector<uint8_t>& payload)
{
    ByteWriter code;
    code.FourCC(type);
    const auto& b = code.Bytes();
    return Add(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24), id, payload);
}

std::vector<uint8_t> ResourceFileWriter::Bytes() const
{
    size_t total = 16;
    for (const Chunk& c : chunks_) {
        total += 16 + ((c.payload.size() + 3) & ~size_t(3));
    }
    ByteWriter w;
    w.Reserve(total);
    for (const Chunk& c : chunks_) {
        const size_t padded = (c.payload.size() + 3) & ~size_t(3);
        w.U32(uint32_t(16 + padded)).S16(c.refCount).U16(c.flags).U32(c.type).U32(c.id);
        w.Raw(c.payload).Zeros(padded - c.payload.size());
    }
    w.U32(16).U16(0).U16(0).FourCC("End!").U32(0);
    return w.Take();
}

bool ResourceFileWriter::WriteFile(const std::filesystem::path& path) const
{
    return DataKit_WriteFile(path, Bytes());
}

bool DataKit_WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
#if defined(__unix__)
    // Written over what the file held and cut to size after, so that the pages of a file written again (the start
    // level, once with its demos) are used again rather than dropped and taken afresh.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = ok && ::ftruncate(fd, off_t(bytes.size())) == 0;
    return ::close(fd) == 0 && ok;
#else
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
#endif
}
