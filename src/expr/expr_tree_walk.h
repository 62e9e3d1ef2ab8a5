#pragma once

#include "expr/expr_word.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ha::expr {

// Walks an operator tree with stacks of its own instead of recursing: a
// chain such as 1+1+...+1 makes a tree as tall as its text is long. The
// stacks are kept from one walk to the next, so a compile allocates them
// once. A visit must not start another walk of the same order.
class TreeWalk {
public:
    // The argument places a record uses.
    static int argCount(const TExpressionRec* rec) { return std::clamp(rec->ExprWord->NFunctionArg(), 0, kMaxArgs); }

    // Calls `visit` on every record before its arguments, left to right.
    template <class Visit>
    void preOrder(TExpressionRec* root, Visit visit)
    {
        pending_.assign(1, root);
        while (!pending_.empty()) {
            TExpressionRec* rec = pending_.back();
            pending_.pop_back();
            visit(rec);
            for (int i = argCount(rec); i-- > 0;)
                pending_.push_back(rec->ArgList[static_cast<std::size_t>(i)]);
        }
    }

    // Calls `visit` on every record after its arguments, left to right;
    // records for which `leaf` holds are visited without their arguments.
    template <class Leaf, class Visit>
    void postOrder(TExpressionRec* root, Leaf leaf, Visit visit)
    {
        frames_.assign(1, Frame{root, 0, leaf(root) ? 0 : argCount(root)});
        while (!frames_.empty()) {
            Frame& top = frames_.back();
            if (top.next < top.count) {
                TExpressionRec* arg = top.rec->ArgList[static_cast<std::size_t>(top.next++)];
                frames_.push_back(Frame{arg, 0, leaf(arg) ? 0 : argCount(arg)});
            } else {
                TExpressionRec* rec = top.rec;
                frames_.pop_back();
                visit(rec);
            }
        }
    }

private:
    struct Frame {
        TExpressionRec* rec;
        int next;
        int count;
    };
    std::vector<TExpressionRec*> pending_;
    std::vector<Frame> frames_;
};

}  // namespace ha::expr
