#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmarin {

// The launcher's one error type: a number, the procedure that raised it and a description,
// as the classic runtime reports them. Error traps catch it, log it and show it.
class NumberedError : public std::runtime_error {
public:
    // First number of the range reserved for application errors.
    static constexpr std::int32_t kAppBase = static_cast<std::int32_t>(0x80040000u);

    NumberedError(std::int32_t number, std::string source, const std::string& description);

    // An application error: kAppBase + code, raised by the named procedure.
    static NumberedError app(std::int32_t code, std::string source, const std::string& description);

    // A classic runtime error (53 "File not found", 70 "Permission denied", ...) with its
    // standard description.
    static NumberedError runtime(std::int32_t number, std::string source);

    std::int32_t number() const noexcept { return m_number; }
    const std::string& source() const noexcept { return m_source; }
    std::string description() const { return what(); }

private:
    std::int32_t m_number;
    std::string m_source;
};

// Classic runtime error numbers that the launcher raises and tests for.
namespace err {
constexpr std::int32_t InvalidProcedureCall = 5;
constexpr std::int32_t Overflow = 6;
constexpr std::int32_t OutOfMemory = 7;
constexpr std::int32_t SubscriptOutOfRange = 9;
constexpr std::int32_t TypeMismatch = 13;
constexpr std::int32_t BadFileNameOrNumber = 52;
constexpr std::int32_t FileNotFound = 53;
constexpr std::int32_t FileAlreadyOpen = 55;
constexpr std::int32_t DeviceIoError = 57;
constexpr std::int32_t FileAlreadyExists = 58;
constexpr std::int32_t DiskFull = 61;
constexpr std::int32_t InputPastEndOfFile = 62;
constexpr std::int32_t PermissionDenied = 70;
constexpr std::int32_t PathFileAccessError = 75;
constexpr std::int32_t PathNotFound = 76;
} // namespace err

// The standard description of a classic runtime error number.
std::string runtimeErrorDescription(std::int32_t number);

} // namespace velmarin
