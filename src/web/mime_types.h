#pragma once

#include <string>
#include <string_view>

namespace ha::web {

// The content type of a file by its extension (any case);
// "application/octet-stream" for an unknown one.
std::string mimeTypeForPath(std::string_view path);

} // namespace ha::web
