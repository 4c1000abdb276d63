#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmarin {

// A security identifier as the platform stores it; equal bytes mean the same account.
using Sid = std::vector<std::uint8_t>;

// Entry types and inheritance flags of an access-control entry, with the platform's numbers.
namespace ace {
constexpr std::uint8_t AccessAllowed = 0;
constexpr std::uint8_t AccessDenied = 1;
constexpr std::uint8_t ObjectInherit = 0x01;
constexpr std::uint8_t ContainerInherit = 0x02;
constexpr std::uint8_t InheritOnly = 0x08;
} // namespace ace

// One access-control entry: a 4-byte header (type, flags, size), the access mask, then the
// SID, which starts 8 bytes into the entry.
struct Ace {
    std::uint8_t type = ace::AccessAllowed;
    std::uint8_t flags = 0;
    std::uint32_t mask = 0;
    Sid sid;

    std::size_t size() const { return 8 + sid.size(); }
    bool operator==(const Ace&) const = default;
};

// An access-control list with the platform's size rules: a capacity in bytes fixed when the
// list is made, an 8-byte header, and entries packed after it. Adding an entry that does not
// fit fails, as the platform's call does.
class Acl {
public:
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kMaxSize = 0xFFFF;

    // Nothing when the platform would refuse the size.
    static std::optional<Acl> create(std::size_t capacity) {
        if (capacity < kHeaderSize || capacity > kMaxSize)
            return std::nullopt;
        return Acl(capacity);
    }

    std::size_t capacity() const { return m_capacity; }
    std::size_t bytesInUse() const {
        std::size_t used = kHeaderSize;
        for (const Ace& entry : m_entries)
            used += entry.size();
        return used;
    }
    std::size_t bytesFree() const { return m_capacity - bytesInUse(); }
    const std::vector<Ace>& entries() const { return m_entries; }

    // Appends at the end; false (and no change) when the entry does not fit.
    bool add(Ace entry) {
        if (entry.size() > bytesFree())
            return false;
        m_entries.push_back(std::move(entry));
        return true;
    }
    bool setFlags(std::size_t index, std::uint8_t flags) {
        if (index >= m_entries.size())
            return false;
        m_entries[index].flags = flags;
        return true;
    }

private:
    explicit Acl(std::size_t capacity) : m_capacity(capacity) {}

    std::size_t m_capacity;
    std::vector<Ace> m_entries;
};

// The part of an object's security descriptor that the grant reads: its discretionary
// access-control list, or none at all.
struct SecurityDescriptor {
    std::optional<Acl> dacl;
};

// One group of the running process's token.
struct TokenGroup {
    std::string name;         // account name without domain; empty when the lookup failed
    std::uint32_t number = 0; // informational only
    std::int32_t sidUse = 0;  // the platform's SID_NAME_USE; 4 is a local or built-in group
};

struct TokenGroups {
    std::vector<TokenGroup> groups; // empty when the token could not be read
    std::uint32_t lastError = 0;    // the platform's error code when `groups` is empty
};

// Security services of the platform: account lookup, an object's DACL and the token's groups.
class SecurityPort {
public:
    virtual ~SecurityPort() = default;
    // The SID of an account on the local machine; nothing when it cannot be looked up.
    virtual std::optional<Sid> lookupAccountName(const std::string& account) = 0;
    // The object's DACL; nothing when its security cannot be read.
    virtual std::optional<SecurityDescriptor> readSecurity(const std::string& path) = 0;
    // Replaces the object's DACL (present, not defaulted); true when written.
    virtual bool writeDacl(const std::string& path, const Acl& dacl) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    virtual TokenGroups tokenGroups() = 0;
};

} // namespace velmarin
