#pragma once

// The request target as the client sent it: the document path and the query
// parameters in their order. The route is chosen by the name of the first
// parameter, so the order must come from the target itself (the HTTP library
// keeps its parameters sorted by name).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ha::web {

struct QueryParameter {
    std::string name;  // decoded
    std::string value; // decoded; empty when the parameter has no "="
};

struct RequestTarget {
    std::string path; // percent-decoded, "+" kept; "/" when the target names none
    std::vector<QueryParameter> parameters; // in request order, empty pieces left out

    bool hasParameters() const { return !parameters.empty(); }
    // The name of the first parameter; empty without parameters.
    const std::string& firstName() const;
    // The value of the first parameter with that name.
    std::optional<std::string> value(std::string_view name) const;
};

// %XX becomes its byte; a "%" not followed by two hex digits stays as it is.
// With `plusIsSpace` (query parts) "+" becomes a blank.
std::string percentDecode(std::string_view text, bool plusIsSpace);

// The names of a document path below the root after "." and ".." steps ("\"
// separates names too); nullopt when a ".." leaves the root or a name holds a
// NUL byte.
std::optional<std::vector<std::string>> documentNames(std::string_view path);

// Splits "path?query#fragment". Never fails: any byte sequence gives a target.
RequestTarget parseRequestTarget(std::string_view target);

} // namespace ha::web
