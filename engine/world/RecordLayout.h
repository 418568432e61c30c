// Named fields of a map record type, defined once: the class that reads its records and the data kit that writes
// them both go through the layout. A layout is a struct of plain fields with a static Fields() that lists each
// member with its byte offset in the record (16 and up, after the shared header).
//
//     struct LeverRecord {
//         int16_t switchOp = 0;
//         ...
//         static constexpr auto Fields() { return RecordFields(RecordField{&LeverRecord::switchOp, 16}, ...); }
//     };
//     const LeverRecord lever = RecordLayout_Read<LeverRecord>(record);
#pragma once

#include "engine/world/MapRecord.h"

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>

template <class Layout, class T> struct RecordField
{
    T Layout::*member;
    uint32_t offset;
};
template <class Layout, class T> RecordField(T Layout::*, uint32_t) -> RecordField<Layout, T>;

template <class... F> constexpr auto RecordFields(F... fields)
{
    return std::tuple<F...>{fields...};
}

namespace record_layout {

template <class T> struct IsArray : std::false_type
{
};
template <class E, size_t N> struct IsArray<std::array<E, N>> : std::true_type
{
};

template <class T> T ReadScalar(const MapRecord& record, uint32_t offset)
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "record fields are 8, 16 or 32-bit integers");
    if constexpr (sizeof(T) == 1) {
        return T(record.U8(offset));
    } else if constexpr (sizeof(T) == 2) {
        return T(record.U16(offset));
    } else {
        return T(record.U32(offset));
    }
}

} // namespace record_layout

// Size in bytes of a field's value (an array counts all its elements).
template <class T> constexpr uint32_t RecordLayout_FieldSize()
{
    if constexpr (record_layout::IsArray<T>::value) {
        return uint32_t(sizeof(typename T::value_type) * std::tuple_size_v<T>);
    } else {
        return uint32_t(sizeof(T));
    }
}

// Reads every field of the layout from the record; fields past a short record read as 0.
template <class Layout> Layout RecordLayout_Read(const MapRecord& record)
{
    Layout out{};
    std::apply(
        [&](auto... field) {
            (
                [&] {
                    auto& value = out.*(field.member);
                    using T = std::remove_reference_t<decltype(value)>;
                    if constexpr (record_layout::IsArray<T>::value) {
                        using E = typename T::value_type;
                        for (size_t i = 0; i < value.size(); ++i) {
                            value[i] = record_layout::ReadScalar<E>(record, field.offset + uint32_t(i * sizeof(E)));
                        }
                    } else {
                        value = record_layout::ReadScalar<T>(record, field.offset);
                    }
                }(),
                ...);
        },
        Layout::Fields());
    return out;
}

// Calls put(offset, size in bytes, value as u32) for every scalar of the layout, in field order.
template <class Layout, class Put> void RecordLayout_ForEachValue(const Layout& layout, Put&& put)
{
    std::apply(
        [&](auto... field) {
            (
                [&] {
                    const auto& value = layout.*(field.member);
                    using T = std::remove_cvref_t<decltype(value)>;
                    if constexpr (record_layout::IsArray<T>::value) {
                        using E = typename T::value_type;
                        for (size_t i = 0; i < value.size(); ++i) {
                            put(field.offset + uint32_t(i * sizeof(E)), uint32_t(sizeof(E)),
                                uint32_t(std::make_unsigned_t<E>(value[i])));
                        }
                    } else {
                        put(field.offset, uint32_t(sizeof(T)), uint32_t(std::make_unsigned_t<T>(value)));
                    }
                }(),
                ...);
        },
        Layout::Fields());
}

// Byte offset of one member of the layout in the record.
template <class Layout, class T> constexpr uint32_t RecordLayout_Offset(T Layout::*member)
{
    uint32_t offset = 0;
    std::apply(
        [&](auto... field) {
            (
                [&] {
                    if constexpr (std::is_same_v<decltype(field.member), T Layout::*>) {
                        if (field.member == member) {
                            offset = field.offset;
                        }
                    }
                }(),
                ...);
        },
        Layout::Fields());
    return offset;
}
