/*
 * Gives the server tests two ways to reach it on 127.0.0.1. httpRequest turns an HttpRequest into
 * a libcurl transfer and fills an HttpReply, with appendBody and appendHeader collecting the body
 * and the lower-cased headers as curl delivers them. connectLoopback and rawExchange send bytes
 * untouched over a plain socket and read until the server closes the connection, rawStatus reads
 * the code from such an answer, and basicHeader builds a Basic credentials value by hand for raw
 * requests.
 */
#pragma once

// A real HTTP client for the server tests (libcurl), and a raw socket for
// request targets that a client would clean up before sending.

#include "web/basic_auth.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ha::web::testing {

struct HttpReply {
    // Stays 0 when no response arrived, since curl then reports no response code.
    long status = 0;
    std::multimap<std::string, std::string> headers; // names lower-case
    std::string body;
    std::string error; // curl's message when the request failed

    // Gives an empty string both for a missing header and for an empty value; use hasHeader to
    // tell them apart. With repeated names, one of the values is returned.
    std::string header(const std::string& lowerName) const
    {
        const auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
    bool hasHeader(const std::string& lowerName) const { return headers.count(lowerName) > 0; }
};

struct HttpRequest {
    std::string method = "GET";
    std::string target = "/";
    std::optional<std::pair<std::string, std::string>> login; // user, password
    std::vector<std::string> headers;                         // "Name: value"
    // When set it is sent as the request body through curl's POST fields.
    std::optional<std::string> body;
    std::string localAddress; // bind the client here (another loopback address)
};

// Returning the full size s * n tells curl everything was taken; any other count would abort the
// transfer.
inline size_t appendBody(char* p, size_t s, size_t n, void* out)
{
    static_cast<std::string*>(out)->append(p, s * n);
    return s * n;
}

// curl calls this once per header line, status line and final blank line included; lines without a
// colon are dropped, so "Content-Type: text/html\r\n" becomes ("content-type", "text/html").
inline size_t appendHeader(char* p, size_t s, size_t n, void* out)
{
    std::string line(p, s * n);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        // Only spaces are trimmed after the colon, and only at the front.
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
            value.pop_back();
        static_cast<std::multimap<std::string, std::string>*>(out)->emplace(name, value);
    }
    return s * n;
}

inline HttpReply httpRequest(int port, const HttpRequest& request)
{
    HttpReply reply;
    CURL* curl = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + request.target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Without this curl would collapse "/../" before sending, and the climbing-path tests would
    // never reach the server as written.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // A hung server fails the request after 10 seconds instead of blocking the test.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Keeps curl from using signals for its timeouts, which matters when the server runs on other
    // threads of the same process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // NOBODY makes curl send HEAD and not wait for a body; any other non-GET method is sent by
    // name.
    if (request.method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.body) {
        // curl keeps a pointer to the body instead of copying it; the request stays alive until
        // the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
        // An explicit size means curl does not look for a terminating zero in the body.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body->size()));
    }
    if (request.login) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.login->first.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.login->second.c_str());
    }
    if (!request.localAddress.empty())
        curl_easy_setopt(curl, CURLOPT_INTERFACE, request.localAddress.c_str());
    curl_slist* list = nullptr;
    for (const std::string& h : request.headers)
        list = curl_slist_append(list, h.c_str());
    if (list)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &appendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    const CURLcode rc = curl_easy_perform(curl);
    // The status is still read below, so a failed transfer leaves status 0 next to the message.
    if (rc != CURLE_OK)
        reply.error = curl_easy_strerror(rc);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return reply;
}

// A connected socket to the server on loopback; -1 on failure.
inline int connectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    // Without a receive timeout rawExchange would block forever on a server that never closes the
    // connection.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    return fd;
}

// Sends `raw` as it is and reads one answer (up to the end of the connection,
// so send "Connection: close").
inline std::string rawExchange(int port, const std::string& raw)
{
    // An empty string stands for a failed connection.
    const int fd = connectLoopback(port);
    if (fd < 0)
        return {};
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE;
    // the result of send is not checked.
    send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[4096];
    ssize_t n;
    // Reads until the server closes (0) or an error or the 10-second timeout (-1).
    while ((n = recv(fd, buf, sizeof(buf), 0)) > 0)
        answer.append(buf, static_cast<size_t>(n));
    close(fd);
    return answer;
}

inline int rawStatus(const std::string& answer)
{
    // "HTTP/1.1 403 Forbidden"
    if (answer.size() < 12)
        return 0;
    return std::atoi(answer.c_str() + 9);
}

inline std::string basicHeader(const std::string& user, const std::string& password)
{
    // Encodes "user:password" joined by one colon, so a colon inside the user name cannot be told
    // apart.
    return "Basic " + encodeBase64(user + ":" + password);
}

} // namespace ha::web::testing
