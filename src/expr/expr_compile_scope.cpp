#include "expr/expr_compile_scope.h"

namespace ha::expr {

CompileScope::~CompileScope()
{
    if (committed_)
        return;
    for (const std::string& name : generated_)
        words_.Remove(name);
}

TExprWord* CompileScope::addConstant(std::unique_ptr<TExprWord> word)
{
    constants_.push_back(std::move(word));
    return constants_.back().get();
}

TExprWord* CompileScope::findOrGenerate(std::string_view name)
{
    if (TExprWord* w = words_.Find(name))
        return w;
    auto generated = std::make_unique<TGeneratedVariable>(name);
    TExprWord* w = generated.get();
    generated_.push_back(generated->Name);
    words_.Add(std::move(generated));
    return w;
}

std::vector<std::unique_ptr<TExprWord>> CompileScope::commit()
{
    committed_ = true;
    return std::move(constants_);
}

}  // namespace ha::expr
