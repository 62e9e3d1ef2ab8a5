#pragma once

// The four texts shared between the main thread and the web server threads.
// Every hand-over takes a small lock; no side ever waits for the other's work.

#include <QString>

#include <mutex>

namespace ha {

class WebExchange {
public:
    // Web side
    void SetRelay(const QString& relayName);
    QString relayResponse() const;
    QString jsonResponse() const;
    QString errorServerResponse() const;

    // Main-thread side
    QString selectRelay() const;
    // Clears the pending request only if it still holds `expected`, so a
    // request written meanwhile is not lost.
    bool clearSelectRelayIf(const QString& expected);
    void setRelayResponse(const QString& text);
    void setJsonResponse(const QString& text);
    void setErrorServerResponse(const QString& text);
    // Stores a relay answer and clears the request it answers.
    void answer(const QString& requested, const QString& response);

private:
    mutable std::mutex mutex_;
    QString selectRelay_;
    QString relayResponse_;
    QString jsonResponse_;
    QString errorServerResponse_ = QStringLiteral("Program not started");
};

} // namespace ha
