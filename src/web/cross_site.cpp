#include "web/cross_site.h"

#include <string>

namespace ha::web {

namespace {

std::string lowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "host:port" of "scheme://host[:port][/...]", with the scheme's default
// port left out so that it compares with a Host header; nullopt when the
// text is no such address.
std::optional<std::string> authorityOf(std::string_view url)
{
    url = trimmed(url);
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0)
        return std::nullopt;
    const std::string scheme = lowerCase(url.substr(0, sep));
    std::string_view rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    if (rest.empty())
        return std::nullopt;
    std::string authority = lowerCase(rest);
    const std::string defaultPort = scheme == "https" ? ":443" : scheme == "http" ? ":80" : "";
    if (!defaultPort.empty() && authority.size() > defaultPort.size()
        && authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        authority.resize(authority.size() - defaultPort.size());
    return authority;
}

std::string hostAuthority(std::string_view host)
{
    std::string h = lowerCase(trimmed(host));
    if (h.size() > 3 && h.compare(h.size() - 3, 3, ":80") == 0)
        h.resize(h.size() - 3);
    return h;
}

bool differsFromHost(std::string_view url, const std::optional<std::string_view>& host)
{
    if (trimmed(url) == "null")
        return true;
    const std::optional<std::string> authority = authorityOf(url);
    return !authority || !host || *authority != hostAuthority(*host);
}

} // namespace

bool isCrossSiteRequest(const SiteHeaders& headers)
{
    if (headers.secFetchSite && lowerCase(trimmed(*headers.secFetchSite)) == "cross-site")
        return true;
    if (headers.origin)
        return differsFromHost(*headers.origin, headers.host);
    if (headers.referer && !trimmed(*headers.referer).empty())
        return differsFromHost(*headers.referer, headers.host);
    return false;
}

} // namespace ha::web
