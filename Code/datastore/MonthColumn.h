#pragma once
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <vector>

// One quantity of one cached month, slot by slot, as raw bits (a float's or a double's, a
// label), in the width it needs: a byte per slot naming one of at most 256 distinct values, two
// bytes naming one of fewer than half a month's slotCount, else the values themselves. A column
// that never held anything reads 0 everywhere. Equality is by bits, so -0.0 and every NaN come
// back as they went in.
template <typename Bits> class MonthColumn final
{
public:
    static constexpr int slotCount = 2976;

    Bits at(int slot) const
    {
        if (!bytes.empty())
            return palette[bytes[size_t(slot)]];
        if (!words.empty())
            return palette[words[size_t(slot)]];
        return raw.empty() ? Bits{} : raw[size_t(slot)];
    }
    // Takes the values of all slotCount.
    void assign(const std::array<Bits, slotCount> &values);
    // The values of the first count slots, for passes over many slots.
    void decode(Bits *out, int count) const
    {
        if (!bytes.empty()) {
            for (int k = 0; k < count; ++k)
                out[k] = palette[bytes[size_t(k)]];
        } else if (!words.empty()) {
            for (int k = 0; k < count; ++k)
                out[k] = palette[words[size_t(k)]];
        } else if (!raw.empty()) {
            std::copy(raw.begin(), raw.begin() + count, out);
        } else {
            std::fill(out, out + count, Bits{});
        }
    }
    void set(int slot, Bits value);
    void clear() { *this = MonthColumn(); }
    // Bytes held for the slotCount (the palette aside).
    size_t slotBytes() const { return bytes.size() + words.size() * 2 + raw.size() * sizeof(Bits); }

private:
    static constexpr size_t byteLimit = 256;
    static constexpr size_t wordLimit = slotCount / 2;

    void widen();

    std::vector<Bits> palette;
    std::vector<quint8> bytes;
    std::vector<quint16> words;
    std::vector<Bits> raw;
};

template <typename Bits> void MonthColumn<Bits>::assign(const std::array<Bits, slotCount> &values)
{
    clear();
    // An open-addressed table of the distinct values met so far; 0 marks a free place.
    constexpr size_t tableSize = 4096;
    std::array<quint16, tableSize> table;
    table.fill(0);
    std::array<quint16, slotCount> ids;
    palette.reserve(byteLimit);
    for (size_t k = 0; k < slotCount; ++k) {
        const Bits value = values[k];
        if (k > 0 && values[k - 1] == value) {
            ids[k] = ids[k - 1];
            continue;
        }
        size_t place = size_t((quint64(value) * 0x9E3779B97F4A7C15ull) >> 52);
        while (table[place] != 0 && palette[table[place] - 1] != value)
            place = (place + 1) % tableSize;
        if (table[place] == 0) {
            if (palette.size() == wordLimit) {
                palette.clear();
                palette.shrink_to_fit();
                raw.assign(values.begin(), values.end());
                return;
            }
            palette.push_back(value);
            table[place] = quint16(palette.size());
        }
        ids[k] = quint16(table[place] - 1);
    }
    palette.shrink_to_fit();
    if (palette.size() <= byteLimit)
        bytes.assign(ids.begin(), ids.end());
    else
        words.assign(ids.begin(), ids.end());
}

template <typename Bits> void MonthColumn<Bits>::set(int slot, Bits value)
{
    if (!raw.empty()) {
        raw[size_t(slot)] = value;
        return;
    }
    if (bytes.empty() && words.empty()) {
        palette.assign(1, Bits{});
        bytes.assign(slotCount, 0);
    }
    size_t id = 0;
    while (id < palette.size() && palette[id] != value)
        ++id;
    if (id == palette.size()) {
        if ((!bytes.empty() && id == byteLimit) || id == wordLimit) {
            widen();
            set(slot, value);
            return;
        }
        palette.push_back(value);
    }
    if (!bytes.empty())
        bytes[size_t(slot)] = quint8(id);
    else
        words[size_t(slot)] = quint16(id);
}

template <typename Bits> void MonthColumn<Bits>::widen()
{
    if (!bytes.empty()) {
        words.assign(bytes.begin(), bytes.end());
        bytes.clear();
        bytes.shrink_to_fit();
        return;
    }
    raw.resize(slotCount);
    for (size_t k = 0; k < slotCount; ++k)
        raw[k] = palette[words[k]];
    palette.clear();
    palette.shrink_to_fit();
    words.clear();
    words.shrink_to_fit();
}
