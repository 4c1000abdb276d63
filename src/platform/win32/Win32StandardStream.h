#pragma once

#include <ostream>
#include <streambuf>

namespace velmarin {

// Writes to a standard handle the process inherited (GetStdHandle). A program of the GUI
// subsystem has no console, but what its caller redirected still reaches the caller. Nothing
// is held back, so a line is out before the program ends at once. Without a handle the text
// goes nowhere.
class Win32StandardStream : public std::ostream {
public:
    enum Which { Output, Errors };
    explicit Win32StandardStream(Which which);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(Which which) : m_which(which) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

    private:
        Which m_which;
    };
    Buffer m_buffer;
};

} // namespace velmarin
