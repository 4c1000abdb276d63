/*
 * Wraps the reentrant passwd and group lookups, growing their buffer until an entry fits, and
 * converts each found record into User or Group values that own their strings. allUserNames walks
 * the passwd database with the shared enumeration cursor, and groupsOf asks getgrouplist for an
 * account's group ids, retrying with a larger array.
 */
#include "platform/posix/PosixAccounts.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace velmarin::accounts {

namespace {

// Buffers start at 1024 bytes and double up to 1 << 20, so at most eleven lookups run (2^10
// through 2^20) before ERANGE ends in nothing.
constexpr std::size_t kFirstBuffer = 1024;
constexpr std::size_t kLargestBuffer = 1 << 20;
// Cap on the array groupsOf grows to; once reached, the ids that fitted are returned.
constexpr int kMostGroups = 65536;

User toUser(const passwd& record) {
    return User{record.pw_name, record.pw_uid, record.pw_gid};
}

Group toGroup(const group& record) {
    Group result{record.gr_name, record.gr_gid, {}};
    // A null member list and the null that ends it both stop the copy, so an empty group has no
    // members.
    for (char** member = record.gr_mem; member != nullptr && *member != nullptr; ++member)
        result.members.emplace_back(*member);
    return result;
}

// Runs one reentrant lookup, growing its buffer while the entry does not fit. The record
// points into that buffer, so it is converted before the buffer goes.
template <class Result, class Record, class Lookup, class Convert>
std::optional<Result> find(Lookup lookup, Convert convert) {
    std::vector<char> buffer(kFirstBuffer);
    for (;;) {
        Record record{};
        Record* found = nullptr;
        int error = lookup(&record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kLargestBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A missing entry comes back as error 0 with a null result; both that and any other error
        // give nothing.
        if (error != 0 || found == nullptr)
            return std::nullopt;
        return convert(record);
    }
}

} // namespace

std::optional<User> userByName(const std::string& name) {
    return find<User, passwd>([&](passwd* r, char* b, std::size_t n,
                                  passwd** f) { return getpwnam_r(name.c_str(), r, b, n, f); },
                              toUser);
}

std::optional<User> userById(uid_t uid) {
    return find<User, passwd>(
        [&](passwd* r, char* b, std::size_t n, passwd** f) { return getpwuid_r(uid, r, b, n, f); },
        toUser);
}

std::optional<Group> groupByName(const std::string& name) {
    return find<Group, group>([&](group* r, char* b, std::size_t n,
                                  group** f) { return getgrnam_r(name.c_str(), r, b, n, f); },
                              toGroup);
}

std::optional<Group> groupById(gid_t gid) {
    return find<Group, group>(
        [&](group* r, char* b, std::size_t n, group** f) { return getgrgid_r(gid, r, b, n, f); },
        toGroup);
}

std::vector<std::string> allUserNames() {
    std::vector<std::string> names;
    setpwent();
    // getpwent uses one cursor for the whole process, so setpwent rewinds it first and endpwent
    // releases it.
    while (passwd* record = getpwent())
        names.emplace_back(record->pw_name);
    endpwent();
    return names;
}

std::vector<gid_t> groupsOf(const User& user) {
    int count = 32;
    std::vector<gid_t> groups;
    for (;;) {
        groups.resize(static_cast<std::size_t>(count));
        int wanted = count;
        // When the array is too small the call returns -1 and leaves in wanted the count it needs;
        // on success wanted is the count stored.
        if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &wanted) >= 0) {
            groups.resize(static_cast<std::size_t>(wanted));
            return groups;
        }
        if (count >= kMostGroups) // the kernel allows no more; keep what fitted
            return groups;
        // Example: 32 slots and 40 groups needed gives max(40, 64) = 64, never more than
        // kMostGroups.
        count = std::min(std::max(wanted, count * 2), kMostGroups);
    }
}

} // namespace velmarin::accounts
