// Level-archive writer: the directory block carries its own heap header (size 10,240), entries from byte 32.
#include "tools/datakit/LvlArchiveWriter.h"

#include <algorithm>
#include <cctype>

#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/ResourceFileWriter.h"

namespace {

// The cut at 12 matches the width of the name field that Bytes writes. The cast to unsigned char
// is needed because toupper is undefined for negative values.
std::string EntryName(const std::string& name)
{
    std::string upper = name.substr(0, 12);
    for (char& c : upper) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

} // namespace

bool LvlArchiveWriter::Add(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // 425 entries end at byte 32 + 425 * 24 = 10232 of 10240. One more would pass the directory's
    // end and make the padding in Bytes wrap.
    if (files_.size() >= kMaxEntries) {
        return false;
    }
    files_.push_back({EntryName(name), bytes, {}, false});
    return true;
}

bool LvlArchiveWriter::AddView(const std::string& name, std::span<const uint8_t> bytes)
{
    if (files_.size() >= kMaxEntries) {
        return false;
    }
    files_.push_back({EntryName(name), {}, bytes, true});
    return true;
}

uint32_t LvlArchiveWriter::DirectoryType()
{
    return uint32_t('L') | (uint32_t('v') << 8) | (uint32_t('l') << 16) | (uint32_t('D') << 24);
}

std::vector<uint8_t> LvlArchiveWriter::Bytes() const
{
    size_t total = kDirectorySectors * kSectorSize;
    for (const File& f : files_) {
        // Rounds up as the directory loop does: 2500 bytes take two sectors.
        total += std::max<size_t>(1, (f.Bytes().size() + kSectorSize - 1) / kSectorSize) * kSectorSize;
    }
    ByteWriter w;
    w.Reserve(total);
    w.U32(kDirectorySectors * kSectorSize).U16(0).U16(0).U32(DirectoryType()).U32(0);
    // The zeros bring the entries to byte 32, where EntryOffset expects them.
    w.U32(uint32_t(files_.size())).Zeros(12);
    // Files are numbered in the order added, which the data loop must repeat.
    uint32_t sector = kDirectorySectors;
    for (const File& f : files_) {
        const size_t size = f.Bytes().size();
        const uint32_t sectors = std::max<uint32_t>(1, uint32_t((size + kSectorSize - 1) / kSectorSize));
        w.Text(f.name, 12).U32(sector).U32(sectors).U32(uint32_t(size));
        sector += sectors;
    }
    w.Zeros(kDirectorySectors * kSectorSize - w.Size());
    for (const File& f : files_) {
        const std::span<const uint8_t> bytes = f.Bytes();
        w.Raw(bytes.data(), bytes.size());
        // Aligning adds nothing for an empty file, yet its entry claims one sector, so that sector
        // is written here.
        if (bytes.empty()) {
            w.Zeros(kSectorSize);
        }
        w.AlignTo(kSectorSize);
    }
    return w.Take();
}

bool LvlArchiveWriter::WriteFile(const std::filesystem::path& path) const
{
    return DataKit_WriteFile(path, Bytes());
}
