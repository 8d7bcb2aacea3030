//===- AST.cpp - Syntax tree of the command language ----------------------===//
//
// Copies and string cloning follow the field order of each node, so that
// the strings of a tree enter a string set in source order: a node's own
// tokens first, then its children; absent children are skipped.
//
// accept() prints a few fixed traces on the error stream for statements and
// command lists; the system walks trees by Kind and only tools use visitors.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/AST.h"

#include "vorn/Support/OutStream.h"

namespace vorn {
namespace cl {

namespace {

/// Points \p tok at its text stored in \p strings.
void internToken(Token &tok, std::set<std::string> &strings) {
  // A token without text has nothing to store and stays null, so callers may pass optional tokens
  // unchecked.
  if (!tok.Begin)
    return;
  // Equal spellings share one stored string, since insert() returns the existing element for a
  // duplicate. Elements of a std::set do not move when others are added, so the pointers taken
  // below stay valid as the set grows. The set has to outlive every token pointed into it.
  const std::string &stored = *strings.insert(tok.getRawString()).first;
  tok.Begin = stored.data();
  // End is inclusive: it points at the last character, not past it. For "abc" it is Begin + 2.
  tok.End = stored.data() + stored.size() - 1;
}

// Needs a T whose clone() gives a pointer convertible to unique_ptr<T>. A null child gives a null
// copy, so optional parts need no test at the call.
template <typename T> std::unique_ptr<T> cloneOrNull(const std::unique_ptr<T> &node) {
  return node ? node->clone() : nullptr;
}

// Null items are copied as null instead of being dropped, so each item keeps its position. The
// copies are appended, and the callers pass the empty list of a node they have just made.
void cloneExprs(const std::vector<std::unique_ptr<ExprNode>> &from,
                std::vector<std::unique_ptr<ExprNode>> &to) {
  to.reserve(from.size());
  for (const std::unique_ptr<ExprNode> &item : from)
    to.push_back(cloneOrNull(item));
}

// Changes the tokens of the items in place; the items themselves stay where they are.
void cloneExprStrings(std::vector<std::unique_ptr<ExprNode>> &items,
                      std::set<std::string> &strings) {
  for (std::unique_ptr<ExprNode> &item : items)
    if (item)
      item->cloneStrings(strings);
}

/// Copies the fields of the ExprNode base.
template <typename T> std::unique_ptr<T> withBase(std::unique_ptr<T> copy, const ExprNode &from) {
  // None of the constructors used by the cloneImpl() functions below is given the annotation, so a
  // copy made without this step would lose it. T is kept as the return type so that a caller can
  // go on to fill the fields of the derived node.
  copy->Loc = from.Loc;
  copy->Annotation = from.Annotation;
  return copy;
}

} // namespace

ASTNode::~ASTNode() = default;
ASTVisitor::~ASTVisitor() = default;

// cloneImpl() has to return unique_ptr<ASTNode> in every node, as smart pointers cannot be
// covariant return types. This wrapper restores the static type: release() gives up ownership and
// the new pointer takes it at once. The cast is unchecked, so an override in an expression class
// must return an expression node.
std::unique_ptr<ExprNode> ExprNode::clone() const {
  return std::unique_ptr<ExprNode>(static_cast<ExprNode *>(cloneImpl().release()));
}

std::unique_ptr<cl::CmdSequence> CmdSequence::clone() const {
  return std::unique_ptr<cl::CmdSequence>(
      static_cast<cl::CmdSequence *>(cloneImpl().release()));
}

std::unique_ptr<cl::ExprList> ExprList::clone() const {
  return std::unique_ptr<cl::ExprList>(
      static_cast<cl::ExprList *>(cloneImpl().release()));
}

//===-- Leaves ------------------------------------------------------------===//

void Variable::accept(ASTVisitor *visitor) { visitor->visitVariable(this); }
// Redirects the token to the copy of its text in the set. cloneImpl() passes the token on as it
// stands, so a cloned tree that is to outlive its source text needs this call as well.
void Variable::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
}
std::unique_ptr<ASTNode> Variable::cloneImpl() const {
  return withBase(std::make_unique<cl::Variable>(Tok), *this);
}

void Symbol::accept(ASTVisitor *visitor) { visitor->visitSymbol(this); }
void Symbol::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
}
std::unique_ptr<ASTNode> Symbol::cloneImpl() const {
  return withBase(std::make_unique<cl::Symbol>(Tok), *this);
}

void Literal::accept(ASTVisitor *visitor) { visitor->visitLiteral(this); }
void Literal::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
}
std::unique_ptr<ASTNode> Literal::cloneImpl() const {
  return withBase(std::make_unique<cl::Literal>(Tok), *this);
}

void String::accept(ASTVisitor *visitor) { visitor->visitString(this); }
void String::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
}
std::unique_ptr<ASTNode> String::cloneImpl() const {
  return withBase(std::make_unique<cl::String>(Tok), *this);
}

//===-- Expressions with children -----------------------------------------===//

TryExpr::TryExpr(SourceLoc loc, std::unique_ptr<cl::ExprList> command)
    : ExprNode(ASTNode::TryExpr, loc), Command(std::move(command)) {}
// Destroying the unique_ptr member needs the complete type of ExprList, which is known here.
TryExpr::~TryExpr() = default;

// Neither calls the visitor nor walks the guarded command, so a visitor sees nothing of a try
// expression.
void TryExpr::accept(ASTVisitor *) {}
void TryExpr::cloneStrings(std::set<std::string> &strings) {
  // This node stores no token of its own; all its text belongs to the command.
  if (Command)
    Command->cloneStrings(strings);
}
std::unique_ptr<ASTNode> TryExpr::cloneImpl() const {
  return withBase(std::make_unique<cl::TryExpr>(Loc, cloneOrNull(Command)), *this);
}

void BinOp::accept(ASTVisitor *visitor) { visitor->visitBinOp(this); }
// The operator goes in before its operands: for "=" over x and 1 the order is "=", "x", "1".
void BinOp::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
  if (Lhs)
    Lhs->cloneStrings(strings);
  if (Rhs)
    Rhs->cloneStrings(strings);
}
// Copies the whole subtree, so the copy and the original share no child nodes. A missing operand
// stays missing.
std::unique_ptr<ASTNode> BinOp::cloneImpl() const {
  return withBase(
      std::make_unique<cl::BinOp>(Tok, cloneOrNull(Lhs), cloneOrNull(Rhs)),
      *this);
}

void UnOp::accept(ASTVisitor *visitor) { visitor->visitUnOp(this); }
void UnOp::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
  if (Operand)
    Operand->cloneStrings(strings);
}
std::unique_ptr<ASTNode> UnOp::cloneImpl() const {
  return withBase(std::make_unique<cl::UnOp>(Tok, cloneOrNull(Operand)), *this);
}

// The trace comes out before the visitor runs, so it precedes whatever the visitor prints. The
// arguments are not walked here.
void FuncCallNode::accept(ASTVisitor *visitor) {
  errs() << "visit func call\n";
  visitor->visitFuncCallNode(this);
}
void FuncCallNode::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
  cloneExprStrings(Args, strings);
}
// The constructor takes the token alone, so the arguments are added to the finished node
// afterwards.
std::unique_ptr<ASTNode> FuncCallNode::cloneImpl() const {
  auto copy = withBase(std::make_unique<FuncCallNode>(Tok), *this);
  cloneExprs(Args, copy->Args);
  return copy;
}

void IndexNode::accept(ASTVisitor *visitor) { visitor->visitIndexNode(this); }
void IndexNode::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
  cloneExprStrings(Indexes, strings);
}
std::unique_ptr<ASTNode> IndexNode::cloneImpl() const {
  auto copy = withBase(std::make_unique<IndexNode>(Tok), *this);
  cloneExprs(Indexes, copy->Indexes);
  return copy;
}

//===-- Commands and statements -------------------------------------------===//

void CmdSequence::accept(ASTVisitor *) {}
void CmdSequence::cloneStrings(std::set<std::string> &strings) {
  for (std::unique_ptr<ASTNode> &item : Items)
    if (item)
      item->cloneStrings(strings);
}
std::unique_ptr<ASTNode> CmdSequence::cloneImpl() const {
  auto copy = std::make_unique<cl::CmdSequence>(Loc);
  copy->Items.reserve(Items.size());
  // The items are held as ASTNode, the very type cloneImpl() returns, so no cast is needed. The
  // virtual call picks the right copy for each kind of item, and null items keep their place.
  for (const std::unique_ptr<ASTNode> &item : Items)
    copy->Items.push_back(item ? item->cloneImpl() : nullptr);
  return copy;
}

// Judges the whole list by its first item and either passes parts of it to the visitor or just
// prints a trace. An empty list, or one whose first item is null, does neither.
void ExprList::accept(ASTVisitor *visitor) {
  if (Items.empty() || !Items.front())
    return;
  ExprNode *first = Items.front().get();
  switch (first->Kind) {
  // Only the call itself is passed on; items after it are not visited.
  case ASTNode::FuncCall:
    first->accept(visitor);
    return;
  // Member access and assignment are reported by a trace alone and never reach the visitor. An
  // operator such as '+' does, through visitBinOp().
  case ASTNode::BinOp: {
    auto *op = static_cast<cl::BinOp *>(first);
    if (op->Tok.Kind == Token::TokenKind('.'))
      errs() << "property or method access\n";
    else if (op->Tok.Kind == Token::TokenKind('='))
      errs() << "var assignment\n";
    else
      op->accept(visitor);
    return;
  }
  case ASTNode::Symbol:
    errs() << "command invocation\n";
    // Item 0 is the command's name, so the arguments start at 1. Only arguments that are binary
    // operators count, and their operands are visited, not the operator node. For the items cmd, x
    // and k=v, the visitor gets k and v, while cmd and x are passed over.
    for (size_t i = 1; i < Items.size(); ++i) {
      if (!Items[i] || Items[i]->Kind != ASTNode::BinOp)
        continue;
      auto *argument = static_cast<cl::BinOp *>(Items[i].get());
      if (argument->Lhs)
        argument->Lhs->accept(visitor);
      if (argument->Rhs)
        argument->Rhs->accept(visitor);
    }
    return;
  // Reached for example by a list that starts with a literal or a variable; the visitor is not
  // called.
  default:
    errs() << "other expression list\n";
    return;
  }
}
void ExprList::cloneStrings(std::set<std::string> &strings) {
  cloneExprStrings(Items, strings);
}
std::unique_ptr<ASTNode> ExprList::cloneImpl() const {
  auto copy = std::make_unique<cl::ExprList>(Loc);
  cloneExprs(Items, copy->Items);
  return copy;
}

void IfStatement::accept(ASTVisitor *visitor) { visitor->visitIfStatement(this); }
// Follows the order condition, elif pairs, then branch, else branch. With condition c1, one elif
// c2 with body b2, then branch b1 and else branch b3, the text goes in as c1, c2, b2, b1, b3.
void IfStatement::cloneStrings(std::set<std::string> &strings) {
  if (Cond)
    Cond->cloneStrings(strings);
  for (ElifPair &elif : Elifs) {
    if (elif.first)
      elif.first->cloneStrings(strings);
    if (elif.second)
      elif.second->cloneStrings(strings);
  }
  if (Then)
    Then->cloneStrings(strings);
  if (Else)
    Else->cloneStrings(strings);
}
std::unique_ptr<ASTNode> IfStatement::cloneImpl() const {
  auto copy = std::make_unique<cl::IfStatement>(Loc);
  copy->Cond = cloneOrNull(Cond);
  copy->Elifs.reserve(Elifs.size());
  // The two halves of a pair are copied independently, so either may be null without losing the
  // other.
  for (const ElifPair &elif : Elifs)
    copy->Elifs.emplace_back(cloneOrNull(elif.first), cloneOrNull(elif.second));
  copy->Then = cloneOrNull(Then);
  copy->Else = cloneOrNull(Else);
  return copy;
}

void RaiseStatement::accept(ASTVisitor *) {}
// A statement whose token has no text is left unchanged by internToken().
void RaiseStatement::cloneStrings(std::set<std::string> &strings) {
  internToken(Tok, strings);
}
std::unique_ptr<ASTNode> RaiseStatement::cloneImpl() const {
  return std::make_unique<cl::RaiseStatement>(Loc, Tok);
}

void FuncDefNode::accept(ASTVisitor *) { errs() << "visit func call\n"; }
// The parameters are bare tokens, not nodes, so they are interned directly, between the name and
// the body.
void FuncDefNode::cloneStrings(std::set<std::string> &strings) {
  internToken(Name, strings);
  for (Token &param : Params)
    internToken(param, strings);
  if (Body)
    Body->cloneStrings(strings);
}
std::unique_ptr<ASTNode> FuncDefNode::cloneImpl() const {
  auto copy = std::make_unique<FuncDefNode>(Name);
  copy->Loc = Loc;
  // Copies the tokens by value; only the body is a tree that needs a deep copy.
  copy->Params = Params;
  copy->Body = cloneOrNull(Body);
  return copy;
}

void CmdDefNode::accept(ASTVisitor *) { errs() << "visit func call\n"; }
void CmdDefNode::cloneStrings(std::set<std::string> &strings) {
  internToken(Name, strings);
  // Both tokens of a pair are handled alike; one that has no text stays null.
  for (ParamPair &param : Params) {
    internToken(param.first, strings);
    internToken(param.second, strings);
  }
  if (Body)
    Body->cloneStrings(strings);
}
// The constructor takes just the name, so the location, parameters and body are set one by one. A
// field added to this node has to be copied here too, or clones will lack it.
std::unique_ptr<ASTNode> CmdDefNode::cloneImpl() const {
  auto copy = std::make_unique<CmdDefNode>(Name);
  copy->Loc = Loc;
  copy->Params = Params;
  copy->Body = cloneOrNull(Body);
  return copy;
}

} // namespace cl
} // namespace vorn
