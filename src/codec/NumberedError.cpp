/*
 * NumberedError builds the error numbers and descriptions used across the code. The constructor
 * stores the number and the source beside the runtime_error message. The app factory offsets its
 * code by kAppBase, and runtime looks up the classic description.
 */
#include "codec/NumberedError.h"

#include <utility>

namespace velmarin {

NumberedError::NumberedError(std::int32_t number, std::string source,
                             const std::string& description)
    : std::runtime_error(description), m_number(number), m_source(std::move(source)) {}

NumberedError NumberedError::app(std::int32_t code, std::string source,
                                 const std::string& description) {
    // The sum wraps into negative int32 values: code 5 gives 0x80040005.
    return NumberedError(kAppBase + code, std::move(source), description);
}

NumberedError NumberedError::runtime(std::int32_t number, std::string source) {
    // An unlisted number keeps its value but gets the generic description from the default case.
    return NumberedError(number, std::move(source), runtimeErrorDescription(number));
}

std::string runtimeErrorDescription(std::int32_t number) {
    switch (number) {
    case err::InvalidProcedureCall:
        return "Invalid procedure call or argument";
    case err::Overflow:
        return "Overflow";
    case err::OutOfMemory:
        return "Out of memory";
    case err::SubscriptOutOfRange:
        return "Subscript out of range";
    case err::TypeMismatch:
        return "Type mismatch";
    case err::BadFileNameOrNumber:
        return "Bad file name or number";
    case err::FileNotFound:
        return "File not found";
    case err::FileAlreadyOpen:
        return "File already open";
    case err::DeviceIoError:
        return "Device I/O error";
    case err::FileAlreadyExists:
        return "File already exists";
    case err::DiskFull:
        return "Disk full";
    case err::InputPastEndOfFile:
        return "Input past end of file";
    case err::PermissionDenied:
        return "Permission denied";
    case err::PathFileAccessError:
        return "Path/File access error";
    case err::PathNotFound:
        return "Path not found";
    default:
        // Numbers absent from err, and every app error, share this text.
        return "Application-defined or object-defined error";
    }
}

} // namespace velmarin
