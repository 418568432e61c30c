// Named fields of a quick-save record, defined once: the class's save writes its record through the layout and
// its restore reads it back through the same layout, as map records are read (engine/world/RecordLayout.h). A
// layout is a struct of plain fields with a static Fields() that lists each member with its byte offset; a member
// may be an array of integers or a layout of its own (the creature header), placed at its offset.
//
//     struct DrillSaveRecord {
//         uint16_t type = 0;
//         int32_t recordId = 0;
//         static constexpr auto Fields() { return RecordFields(RecordField{&DrillSaveRecord::type, 0}, ...); }
//     };
//     SaveLayout_Write(record, bytes);  // bytes no field names keep what the buffer held
//     const DrillSaveRecord back = SaveLayout_Read<DrillSaveRecord>(bytes);
//
// The caller checks that the buffer holds SaveLayout_Size<Layout>() bytes.
#pragma once

#include "PSXEmu/ByteReader.h"
#include "engine/world/RecordLayout.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <type_traits>

template <class T>
concept SaveLayout_Nested = requires
{
    T::Fields();
};

template <class Layout> Layout SaveLayout_Read(const uint8_t* b);
template <class Layout> void SaveLayout_Write(const Layout& layout, uint8_t* b);

namespace save_layout {

template <class T> void ReadValue(const uint8_t* b, T& out)
{
    if constexpr (SaveLayout_Nested<T>) {
        out = SaveLayout_Read<T>(b);
    } else if constexpr (record_layout::IsArray<T>::value) {
        for (size_t i = 0; i < out.size(); ++i) {
            ReadValue(b + i * sizeof(typename T::value_type), out[i]);
        }
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "save fields are 8, 16 or 32-bit integers");
        if constexpr (sizeof(T) == 1) {
            out = T(b[0]);
        } else if constexpr (sizeof(T) == 2) {
            out = T(LoadLE16(b));
        } else {
            out = T(LoadLE32(b));
        }
    }
}

template <class T> void WriteValue(const T& value, uint8_t* b)
{
    if constexpr (SaveLayout_Nested<T>) {
        SaveLayout_Write(value, b);
    } else if constexpr (record_layout::IsArray<T>::value) {
        for (size_t i = 0; i < value.size(); ++i) {
            WriteValue(value[i], b + i * sizeof(typename T::value_type));
        }
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "save fields are 8, 16 or 32-bit integers");
        if constexpr (sizeof(T) == 1) {
            b[0] = uint8_t(value);
        } else if constexpr (sizeof(T) == 2) {
            StoreLE16(b, uint16_t(value));
        } else {
            StoreLE32(b, uint32_t(value));
        }
    }
}

} // namespace save_layout

// Bytes from the record's start to the end of its last field.
template <class Layout> constexpr uint32_t SaveLayout_Size()
{
    uint32_t end = 0;
    std::apply(
        [&](auto... field) {
            (
                [&] {
                    using T = std::remove_cvref_t<decltype(Layout{}.*(field.member))>;
                    uint32_t size = 0;
                    if constexpr (SaveLayout_Nested<T>) {
                        size = SaveLayout_Size<T>();
                    } else {
                        size = RecordLayout_FieldSize<T>();
                    }
                    end = std::max(end, field.offset + size);
                }(),
                ...);
        },
        Layout::Fields());
    return end;
}

// Every field of the layout from the record.
template <class Layout> Layout SaveLayout_Read(const uint8_t* b)
{
    Layout out{};
    std::apply([&](auto... field) { (save_layout::ReadValue(b + field.offset, out.*(field.member)), ...); },
               Layout::Fields());
    return out;
}

// Every field of the layout into the record, in field order; the bytes between fields are left alone.
template <class Layout> void SaveLayout_Write(const Layout& layout, uint8_t* b)
{
    std::apply([&](auto... field) { (save_layout::WriteValue(layout.*(field.member), b + field.offset), ...); },
               Layout::Fields());
}
