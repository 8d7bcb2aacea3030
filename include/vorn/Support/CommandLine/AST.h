//===- AST.h - Syntax tree of the command language ---------------*- C++ -*-===//
//
// The parser (Parser.h) builds these nodes and the interpreter walks them by
// Kind. Node kinds, their numbers and their fields are shared with the SMP2
// model runtime, which reads Symbol, Literal, BinOp and IndexNode trees of
// field paths, so they must stay as they are.
//
// Nodes own their children exclusively. Tokens in a tree point into the
// parsed text until cloneStrings() points them into a string set, which is
// what a tree kept beyond its text (a script-defined command) must do first.
//
// Inside the node classes the kind enumerators hide the class names of the
// same spelling, so the classes are named there as cl::String, cl::ExprList
// and so on.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_AST_H
#define VORN_SUPPORT_COMMANDLINE_AST_H

#include "vorn/Compiler.h"
#include "vorn/Support/CommandLine/Token.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace cl {

class ASTVisitor;
class CmdSequence;
class ExprList;

class VORN_API ASTNode {
public:
  enum NodeKind : uint32_t {
    Variable = 0,
    Symbol = 1,
    Literal = 2,
    String = 3,
    TryExpr = 4,
    BinOp = 5,
    UnOp = 6,
    IfStatement = 7,
    RaiseStatement = 8,
    CmdSequence = 9,
    // 10 is not used.
    ExprList = 11,
    FuncCall = 12,
    FuncDef = 13,
    CmdDef = 14,
    Index = 15
  };

  NodeKind Kind;
  SourceLoc Loc;

  ASTNode(NodeKind kind, SourceLoc loc) : Kind(kind), Loc(loc) {}
  ASTNode(const ASTNode &) = delete;
  ASTNode &operator=(const ASTNode &) = delete;
  virtual ~ASTNode();

  virtual void accept(ASTVisitor *visitor) = 0;
  /// Copies the text of every token of the subtree into \p strings (equal
  /// texts share one entry) and points the tokens at the stored copies.
  virtual void cloneStrings(std::set<std::string> &strings) = 0;
  /// A deep copy of the same class; tokens are copied as they are.
  virtual std::unique_ptr<ASTNode> cloneImpl() const = 0;
};

/// The base of every expression node.
class VORN_API ExprNode : public ASTNode {
public:
  /// Free for the users of a tree; the parser leaves it null and clones
  /// copy it.
  void *Annotation = nullptr;

  std::unique_ptr<ExprNode> clone() const;

protected:
  ExprNode(NodeKind kind, SourceLoc loc) : ASTNode(kind, loc) {}
};

/// `$name` or `${name}`.
class VORN_API Variable : public ExprNode {
public:
  Token Tok;

  explicit Variable(Token tok) : ExprNode(ASTNode::Variable, tok.Loc), Tok(tok) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// A bare word: a command, object, property or key name.
class VORN_API Symbol : public ExprNode {
public:
  Token Tok;

  explicit Symbol(Token tok) : ExprNode(ASTNode::Symbol, tok.Loc), Tok(tok) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// An Integer or Real literal.
class VORN_API Literal : public ExprNode {
public:
  Token Tok;

  explicit Literal(Token tok) : ExprNode(ASTNode::Literal, tok.Loc), Tok(tok) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// A quoted string; the token's text keeps the quotes.
class VORN_API String : public ExprNode {
public:
  Token Tok;

  explicit String(Token tok) : ExprNode(ASTNode::String, tok.Loc), Tok(tok) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// `try` followed by a command: 1 when the command succeeds, else 0.
class VORN_API TryExpr : public ExprNode {
public:
  std::unique_ptr<cl::ExprList> Command;

  TryExpr(SourceLoc loc, std::unique_ptr<cl::ExprList> command);
  ~TryExpr() override;
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

class VORN_API BinOp : public ExprNode {
public:
  /// The operator.
  Token Tok;
  std::unique_ptr<ExprNode> Lhs;
  std::unique_ptr<ExprNode> Rhs;

  BinOp(Token op, std::unique_ptr<ExprNode> lhs, std::unique_ptr<ExprNode> rhs)
      : ExprNode(ASTNode::BinOp, op.Loc), Tok(op), Lhs(std::move(lhs)),
        Rhs(std::move(rhs)) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// A prefix operator (`!`, `-`, `~`, `./`, `../`) and its operand.
class VORN_API UnOp : public ExprNode {
public:
  Token Tok;
  std::unique_ptr<ExprNode> Operand;

  UnOp(Token op, std::unique_ptr<ExprNode> operand)
      : ExprNode(ASTNode::UnOp, op.Loc), Tok(op), Operand(std::move(operand)) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// `name(arg, ...)`.
class VORN_API FuncCallNode : public ExprNode {
public:
  /// The function name.
  Token Tok;
  std::vector<std::unique_ptr<ExprNode>> Args;

  explicit FuncCallNode(Token name)
      : ExprNode(ASTNode::FuncCall, name.Loc), Tok(name) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// `name[index, ...]`.
class VORN_API IndexNode : public ExprNode {
public:
  /// The indexed name.
  Token Tok;
  /// One or more.
  std::vector<std::unique_ptr<ExprNode>> Indexes;

  explicit IndexNode(Token name) : ExprNode(ASTNode::Index, name.Loc), Tok(name) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// Commands separated by `;` or line breaks.
class VORN_API CmdSequence : public ASTNode {
public:
  std::vector<std::unique_ptr<ASTNode>> Items;

  explicit CmdSequence(SourceLoc loc) : ASTNode(ASTNode::CmdSequence, loc) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
  std::unique_ptr<cl::CmdSequence> clone() const;
};

/// One command: the head expression and its arguments.
class VORN_API ExprList : public ASTNode {
public:
  std::vector<std::unique_ptr<ExprNode>> Items;

  explicit ExprList(SourceLoc loc) : ASTNode(ASTNode::ExprList, loc) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
  std::unique_ptr<cl::ExprList> clone() const;
};

class VORN_API IfStatement : public ASTNode {
public:
  using ElifPair =
      std::pair<std::unique_ptr<ExprNode>, std::unique_ptr<cl::CmdSequence>>;

  std::unique_ptr<ExprNode> Cond;
  std::vector<ElifPair> Elifs;
  std::unique_ptr<cl::CmdSequence> Then;
  /// Null when there is no `else`.
  std::unique_ptr<cl::CmdSequence> Else;

  explicit IfStatement(SourceLoc loc) : ASTNode(ASTNode::IfStatement, loc) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// `raise "message"`.
class VORN_API RaiseStatement : public ASTNode {
public:
  /// The String token, quotes included.
  Token Tok;

  RaiseStatement(SourceLoc loc, Token message)
      : ASTNode(ASTNode::RaiseStatement, loc), Tok(message) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// `fn name(param, ...) { ... }`.
class VORN_API FuncDefNode : public ASTNode {
public:
  Token Name;
  /// Ident tokens.
  std::vector<Token> Params;
  std::unique_ptr<cl::CmdSequence> Body;

  explicit FuncDefNode(Token name) : ASTNode(ASTNode::FuncDef, name.Loc), Name(name) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;
};

/// `defcmd name(param: type, ...) { ... }`.
class VORN_API CmdDefNode : public ASTNode {
public:
  /// (name, type name) tokens.
  using ParamPair = std::pair<Token, Token>;

  Token Name;
  std::vector<ParamPair> Params;
  std::unique_ptr<cl::CmdSequence> Body;

  explicit CmdDefNode(Token name) : ASTNode(ASTNode::CmdDef, name.Loc), Name(name) {}
  void accept(ASTVisitor *visitor) override;
  void cloneStrings(std::set<std::string> &strings) override;
  std::unique_ptr<ASTNode> cloneImpl() const override;

  /// The text of the name token.
  std::string getCmdName() const { return Name.getRawString(); }
};

/// What accept() calls. The system itself walks trees by Kind.
class VORN_API ASTVisitor {
public:
  virtual void visitBinOp(BinOp *node) = 0;
  virtual void visitUnOp(UnOp *node) = 0;
  virtual void visitVariable(Variable *node) = 0;
  virtual void visitSymbol(Symbol *node) = 0;
  virtual void visitString(String *node) = 0;
  virtual void visitLiteral(Literal *node) = 0;
  virtual void visitIfStatement(IfStatement *node) = 0;
  virtual void visitFuncCallNode(FuncCallNode *node) = 0;
  virtual void visitIndexNode(IndexNode *node) = 0;
  virtual ~ASTVisitor();
};

} // namespace cl
} // namespace vorn

#endif
