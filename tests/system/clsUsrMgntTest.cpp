/*
 * Tests how clsUsrMgnt turns platform status codes into return values and its two event callbacks.
 * A gmock port stands in for the user-management calls and FakeSecurity for the token's groups;
 * the fixture records each event as a string, and each test compares those strings in order. A
 * parameterized suite covers the creation statuses, while single tests pin the constants passed to
 * the port, the cutting of names at a NUL and the joining of group fields. Outside Windows, a
 * second fixture runs the class over the real POSIX adapters: it checks which operations report
 * status 50 and what the account databases answer, without changing them.
 */
#include "system/clsUsrMgnt.h"

#include "platform/RegistryPort.h"
#ifndef _WIN32
#include "platform/posix/PosixSecurity.h"
#include "platform/posix/PosixUserManagement.h"
#endif
#include "support/ParamName.h"
#include "system/SystemFakes.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrictMock;

using S = const std::string&;

// Mocks each call of UserManagementPort. Because the fixture wraps it in NiceMock, calls without
// an expectation pass silently and get default answers: 0, false or an empty string.
struct MockUsers : UserManagementPort {
    MOCK_METHOD(std::uint32_t, netUserAdd, (S, const UserInfo1&), (override));
    MOCK_METHOD(std::uint32_t, netUserDel, (S, S), (override));
    MOCK_METHOD(std::uint32_t, netUserGetInfo3, (S, S, UserInfo3&), (override));
    MOCK_METHOD(std::uint32_t, netUserChangePassword, (S, S, S, S), (override));
    MOCK_METHOD(std::uint32_t, netUserSetPassword, (S, S, S), (override));
    MOCK_METHOD(std::uint32_t, netUserSetFlags, (S, S, std::uint32_t), (override));
    MOCK_METHOD(std::uint32_t, netUserEnum,
                (S, std::uint32_t, std::uint32_t, std::vector<std::string>&), (override));
    MOCK_METHOD(std::uint32_t, netLocalGroupGetMembers,
                (S, S, std::uint32_t, std::vector<std::string>&), (override));
    MOCK_METHOD(std::uint32_t, netGroupGetUsers, (S, S, std::uint32_t, std::vector<std::string>&),
                (override));
    MOCK_METHOD(std::uint32_t, netGroupAdd, (S, S, S), (override));
    MOCK_METHOD(std::uint32_t, netLocalGroupAdd, (S, S, S), (override));
    MOCK_METHOD(std::uint32_t, netLocalGroupAddMembers, (S, S, S), (override));
    MOCK_METHOD(std::uint32_t, netLocalGroupDelMembers, (S, S, S), (override));
    MOCK_METHOD(std::uint32_t, netGroupDel, (S, S), (override));
    MOCK_METHOD(std::uint32_t, netLocalGroupDel, (S, S), (override));
    MOCK_METHOD(std::uint32_t, netGetDCName, (S, std::string&), (override));
    MOCK_METHOD(std::int32_t, regLoadKey, (std::uint32_t, S, S), (override));
    MOCK_METHOD(std::int32_t, regUnLoadKey, (std::uint32_t, S), (override));
    MOCK_METHOD(bool, logonUser, (S, S, S, std::uint32_t, OsHandle&), (override));
    MOCK_METHOD(bool, impersonateLoggedOnUser, (OsHandle), (override));
    MOCK_METHOD(bool, closeHandle, (OsHandle), (override));
    MOCK_METHOD(bool, revertToSelf, (), (override));
    MOCK_METHOD(bool, loadUserProfile, (OsHandle, const ProfileInfo&), (override));
    MOCK_METHOD(bool, unloadUserProfile, (OsHandle, OsHandle), (override));
    MOCK_METHOD(bool, createProcessWithLogon, (S, S, S, std::uint32_t, S, std::uint32_t),
                (override));
    MOCK_METHOD(std::uint32_t, lastError, (), (override));
    MOCK_METHOD(std::string, userName, (), (override));
    MOCK_METHOD(std::string, computerName, (), (override));
};

// The class with every event it raises recorded as "complete: ..." or "error: ... | op".
class UserManagementTest : public ::testing::Test {
protected:
    UserManagementTest() {
        // Both callbacks append to the same vector, so completes and errors appear interleaved in
        // the order they were raised.
        cUser.eNComplete = [this](S message) {
            events.push_back("complete: " + message);
        };
        cUser.eNErrorCond = [this](S message, S operation) {
            events.push_back("error: " + message + " | " + operation);
        };
    }

    NiceMock<MockUsers> users;
    test::FakeSecurity security;
    // Declared after users and security because members are initialised in declaration order, and
    // cUser is built over those two.
    clsUsrMgnt cUser{users, security};
    std::vector<std::string> events;
};

// Expects the operation's platform call, answers it with `status` and runs the operation.
using CreateRun = bool (*)(MockUsers& users, clsUsrMgnt& cUser, std::uint32_t status);

bool createUser(MockUsers& users, clsUsrMgnt& cUser, std::uint32_t status) {
    // Pins every UserInfo1 field that User_Create fills. Password age 3, privilege 1 and flags
    // 0x241 come from the class itself, not from its arguments.
    EXPECT_CALL(
        users,
        netUserAdd("", AllOf(Field(&UserInfo1::name, "ann"), Field(&UserInfo1::password, "pw"),
                             Field(&UserInfo1::passwordAge, 3u), Field(&UserInfo1::privilege, 1u),
                             Field(&UserInfo1::homeDir, "/home/ann"),
                             Field(&UserInfo1::flags, 0x241u))))
        .WillOnce(Return(status));
    return cUser.User_Create("", "ann", "pw", "/home/ann");
}

bool createGroup(MockUsers& users, clsUsrMgnt& cUser, std::uint32_t status) {
    // Without a fourth argument, Group_Create takes the local-group call.
    EXPECT_CALL(users, netLocalGroupAdd("", "Crafters", "c")).WillOnce(Return(status));
    return cUser.Group_Create("", "Crafters", "c");
}

// One row: a runner, the status the mock answers, the expected return value and the single
// expected event; PrintTo gives the row's name to gtest's output.
struct StatusCase {
    std::string name;
    CreateRun run;
    std::uint32_t status;
    bool result;
    std::string event;
    friend void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }
};

class CreateStatus : public UserManagementTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CreateStatus, BranchesOnTheStatus) {
    EXPECT_EQ(GetParam().run(users, cUser, GetParam().status), GetParam().result);
    // Each row raises exactly one event, whichever branch it takes.
    EXPECT_THAT(events, ElementsAre(GetParam().event));
}

// For a group, 1379 is reported as a complete event even though the call returns false, while for
// a user 2224 is an error. Any other status falls through to the unknown-error message carrying
// the number.
INSTANTIATE_TEST_SUITE_P(
    Statuses, CreateStatus,
    ::testing::Values(StatusCase{"UserCreated", createUser, 0, true,
                                 "complete: The User account was Created successfully"},
                      StatusCase{"UserExists", createUser, 2224, false,
                                 "error: User already exists. Error #2224 | User_Create"},
                      StatusCase{"UserOther", createUser, 5, false,
                                 "error: An unknown error has occured. Error# 5 | User_Create"},
                      StatusCase{"GroupCreated", createGroup, 0, true,
                                 "complete: The Group: Crafters has been created."},
                      StatusCase{"GroupExists", createGroup, 1379, false,
                                 "complete: The Group: Crafters already exists."},
                      StatusCase{"GroupOther", createGroup, 87, false,
                                 "error: An unknown error has occured. Error# 87 | Group_Create"}),
    test::ParamName());

TEST_F(UserManagementTest, RemoteGroupsUseTheGlobalCalls) {
    // With true as the last argument, the global group calls are used, and the server name reaches
    // them as given, backslashes included.
    EXPECT_CALL(users, netGroupAdd("\\\\pc", "G", "")).WillOnce(Return(0));
    EXPECT_CALL(users, netGroupDel("\\\\pc", "G")).WillOnce(Return(0));
    EXPECT_TRUE(cUser.Group_Create("\\\\pc", "G", "", true));
    EXPECT_TRUE(cUser.Group_Delete("\\\\pc", "G", true));
}

TEST_F(UserManagementTest, UserExistReportsBothOutcomesAsComplete) {
    // 2221 makes User_Exist return false, yet it raises a complete event, not an error.
    EXPECT_CALL(users, netUserGetInfo3("", "ann", _)).WillOnce(Return(0));
    EXPECT_CALL(users, netUserGetInfo3("", "bob", _)).WillOnce(Return(2221));
    EXPECT_TRUE(cUser.User_Exist("", "ann"));
    EXPECT_FALSE(cUser.User_Exist("", "bob"));
    EXPECT_THAT(events, ElementsAre("complete: The User account: ann Exists.",
                                    "complete: The User account: bob does Not Exist."));
}

TEST_F(UserManagementTest, PasswordWithoutTheOldOneIsReset) {
    // An empty old password selects netUserSetPassword; Times(0) fails the test if the change call
    // is made instead.
    EXPECT_CALL(users, netUserSetPassword("", "ann", "new")).WillOnce(Return(0));
    EXPECT_CALL(users, netUserChangePassword(_, _, _, _)).Times(0);
    EXPECT_TRUE(cUser.User_Password("", "ann", "", "new"));

    // The second answer, 86, is covered by neither message, so only two events are recorded.
    EXPECT_CALL(users, netUserChangePassword("DOM", "ann", "old", "new"))
        .WillOnce(Return(2221))
        .WillOnce(Return(86));
    EXPECT_FALSE(cUser.User_Password("DOM", "ann", "old", "new"));
    EXPECT_FALSE(cUser.User_Password("DOM", "ann", "old", "new")); // other statuses: no event
    EXPECT_THAT(events, ElementsAre("complete: The User account: ann password has been changed.",
                                    "complete: The User account: ann does not exist."));
}

TEST_F(UserManagementTest, SetDataAlwaysSetsTheScriptBit) {
    // 0x200 goes out as 0x201: the class ORs in bit 0x1 and writes the result back through the
    // reference. The second call starts from 0x201, so it passes the same value.
    std::uint32_t flags = 0x200;
    EXPECT_CALL(users, netUserSetFlags("", "ann", 0x201u)).WillOnce(Return(0)).WillOnce(Return(5));
    EXPECT_TRUE(cUser.User_SetData("", "ann", flags));
    EXPECT_EQ(flags, 0x201u);
    EXPECT_FALSE(cUser.User_SetData("", "ann", flags));
    EXPECT_THAT(events, ElementsAre("complete: The User account: ann has been changed.",
                                    "complete: The User account: ann could not be changed."));
}

TEST_F(UserManagementTest, UserDataListsFiveFieldsInOrder) {
    // The five values come back labelled, in the same order as in this initializer.
    UserInfo3 info{-1, 2, 44, 17, 1};
    EXPECT_CALL(users, netUserGetInfo3("", "ann", _))
        .WillOnce(DoAll(SetArgReferee<2>(info), Return(0)))
        .WillOnce(Return(2221));
    EXPECT_THAT(cUser.User_Data("", "ann").value(),
                ElementsAre("Account Expires in: -1", "Bad Password Count: 2", "Country Code: 44",
                            "Number of Logons: 17", "Privilege Level: 1"));
    EXPECT_EQ(cUser.User_Data("", "ann"), std::nullopt);
    EXPECT_THAT(events,
                ElementsAre("complete: User data for: ann has been recovered.",
                            "error: An unknown error has occured. Error# 2221 | User_Data"));
}

TEST_F(UserManagementTest, UsersListPicksItsCallAndReportsMoreDataAsAnError) {
    std::vector<std::string> two{"ann", "bob"};
    // With no group, the class enumerates all users at level 2 with a preferred length of 255. A
    // named group with true takes the local-group call, and with false the global one.
    EXPECT_CALL(users, netUserEnum("", 2u, 255u, _))
        .WillOnce(DoAll(SetArgReferee<3>(two), Return(0)))
        .WillOnce(DoAll(SetArgReferee<3>(two), Return(234)));
    EXPECT_CALL(users, netLocalGroupGetMembers("", "Users", 255u, _)).WillOnce(Return(0));
    EXPECT_CALL(users, netGroupGetUsers("", "Users", 255u, _))
        .WillOnce(DoAll(SetArgReferee<3>(std::vector<std::string>{"ann"}), Return(0)));

    EXPECT_THAT(cUser.Users_List("", "", false).value(), ElementsAre("ann", "bob"));
    EXPECT_EQ(cUser.Users_List("", "", false), std::nullopt);
    // The local-group call succeeds but leaves the list empty; the class then returns nullopt
    // without raising an event.
    EXPECT_EQ(cUser.Users_List("", "Users", true), std::nullopt); // no members: no event
    EXPECT_THAT(cUser.Users_List("", "Users", false).value(), ElementsAre("ann"));
    EXPECT_THAT(events, ElementsAre("complete: User list has been recovered.",
                                    "error: An unknown error has occured. Error# 234 | Users_List",
                                    "complete: User list has been recovered."));
}

TEST_F(UserManagementTest, ImpersonationKeepsTheTokenUntilRevert) {
    // The logon type is 2. The first logon fails; the second fills in handle 42, which
    // impersonation then uses. closeHandle is expected exactly once in the whole test.
    EXPECT_CALL(users, logonUser("ann", "DOM", "pw", 2u, _))
        .WillOnce(Return(false))
        .WillOnce(DoAll(SetArgReferee<4>(OsHandle{42}), Return(true)));
    EXPECT_CALL(users, impersonateLoggedOnUser(42)).WillOnce(Return(true));
    EXPECT_CALL(users, closeHandle(42)).WillOnce(Return(true));
    EXPECT_CALL(users, revertToSelf()).WillOnce(Return(false));
    // lastError supplies the number in the revert's error message; WillRepeatedly leaves the
    // number of calls open.
    EXPECT_CALL(users, lastError()).WillRepeatedly(Return(1314));

    EXPECT_FALSE(cUser.User_Impersonate("ann", "pw", "DOM")); // logon failed: no event
    EXPECT_TRUE(cUser.User_Impersonate("ann", "pw", "DOM"));
    EXPECT_FALSE(cUser.User_Revert());
    EXPECT_THAT(events,
                ElementsAre("complete: Impersonation of: ann was successful.",
                            "error: An unknown error has occured. Error# 1314 | User_Revert"));
}

TEST_F(UserManagementTest, ProfileHiveAndRunAsPassTheirConstants) {
    // ProfileInfo arrives with size 32, flags 3 and default path "0", whatever the third and
    // fourth arguments of User_LoadProfile are.
    EXPECT_CALL(users, loadUserProfile(7, AllOf(Field(&ProfileInfo::size, 32u),
                                                Field(&ProfileInfo::flags, 3u),
                                                Field(&ProfileInfo::userName, "ann"),
                                                Field(&ProfileInfo::defaultPath, "0"))))
        .WillOnce(Return(true));
    // regLoadKey's own return value, 5, is the number reported in the hive's error message.
    EXPECT_CALL(users, regLoadKey(reg::Users, "Hive", "/p")).WillOnce(Return(5));
    // Logon flag 1 and creation flags 0x04000210 are fixed by User_RunAs.
    EXPECT_CALL(users, createProcessWithLogon("ann", "DOM", "pw", 1u, "cmd", 0x04000210u))
        .WillOnce(Return(true))
        .WillOnce(Return(false));

    // lastError has no expectation in this test, so NiceMock answers 0 to any call of it, which
    // matches the "Error# 0" event.
    EXPECT_CALL(users, unloadUserProfile(7, 9)).WillOnce(Return(false));

    EXPECT_TRUE(cUser.User_LoadProfile("ann", 7, 0, "ignored"));
    EXPECT_FALSE(cUser.User_UnloadProfile(7, 9)); // failed, whatever the last error says
    EXPECT_FALSE(cUser.User_LoadHive(reg::Users, "Hive", "/p"));
    EXPECT_TRUE(cUser.User_RunAs("ann", "pw", "DOM", "cmd"));
    EXPECT_FALSE(cUser.User_RunAs("ann", "pw", "DOM", "cmd")); // failure: no event
    EXPECT_THAT(events,
                ElementsAre("complete: The Profile for user: ann was loaded successfully.",
                            "error: An unknown error has occured. Error# 0 | User_UnloadProfile",
                            "error: An unknown error has occured. Error# 5 | User_LoadHive",
                            "complete: The Application: cmd launched successfully."));
}

TEST_F(UserManagementTest, NamesAreCutAtTheirFirstNul) {
    // Each returned string holds a NUL, and everything from it onwards is dropped. The computer
    // name gains a leading "\\\\", and the domain's second status, 2453, yields an empty string
    // with a "no results" complete event.
    EXPECT_CALL(users, userName()).WillOnce(Return(std::string("ann\0junk", 8)));
    EXPECT_CALL(users, computerName()).WillOnce(Return(std::string("PC\0\0", 4)));
    EXPECT_CALL(users, netGetDCName("DOM", _))
        .WillOnce(DoAll(SetArgReferee<1>(std::string("\\\\DC1\0", 6)), Return(0)))
        .WillOnce(Return(2453));
    EXPECT_EQ(cUser.User_Name(), "ann");
    EXPECT_EQ(cUser.Computer_Name(), "\\\\PC");
    EXPECT_EQ(cUser.Get_Domain("DOM"), "\\\\DC1");
    EXPECT_EQ(cUser.Get_Domain("DOM"), "");
    EXPECT_THAT(events, ElementsAre("complete: Query completed successfully.",
                                    "complete: The query found no results."));
}

TEST_F(UserManagementTest, GroupsListJoinsTheFieldsWithUnitSeparators) {
    // Each group becomes its name, trimmed of surrounding spaces, followed by its two numbers,
    // joined by 0x1F: "  Users " gives "Users". The literals are split after each \x1F so that the
    // digits that follow are not read as part of the hex escape.
    security.groups.groups = {TokenGroup{"  Users ", 545, 4}, TokenGroup{"", 0, 5}};
    EXPECT_THAT(cUser.Groups_List().value(), ElementsAre("Users\x1F"
                                                         "545\x1F"
                                                         "4",
                                                         "\x1F"
                                                         "0\x1F"
                                                         "5"));
    // A nonzero second member, 1008, makes Groups_List return nullopt and report that number.
    security.groups = TokenGroups{{}, 1008};
    EXPECT_EQ(cUser.Groups_List(), std::nullopt);
    EXPECT_THAT(events,
                ElementsAre("complete: User Groups enumerated Succesfully.",
                            "error: An unknown error has occured. Error# 1008 | Groups_List"));
}

// ---- On this platform ---------------------------------------------------------------------

// The POSIX adapters; the Win32 ones are tested against fakes of their calls.
#ifndef _WIN32
struct UnsupportedCase {
    // The name has to match the operation named in the error event; it also names the gtest case.
    std::string name;
    std::function<void(clsUsrMgnt&)> call;
    friend void PrintTo(const UnsupportedCase& row, std::ostream* out) { *out << row.name; }
};

// The class over this machine's own adapters, with its error events recorded.
class OnPosix : public ::testing::Test {
protected:
    OnPosix() {
        // Only error events are kept here; complete events go unrecorded.
        cUser.eNErrorCond = [this](S message, S operation) {
            errors.push_back(message + " | " + operation);
        };
    }

    PosixUserManagement users;
    PosixSecurity security;
    clsUsrMgnt cUser{users, security};
    std::vector<std::string> errors;
};

class PosixUnsupported : public OnPosix, public ::testing::WithParamInterface<UnsupportedCase> {};

TEST_P(PosixUnsupported, ReportsNotSupportedWithTheOperationsName) {
    // Each of the sixteen listed operations must raise exactly one error, status 50, carrying its
    // own name.
    GetParam().call(cUser);
    EXPECT_THAT(errors,
                ElementsAre("An unknown error has occured. Error# 50 | " + GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Operations, PosixUnsupported,
                         ::testing::Values(UnsupportedCase{"User_Create",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_Create("", "x", "p", "/");
                                                           }},
                                           UnsupportedCase{"User_Delete",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_Delete("", "x");
                                                           }},
                                           UnsupportedCase{"User_Password",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_Password("", "x", "", "p");
                                                           }},
                                           UnsupportedCase{"User_SetData",
                                                           [](clsUsrMgnt& u) {
                                                               // User_SetData takes its flags by reference, so a
                                                               // named variable is needed.
                                                               std::uint32_t flags = 0;
                                                               u.User_SetData("", "x", flags);
                                                           }},
                                           UnsupportedCase{"User_Impersonate",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_Impersonate("x", "p", "");
                                                           }},
                                           UnsupportedCase{"User_Revert",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_Revert();
                                                           }},
                                           UnsupportedCase{"User_LoadHive",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_LoadHive(reg::Users, "k",
                                                                               "/");
                                                           }},
                                           UnsupportedCase{"User_UnloadHive",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_UnloadHive(reg::Users, "k");
                                                           }},
                                           UnsupportedCase{"User_LoadProfile",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_LoadProfile("x", 0, 0, "");
                                                           }},
                                           UnsupportedCase{"User_UnloadProfile",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_UnloadProfile(0, 0);
                                                           }},
                                           UnsupportedCase{"User_RunAs",
                                                           [](clsUsrMgnt& u) {
                                                               u.User_RunAs("x", "p", "", "true");
                                                           }},
                                           UnsupportedCase{"Get_Domain",
                                                           [](clsUsrMgnt& u) {
                                                               u.Get_Domain("D");
                                                           }},
                                           UnsupportedCase{"Group_Create",
                                                           [](clsUsrMgnt& u) {
                                                               u.Group_Create("", "g", "");
                                                           }},
                                           UnsupportedCase{"Group_Add",
                                                           [](clsUsrMgnt& u) {
                                                               u.Group_Add("", "x", "g");
                                                           }},
                                           UnsupportedCase{"Group_Remove",
                                                           [](clsUsrMgnt& u) {
                                                               u.Group_Remove("", "x", "g");
                                                           }},
                                           UnsupportedCase{"Group_Delete",
                                                           [](clsUsrMgnt& u) {
                                                               u.Group_Delete("", "g");
                                                           }}),
                         test::ParamName());

// Reads this machine's account databases and changes nothing.
TEST_F(OnPosix, RealOperationsAnswerFromTheAccountDatabases) {

    EXPECT_FALSE(cUser.User_Name().empty());
    // A prefix test: rfind at position 0 finds "\\\\" only at the start.
    EXPECT_EQ(cUser.Computer_Name().rfind("\\\\", 0), 0u);
    EXPECT_TRUE(cUser.User_Exist("", "root"));
    EXPECT_FALSE(cUser.User_Exist("", "no-such-account-velmarin"));
    // The privilege label is the last of the five fields; for root it must read 2.
    EXPECT_THAT(cUser.User_Data("", "root").value().back(), "Privilege Level: 2");
    std::optional<clsUsrMgnt::List> groups = cUser.Groups_List();
    ASSERT_TRUE(groups.has_value());
    // The last field of every group entry must be 4.
    for (const std::string& entry : *groups)
        EXPECT_EQ(entry.substr(entry.size() - 2), "\x1F"
                                                  "4");
    EXPECT_THAT(errors, IsEmpty());
}

// Listings answer the more-data status when the names exceed the preferred length the way the
// platform counts it (a pointer and the name in UTF-16 with its NUL, per entry).
TEST_F(OnPosix, ListingsAnswerMoreDataWhenTheNamesExceedTheBuffer) {
    std::vector<std::string> names;
    // A preferred length of 0xFFFFFFFF lets the whole list fit.
    ASSERT_EQ(users.netUserEnum("", 2, 0xFFFFFFFF, names), netstatus::Success);
    ASSERT_THAT(names, ::testing::Contains("root"));
    // The cost of the first entry as the platform counts it. A first name "root" on a 64-bit build
    // costs 8 + 2 × 5 = 18 bytes.
    const std::uint32_t first =
        static_cast<std::uint32_t>(sizeof(void*) + 2 * (names[0].size() + 1));

    std::vector<std::string> fitted;
    // One byte short of the first entry: the call answers more data and returns no names.
    EXPECT_EQ(users.netUserEnum("", 2, first - 1, fitted), netstatus::MoreData);
    EXPECT_THAT(fitted, IsEmpty());
    // With exactly the first entry's cost, that entry fits and the second does not. With a single
    // account everything fits, so the check is skipped.
    if (names.size() > 1) {
        EXPECT_EQ(users.netUserEnum("", 2, first, fitted), netstatus::MoreData);
        EXPECT_THAT(fitted, ElementsAre(names[0]));
    }
}

#endif

} // namespace
} // namespace velmarin
