#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Lookups in the passwd and group databases (files, NSS), shared by the POSIX adapters of the
// account services.
namespace velmarin::accounts {

struct User {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

struct Group {
    std::string name;
    gid_t gid = 0;
    std::vector<std::string> members;
};

std::optional<User> userByName(const std::string& name);
std::optional<User> userById(uid_t uid);
std::optional<Group> groupByName(const std::string& name);
std::optional<Group> groupById(gid_t gid);
// Every account of the passwd database, in its order.
std::vector<std::string> allUserNames();
// The groups of an account: its primary group first, then the others it is a member of.
std::vector<gid_t> groupsOf(const User& user);

} // namespace velmarin::accounts
