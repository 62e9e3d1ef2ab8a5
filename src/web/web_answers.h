#pragma once

// The bodies of the JSON answers and the fixed pages. Every JSON text is made
// by the JSON library and leaves here with "<", ">" and "&" written as \u
// escapes, so no answer can be read as markup whatever a name holds; texts
// without those characters keep their bytes.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace ha::web {

inline constexpr std::string_view kServerName = "Corvane automation server";
inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";
inline constexpr std::string_view kHtmlContentType = "text/html; charset=utf-8";

inline const std::string kNotAllowedForGuests =
    "<span class=sid style=color:red;><strong>NOT ALLOWED FOR GUESTS!</strong></span>";

// Writes "<", ">" and "&" of a JSON text as \u003c, \u003e and \u0026. In a
// valid JSON text they can only stand inside strings, where the escape means
// the same character.
std::string escapeMarkupInJson(std::string_view json);

// `update`: the snapshot when there is one, else {"responseerror":"<reason>"}.
std::string updateAnswer(const QString& snapshot, const QString& errorReason);
// `id` from a guest: nothing is switched.
std::string guestRelayAnswer(std::string_view relayId);
// `id` refused because it came from another site.
std::string crossSiteRelayAnswer(std::string_view relayId);
// A relay answer handed over by the cycle, made safe for the wire.
std::string relayAnswer(const QString& response);

// The chart's fixed forms.
std::string notConnectedChartAnswer();
std::string noResultsChartAnswer(std::int64_t from, std::int64_t to);

// The pages of refused requests.
std::string unauthorizedPage(const QString& authorizationErrorPage);
std::string notFoundPage(const QString& customPage); // the root without index.html
std::string missingDocumentPage();                   // a missing document
std::string accessDeniedPage();
std::string tooManyLoginsPage(int seconds);

} // namespace ha::web
