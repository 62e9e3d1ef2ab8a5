#pragma once

// Whether a request was made by a page of another site: a relay switch must
// come from this server's own page, not from a link or script elsewhere
// that borrows the browser's stored login.

#include <optional>
#include <string_view>

namespace ha::web {

struct SiteHeaders {
    std::optional<std::string_view> secFetchSite;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> referer;
    std::optional<std::string_view> host;
};

// Refused: Sec-Fetch-Site "cross-site"; an Origin whose host and port differ
// from Host (or "null"); without Origin, a Referer whose host and port
// differ. A request with none of them (a typed address, a script) passes.
bool isCrossSiteRequest(const SiteHeaders& headers);

} // namespace ha::web
