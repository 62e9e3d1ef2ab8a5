#pragma once

// For Qt callers (the automation cycle builds its condition texts as
// QString): looks a text up without a heap conversion. Header-only, so the
// expr library itself stays free of Qt.

#include "expr/expression_parser.h"

#include <QString>

#include <string_view>

namespace ha::expr {

inline int AddExpression(TExpressionParser& parser, const QString& text)
{
    // Condition texts are short ASCII: copy them to the stack. Anything
    // else goes through UTF-8.
    constexpr qsizetype kStackChars = 256;
    if (text.size() <= kStackChars) {
        char buffer[kStackChars];
        const QChar* chars = text.constData();
        bool ascii = true;
        for (qsizetype i = 0; i < text.size() && ascii; ++i) {
            const char16_t c = chars[i].unicode();
            ascii = c < 0x80;
            buffer[i] = static_cast<char>(c);
        }
        if (ascii)
            return parser.AddExpression(std::string_view(buffer, static_cast<std::size_t>(text.size())));
    }
    return parser.AddExpression(text.toStdString());
}

}  // namespace ha::expr
