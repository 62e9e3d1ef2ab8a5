#include "web/request_target.h"

namespace ha::web {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

const std::string& RequestTarget::firstName() const
{
    static const std::string kNone;
    return parameters.empty() ? kNone : parameters.front().name;
}

std::optional<std::string> RequestTarget::value(std::string_view name) const
{
    for (const QueryParameter& p : parameters)
        if (p.name == name)
            return p.value;
    return std::nullopt;
}

std::string percentDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

RequestTarget parseRequestTarget(std::string_view target)
{
    RequestTarget result;
    if (const std::size_t hash = target.find('#'); hash != std::string_view::npos)
        target = target.substr(0, hash);
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    result.path = path.empty() ? std::string("/") : percentDecode(path, false);
    if (question == std::string_view::npos)
        return result;

    std::string_view query = target.substr(question + 1);
    for (;;) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        if (!piece.empty()) {
            const std::size_t eq = piece.find('=');
            QueryParameter p;
            p.name = percentDecode(piece.substr(0, eq), true);
            if (eq != std::string_view::npos)
                p.value = percentDecode(piece.substr(eq + 1), true);
            result.parameters.push_back(std::move(p));
        }
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return result;
}

std::optional<std::vector<std::string>> documentNames(std::string_view path)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (name.find('\0') != std::string_view::npos)
            return std::nullopt;
        if (name == "..") {
            if (names.empty())
                return std::nullopt;
            names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return names;
}

} // namespace ha::web
