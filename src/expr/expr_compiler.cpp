#include "expr/expr_compiler.h"

#include "expr/expr_compile_scope.h"
#include "expr/expr_errors.h"
#include "expr/expr_limits.h"
#include "expr/expr_rewrite.h"
#include "expr/expr_text.h"
#include "expr/expr_tree.h"

namespace ha::expr {

CompiledEntry compileExpression(std::string_view text, TExpressList& words, const Separators& seps, bool optimize)
{
    if (text.size() > kMaxExpressionLength)
        throw EParserException(msg::kTooLong);

    CompileScope scope(words);
    const std::string lowered = text::toLowerAscii(text);
    std::vector<TExprWord*> tokens = tokenize(lowered, seps, scope);
    checkAndRewrite(tokens, seps.decimal, scope);

    TreeBuilder builder(tokens, text);
    TExpressionRec* root = builder.build();
    builder.checkArguments(root);
    builder.bindAssignments(root);
    if (optimize)
        root = builder.fold(root, scope);

    CompiledEntry entry;
    entry.Chain = builder.link(root);
    entry.IsBoolean = entry.Chain.back().ExprWord->VarType() == TVarType::vtBoolean;
    entry.Text = std::string(text);
    entry.Hash = text::hashIgnoreCase(text);
    entry.Constants = scope.commit();
    return entry;
}

}  // namespace ha::expr
