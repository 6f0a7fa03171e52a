#pragma once
// The factories' table of record classes, each under the code it declares, so that no table depends on the
// order of its rows.

#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <memory>

namespace CodeTable {

template <typename Base>
struct Entry
{
    quint8 code;
    std::unique_ptr<Base> (*make)();
};

template <typename Base, typename T>
constexpr Entry<Base> entry()
{
    return {T::Code, [] { return std::unique_ptr<Base>(std::make_unique<T>()); }};
}

// A new record of the class under that code; null for a code no class declares.
template <typename Base, std::size_t N>
std::unique_ptr<Base> create(const Entry<Base> (&entries)[N], quint8 code)
{
    const auto found = std::find_if(std::begin(entries), std::end(entries),
                                    [code](const Entry<Base>& entry) { return entry.code == code; });
    return found == std::end(entries) ? nullptr : found->make();
}

} // namespace CodeTable
