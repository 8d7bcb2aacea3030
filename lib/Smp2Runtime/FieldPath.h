//===- FieldPath.h - Slices of published fields named by path ---*- C++ -*-===//
//
// A field path names a published field, then members of structures and
// elements of arrays inside it: pos.v[1].x, grid[1, 2]. Paths are parsed by
// the command language's expression parser and resolved against a model's
// publication receiver into a type, a byte offset and an address. Every
// index is checked against its array's element count during resolution, so
// no read or write reaches outside the field. Failures are reported on the
// console and give null or false.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_FIELDPATH_H
#define VORN_SMP2RUNTIME_FIELDPATH_H

#include "Smp/IComponent.h"
#include "Smp/IModel.h"
#include "Smp/IPublication.h"
#include "Smp/SimpleTypes.h"

#include "vorn/Support/CommandLine/AST.h"

#include <memory>
#include <set>
#include <string>

namespace vorn {
class Type;
namespace smp2 {
namespace helper {

/// A parsed field path. Its tokens point into text it keeps itself, so it
/// outlives the string it was parsed from.
class SMP2_API FieldPathTree {
public:
  FieldPathTree() = default;
  /// The expression of \p text (line 1, column 1), or none after the
  /// parser's own message.
  explicit FieldPathTree(const std::string &text);

  explicit operator bool() const { return Tree != nullptr; }
  cl::ExprNode *get() const { return Tree.get(); }

private:
  /// The token texts; a set's entries stay where they are when it moves.
  std::set<std::string> Text;
  std::unique_ptr<cl::ExprNode> Tree;
};

/// The parsed path of \p text; empty after the parser's own message.
SMP2_API FieldPathTree parseFieldPath(const std::string &text);

/// The type of the slice \p path addresses, or null; sets the published
/// field's name, the last member name and the slice's byte offset within
/// the field.
SMP2_API const ::vorn::Type *
findFieldParameters(Smp::IPublication *publication, cl::ExprNode *path,
                    const char *pathText, std::string &fieldName,
                    std::string &memberName, size_t &offset);

/// The member chain of a "." path from \p fieldType on.
SMP2_API const ::vorn::Type *findSymbols(cl::BinOp *chain,
                                         const std::string &fieldName,
                                         const ::vorn::Type *fieldType,
                                         std::string &memberName,
                                         size_t &offset, bool &fieldSeen);
SMP2_API const ::vorn::Type *analyzeNodes(cl::ExprNode *node,
                                          const std::string &fieldName,
                                          const ::vorn::Type *fieldType,
                                          std::string &memberName,
                                          size_t &offset, bool &fieldSeen);

/// Address and size of the addressed slice, or null.
SMP2_API void *getFieldPtr(Smp::IPublication *publication, Smp::IModel *model,
                           cl::ExprNode *path, std::string pathText,
                           size_t &size);

/// Converts \p valueText to the type of the addressed slice and stores it;
/// false, with nothing changed, on any failure.
SMP2_API bool setFieldValue(Smp::IPublication *publication, Smp::IModel *model,
                            cl::ExprNode *path, std::string valueText,
                            std::string pathText);

/// The addressed simple slice; kind None on failure.
SMP2_API Smp::AnySimple getFieldValue(Smp::IPublication *publication,
                                      Smp::IModel *model, cl::ExprNode *path,
                                      std::string pathText);

/// "/" and the name of every ancestor from the topmost down, then of the
/// component.
SMP2_API std::string getPath(Smp::IComponent *component);

} // namespace helper
} // namespace smp2
} // namespace vorn

#endif
