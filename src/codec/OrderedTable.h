#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmarin {

// A name-to-value table that keeps insertion order. Small tables (the usual INI section) are
// scanned; larger ones get an open-addressing index of 32-bit hashes and positions (no copies
// of the names, so a large table stays compact in memory), and removals from them leave gaps
// that are closed once they outnumber the entries, so find, append and remove stay constant
// time on average. With `foldCase` set, names that differ only in letter case
// (Windows-1252) are one entry, stored under the first spelling. Pointers to values last
// until the next append or removal.
template <class Value> class OrderedTable {
public:
    struct Entry {
        std::string name;
        Value value;
    };

    explicit OrderedTable(bool foldCase = false) : m_foldCase(foldCase) {}

    bool foldCase() const { return m_foldCase; }
    // Only an empty table may change its rule: an index is built under the rule it has.
    void setFoldCase(bool foldCase) {
        if (m_live == 0) {
            clear();
            m_foldCase = foldCase;
        }
    }

    std::size_t size() const { return m_live; }
    bool empty() const { return m_live == 0; }
    void clear() {
        m_slots.clear();
        m_buckets.clear();
        m_removedFromIndex = 0;
        m_live = 0;
    }

    Value* find(const std::string& name) {
        const std::size_t at = position(name, hashName(name));
        return at == npos ? nullptr : &m_slots[at].entry.value;
    }
    const Value* find(const std::string& name) const {
        const std::size_t at = position(name, hashName(name));
        return at == npos ? nullptr : &m_slots[at].entry.value;
    }

    // The entry of that name, appended at the end with an empty value when missing.
    Value& findOrAppend(const std::string& name) {
        const std::uint32_t hash = hashName(name);
        const std::size_t at = position(name, hash);
        return at == npos ? push(name, hash, Value()) : m_slots[at].entry.value;
    }

    // Appends a new entry; an existing entry of that name is removed first.
    Value& append(const std::string& name, Value value) {
        const std::uint32_t hash = hashName(name);
        remove(name, hash);
        return push(name, hash, std::move(value));
    }

    bool erase(const std::string& name) { return remove(name, hashName(name)); }

    // Calls `visit(entry)` for each entry in order.
    template <class Visit> void forEach(Visit visit) const {
        for (const Slot& slot : m_slots) {
            if (slot.live) {
                visit(slot.entry);
            }
        }
    }

    // The entry at a 0-based position in order, or nullptr.
    const Entry* at(std::size_t index) const {
        for (const Slot& slot : m_slots) {
            if (slot.live && index-- == 0) {
                return &slot.entry;
            }
        }
        return nullptr;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::uint32_t kDeleted = 0xFFFFFFFEu;
    static constexpr std::size_t kScanLimit = 8;

    struct Slot {
        Entry entry;
        bool live = false;
    };
    struct Bucket {
        std::uint32_t hash = 0;
        std::uint32_t pos = kEmpty; // kDeleted: used, then removed
    };

    bool indexed() const { return !m_buckets.empty(); }

    Value& push(const std::string& name, std::uint32_t hash, Value value) {
        if (m_slots.size() >= kDeleted) {
            throw std::length_error("OrderedTable: too many entries");
        }
        m_slots.push_back(Slot{Entry{name, std::move(value)}, true});
        ++m_live;
        if (indexed() && 2 * (m_slots.size() + m_removedFromIndex) <= m_buckets.size()) {
            placeInIndex(hash, m_slots.size() - 1);
        } else if (m_slots.size() > kScanLimit) {
            rebuildIndex();
        }
        return m_slots.back().entry.value;
    }

    bool remove(const std::string& name, std::uint32_t hash) {
        const std::size_t at = position(name, hash);
        if (at == npos) {
            return false;
        }
        --m_live;
        if (!indexed()) { // a short shift keeps small tables free of gaps
            m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(at));
            return true;
        }
        m_buckets[bucketOf(hash, at)].pos = kDeleted;
        ++m_removedFromIndex;
        m_slots[at].entry = Entry{std::string(), Value()};
        m_slots[at].live = false;
        if (m_slots.size() - m_live > m_live) {
            compact();
        }
        return true;
    }

    std::size_t position(const std::string& name, std::uint32_t hash) const {
        if (indexed()) {
            const std::size_t mask = m_buckets.size() - 1;
            for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
                const Bucket& b = m_buckets[i];
                if (b.pos == kEmpty) {
                    return npos;
                }
                if (b.pos != kDeleted && b.hash == hash &&
                    sameName(m_slots[b.pos].entry.name, name)) {
                    return b.pos;
                }
            }
        }
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (sameName(m_slots[i].entry.name, name)) {
                return i;
            }
        }
        return npos;
    }

    void compact() {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].live) {
                if (i != kept) { // a container moved onto itself would empty itself
                    m_slots[kept] = std::move(m_slots[i]);
                }
                ++kept;
            }
        }
        m_slots.resize(kept);
        rebuildIndex();
    }

    // Sized so that it stays at most half full, gaps included, until the table doubles.
    void rebuildIndex() {
        std::size_t capacity = 32;
        while (capacity < 4 * m_slots.size()) {
            capacity *= 2;
        }
        m_buckets.assign(capacity, Bucket{});
        m_removedFromIndex = 0;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].live) { // a gap's cleared name must not be findable
                placeInIndex(hashName(m_slots[i].entry.name), i);
            }
        }
    }

    void placeInIndex(std::uint32_t hash, std::size_t pos) {
        const std::size_t mask = m_buckets.size() - 1;
        std::size_t i = hash & mask;
        while (m_buckets[i].pos != kEmpty) {
            i = (i + 1) & mask;
        }
        m_buckets[i] = Bucket{hash, static_cast<std::uint32_t>(pos)};
    }

    // The bucket that holds `pos`; it is there, since `pos` was found through the index.
    std::size_t bucketOf(std::uint32_t hash, std::size_t pos) const {
        const std::size_t mask = m_buckets.size() - 1;
        std::size_t i = hash & mask;
        while (m_buckets[i].pos != pos) {
            i = (i + 1) & mask;
        }
        return i;
    }

    bool sameName(const std::string& a, const std::string& b) const {
        if (!m_foldCase) {
            return a == b;
        }
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (fold(a[i]) != fold(b[i])) {
                return false;
            }
        }
        return true;
    }

    // FNV-1a over the compared form of the name, then mixed so that the low bits that pick
    // the bucket depend on every byte.
    std::uint32_t hashName(const std::string& name) const {
        std::uint64_t h = 14695981039346656037ull;
        for (char c : name) {
            h ^= static_cast<unsigned char>(m_foldCase ? fold(c) : c);
            h *= 1099511628211ull;
        }
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return static_cast<std::uint32_t>(h);
    }

    // Lower case in Windows-1252: ASCII, the accented capitals (not the multiplication sign),
    // and S, OE, Z with caron or ligature, Y with diaeresis.
    static char fold(char c) {
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) {
            b = static_cast<unsigned char>(b + 0x20);
        } else if (b == 0x8A || b == 0x8C || b == 0x8E) {
            b = static_cast<unsigned char>(b + 0x10);
        } else if (b == 0x9F) {
            b = 0xFF;
        }
        return static_cast<char>(b);
    }

    std::vector<Slot> m_slots; // scanned tables hold no gaps
    std::size_t m_live = 0;
    std::vector<Bucket> m_buckets; // empty while the table is scanned
    std::size_t m_removedFromIndex = 0;
    bool m_foldCase;
};

} // namespace velmarin
