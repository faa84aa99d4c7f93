// What the reply listener's lines in a debug trace say of the connections it closed.
#pragma once

#include <regex>
#include <string>

// The connections that the trace says were closed in a way that starts with how ("closed
// unread: its sender belongs to another user", say): each in a line of its own, or many in a
// line that counts them.
inline size_t ClosedConnections(const std::string& trace, const std::string& how = "closed") {
    static const std::regex one("Reply connection from port [0-9]+ ([^\r\n]*)");
    static const std::regex many("(closed[^;(\r\n]*) \\(count: ([0-9]+)\\)");
    size_t closed = 0;
    for (std::sregex_iterator it(trace.begin(), trace.end(), one), end; it != end; ++it)
        closed += (*it)[1].str().starts_with(how);
    for (std::sregex_iterator it(trace.begin(), trace.end(), many), end; it != end; ++it)
        closed += (*it)[1].str().starts_with(how) ? std::stoul((*it)[2].str()) : 0;
    return closed;
}
