// Little-endian writer for building data files and resources in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

class ByteWriter
{
public:
    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    // Hands the bytes over, leaving the writer empty.
    std::vector<uint8_t> Take() { return std::move(bytes_); }
    ByteWriter& Reserve(size_t n)
    {
        bytes_.reserve(n);
        return *this;
    }

    ByteWriter& U8(uint32_t v)
    {
        bytes_.push_back(uint8_t(v));
        return *this;
    }
    ByteWriter& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    ByteWriter& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    ByteWriter& S16(int32_t v) { return U16(uint32_t(v)); }
    ByteWriter& S32(int32_t v) { return U32(uint32_t(v)); }
    ByteWriter& Raw(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
        return *this;
    }
    ByteWriter& Raw(const std::vector<uint8_t>& v) { return Raw(v.data(), v.size()); }
    // Four-character code as stored in resource headers: first character in the lowest byte.
    ByteWriter& FourCC(std::string_view code)
    {
        for (size_t i = 0; i < 4; ++i) {
            U8(i < code.size() ? uint8_t(code[i]) : uint8_t(' '));
        }
        return *this;
    }
    // Fixed-size text field, zero-padded (and cut) to n bytes.
    ByteWriter& Text(std::string_view s, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            U8(i < s.size() ? uint8_t(s[i]) : 0);
        }
        return *this;
    }
    ByteWriter& Zeros(size_t n)
    {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    ByteWriter& AlignTo(size_t a)
    {
        return bytes_.size() % a ? Zeros(a - bytes_.size() % a) : *this;
    }
    void PatchU16(size_t at, uint32_t v)
    {
        bytes_[at] = uint8_t(v);
        bytes_[at + 1] = uint8_t(v >> 8);
    }
    void PatchU32(size_t at, uint32_t v)
    {
        PatchU16(at, v);
        PatchU16(at + 2, v >> 16);
    }

private:
    std::vector<uint8_t> bytes_;
};
