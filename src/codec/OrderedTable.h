#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace velmarin {

// A name-to-value table that keeps insertion order and finds, appends and removes in constant
// time. With `foldCase` set, names that differ only in letter case (Windows-1252) are one
// entry, stored under the first spelling.
template <class Value> class OrderedTable {
public:
    struct Entry {
        std::string name;
        Value value;
    };
    using iterator = typename std::list<Entry>::iterator;
    using const_iterator = typename std::list<Entry>::const_iterator;

    explicit OrderedTable(bool foldCase = false) : m_foldCase(foldCase) {}

    // Copies rebuild the index: it holds iterators into the copied list.
    OrderedTable(const OrderedTable& other) : m_foldCase(other.m_foldCase) {
        for (const Entry& e : other.m_entries) {
            append(e.name, e.value);
        }
    }
    OrderedTable& operator=(const OrderedTable& other) {
        if (this != &other) {
            OrderedTable copy(other);
            swap(copy);
        }
        return *this;
    }
    OrderedTable(OrderedTable&&) noexcept = default;
    OrderedTable& operator=(OrderedTable&&) noexcept = default;

    void swap(OrderedTable& other) noexcept {
        m_entries.swap(other.m_entries);
        m_index.swap(other.m_index);
        std::swap(m_foldCase, other.m_foldCase);
    }

    bool foldCase() const { return m_foldCase; }
    // Only an empty table may change its rule; entries already indexed keep theirs.
    void setFoldCase(bool foldCase) {
        if (m_entries.empty()) {
            m_foldCase = foldCase;
        }
    }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() {
        m_index.clear();
        m_entries.clear();
    }

    Value* find(const std::string& name) {
        auto it = m_index.find(indexKey(name));
        return it == m_index.end() ? nullptr : &it->second->value;
    }
    const Value* find(const std::string& name) const {
        auto it = m_index.find(indexKey(name));
        return it == m_index.end() ? nullptr : &it->second->value;
    }

    // The entry of that name, appended at the end with `value` when missing.
    Value& findOrAppend(const std::string& name, Value value = Value()) {
        auto [it, inserted] = m_index.try_emplace(indexKey(name));
        if (inserted) {
            it->second = m_entries.insert(m_entries.end(), Entry{name, std::move(value)});
        }
        return it->second->value;
    }

    // Appends a new entry; an existing entry of that name is removed first.
    Value& append(const std::string& name, Value value) {
        auto [it, inserted] = m_index.try_emplace(indexKey(name));
        if (!inserted) {
            m_entries.erase(it->second);
        }
        it->second = m_entries.insert(m_entries.end(), Entry{name, std::move(value)});
        return it->second->value;
    }

    bool erase(const std::string& name) {
        auto it = m_index.find(indexKey(name));
        if (it == m_index.end()) {
            return false;
        }
        m_entries.erase(it->second);
        m_index.erase(it);
        return true;
    }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    std::string indexKey(const std::string& name) const {
        return m_foldCase ? foldWindows1252(name) : name;
    }

    static std::string foldWindows1252(std::string text) {
        for (char& c : text) {
            auto b = static_cast<unsigned char>(c);
            if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) {
                b = static_cast<unsigned char>(b + 0x20);
            } else if (b == 0x8A || b == 0x8C || b == 0x8E) { // S, OE, Z with caron/ligature
                b = static_cast<unsigned char>(b + 0x10);
            } else if (b == 0x9F) { // Y with diaeresis
                b = 0xFF;
            }
            c = static_cast<char>(b);
        }
        return text;
    }

    std::list<Entry> m_entries;
    std::unordered_map<std::string, iterator> m_index;
    bool m_foldCase;
};

} // namespace velmarin
