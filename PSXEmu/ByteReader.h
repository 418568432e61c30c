// Bounded little-endian reading of bytes that come from outside (files, resources, saves).
// A read past the end yields 0 and leaves the reader failed; callers check Ok() once after a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t LoadLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int16_t LoadS16(const uint8_t* p) { return int16_t(LoadLE16(p)); }
inline int32_t LoadS32(const uint8_t* p) { return int32_t(LoadLE32(p)); }
inline void StoreLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

class ByteReader
{
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool Has(size_t n) const { return n <= size_ - pos_; }
    const uint8_t* Data() const { return data_; }
    const uint8_t* Here() const { return data_ + pos_; }

    uint8_t U8() { return Has(1) ? data_[pos_++] : Fail<uint8_t>(); }
    int8_t S8() { return int8_t(U8()); }
    uint16_t U16()
    {
        if (!Has(2)) {
            return Fail<uint16_t>();
        }
        uint16_t v = LoadLE16(data_ + pos_);
        pos_ += 2;
        return v;
    }
    int16_t S16() { return int16_t(U16()); }
    uint32_t U32()
    {
        if (!Has(4)) {
            return Fail<uint32_t>();
        }
        uint32_t v = LoadLE32(data_ + pos_);
        pos_ += 4;
        return v;
    }
    int32_t S32() { return int32_t(U32()); }

    // Copies n bytes, or zero-fills dst and fails when fewer remain.
    bool Bytes(void* dst, size_t n)
    {
        if (!Has(n)) {
            std::memset(dst, 0, n);
            Fail<int>();
            return false;
        }
        std::memcpy(dst, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool Skip(size_t n)
    {
        if (!Has(n)) {
            Fail<int>();
            return false;
        }
        pos_ += n;
        return true;
    }
    bool Seek(size_t pos)
    {
        if (pos > size_) {
            Fail<int>();
            return false;
        }
        pos_ = pos;
        return true;
    }
    // A reader over the next n bytes, advancing past them; an empty failed reader when they are not there.
    ByteReader Sub(size_t n)
    {
        if (!Has(n)) {
            Fail<int>();
            ByteReader r;
            r.ok_ = false;
            return r;
        }
        ByteReader r(data_ + pos_, n);
        pos_ += n;
        return r;
    }

private:
    template <class T> T Fail()
    {
        ok_ = false;
        pos_ = size_;
        return T(0);
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};
