#include "expr/expr_tokenizer.h"

#include "expr/expr_number.h"
#include "expr/expr_text.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace ha::expr {

namespace {

enum class TokenKind { Number, Hex, String, Other };

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }
bool isNameStart(char c) { return c == '_' || (c >= 'a' && c <= 'z'); }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

class Scanner {
public:
    Scanner(std::string_view s, const Separators& seps) : s_(s), seps_(seps) {}

    bool atEnd() const { return i_ >= s_.size(); }

    // Reads one token starting after any spaces; returns its kind and text.
    TokenKind next(std::string_view& token)
    {
        while (i_ < s_.size() && s_[i_] == ' ')
            ++i_;
        const std::size_t start = i_;
        const TokenKind kind = scan();
        token = s_.substr(start, i_ - start);
        return kind;
    }

private:
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void skipWhile(bool (*pred)(char))
    {
        while (i_ < s_.size() && pred(s_[i_]))
            ++i_;
    }
    void numberTail()
    {
        if (i_ < s_.size() && s_[i_] == seps_.decimal) {
            ++i_;
            skipWhile(isDigit);
        }
        if (peek() == 'e') {
            ++i_;
            if (peek() == '+' || peek() == '-')
                ++i_;
            skipWhile(isDigit);
        }
    }
    bool takeIf(char c)
    {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    TokenKind scan()
    {
        if (i_ >= s_.size())
            return TokenKind::Other;
        const char c = s_[i_++];
        if (c == seps_.hex) {
            const std::size_t digits = i_;
            skipWhile(isHexDigit);
            if (i_ == digits) {
                skipWhile(isNameChar);
                return TokenKind::Other;
            }
            numberTail();
            return TokenKind::Hex;
        }
        if (c == seps_.decimal || isDigit(c)) {
            --i_;
            skipWhile(isDigit);
            numberTail();
            return TokenKind::Number;
        }
        if (c == '\'') {
            while (i_ < s_.size() && s_[i_] != '\'')
                ++i_;
            takeIf('\'');
            return TokenKind::String;
        }
        if (isNameStart(c)) {
            skipWhile(isNameChar);
            return TokenKind::Other;
        }
        switch (c) {
        case '<':
        case '>':
        case '=':
            if (peek() == '<' || peek() == '=' || peek() == '>')
                ++i_;
            break;
        case '!': takeIf('='); break;
        case ':': takeIf('='); break;
        case '&': takeIf('&'); break;
        case '|': takeIf('|'); break;
        default:
            // Any other character is one token: a whole UTF-8 sequence, or
            // a single byte that does not start one.
            if (static_cast<unsigned char>(c) >= 0x80)
                i_ += std::max<std::size_t>(text::utf8SequenceLength(s_, i_ - 1), 1) - 1;
            break;
        }
        return TokenKind::Other;
    }

    std::string_view s_;
    const Separators& seps_;
    std::size_t i_ = 0;
};

}  // namespace

std::vector<TExprWord*> tokenize(std::string_view lowered, const Separators& seps, CompileScope& scope)
{
    std::vector<TExprWord*> tokens;
    Scanner scanner(text::trimBlanks(lowered), seps);
    while (!scanner.atEnd()) {
        std::string_view raw;
        const TokenKind kind = scanner.next(raw);
        const std::string_view token = text::trimBlanks(raw);
        if (token.empty())
            continue;
        switch (kind) {
        case TokenKind::Hex: {
            const std::int64_t value = parseHex(token.substr(1), token);
            tokens.push_back(scope.addConstant(
                std::make_unique<TDoubleConstant>(std::to_string(value), static_cast<double>(value))));
            break;
        }
        case TokenKind::Number:
            tokens.push_back(scope.addConstant(std::make_unique<TDoubleConstant>(token, token, seps.decimal)));
            break;
        case TokenKind::String:
            tokens.push_back(scope.addConstant(std::make_unique<TStringConstant>(token, token)));
            break;
        case TokenKind::Other:
            tokens.push_back(scope.findOrGenerate(token));
            break;
        }
    }
    return tokens;
}

}  // namespace ha::expr
