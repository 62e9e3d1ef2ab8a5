#include "engine/web_exchange.h"

namespace ha {

void WebExchange::SetRelay(const QString& relayName)
{
    std::lock_guard lock(mutex_);
    selectRelay_ = relayName;
}

QString WebExchange::relayResponse() const
{
    std::lock_guard lock(mutex_);
    return relayResponse_;
}

QString WebExchange::jsonResponse() const
{
    std::lock_guard lock(mutex_);
    return jsonResponse_;
}

QString WebExchange::errorServerResponse() const
{
    std::lock_guard lock(mutex_);
    return errorServerResponse_;
}

QString WebExchange::selectRelay() const
{
    std::lock_guard lock(mutex_);
    return selectRelay_;
}

bool WebExchange::clearSelectRelayIf(const QString& expected)
{
    std::lock_guard lock(mutex_);
    if (selectRelay_ != expected)
        return false;
    selectRelay_.clear();
    return true;
}

void WebExchange::setRelayResponse(const QString& text)
{
    std::lock_guard lock(mutex_);
    relayResponse_ = text;
}

void WebExchange::setJsonResponse(const QString& text)
{
    std::lock_guard lock(mutex_);
    jsonResponse_ = text;
}

void WebExchange::setErrorServerResponse(const QString& text)
{
    std::lock_guard lock(mutex_);
    errorServerResponse_ = text;
}

void WebExchange::answer(const QString& requested, const QString& response)
{
    std::lock_guard lock(mutex_);
    relayResponse_ = response;
    if (selectRelay_ == requested)
        selectRelay_.clear();
}

} // namespace ha
