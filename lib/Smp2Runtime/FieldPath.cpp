//===- FieldPath.cpp - Slices of published fields named by path -----------===//

#include "Smp2Runtime/FieldPath.h"

#include "Smp2Runtime/PublishedModel.h"
#include "Smp2Runtime/Support/Conversions.h"

#include "Smp/IComposite.h"

#include "vorn/Support/CommandLine/Parser.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/TypeSystem.h"

#include <cstdlib>
#include <vector>

namespace vorn {
namespace smp2 {
namespace helper {

namespace {

// Accepts null and returns null for it, so callers can test a failed lookup and a wrong kind in
// one step. The static_cast relies on getKind naming the real class.
const ::vorn::ArrayType *asArray(const ::vorn::Type *type) {
  return type && type->getKind() == ::vorn::Type::TypeKind::Array
             ? static_cast<const ::vorn::ArrayType *>(type)
             : nullptr;
}

const ::vorn::StructType *asStruct(const ::vorn::Type *type) {
  return type && type->getKind() == ::vorn::Type::TypeKind::Struct
             ? static_cast<const ::vorn::StructType *>(type)
             : nullptr;
}

// Returns null so that walkIndices can report and fail in one statement; a non-array, a
// non-literal index and an index out of range share this message.
const ::vorn::Type *indexMismatch() {
  vorn::errs() << "Index is out of bounds \n";
  return nullptr;
}

// Walks the indices of \p node from \p type; each must be an integer
// literal below the element count of the array reached so far.
const ::vorn::Type *walkIndices(cl::IndexNode *node, const ::vorn::Type *type,
                                size_t &offset) {
  // Each index strips one array dimension and adds its byte distance. For 3 rows of 4 eight-byte
  // elements, [1][2] adds 1 * 32 + 2 * 8 = 48. Fewer indices than dimensions leave an array type
  // as the result.
  for (const std::unique_ptr<cl::ExprNode> &index : node->Indexes) {
    // Once the last dimension is stripped the type is no array, so a surplus index is refused
    // here.
    const ::vorn::ArrayType *array = asArray(type);
    if (!array || !index || index->Kind != cl::ASTNode::Literal)
      return indexMismatch();
    const cl::Token &token = static_cast<cl::Literal *>(index.get())->Tok;
    if (token.Kind != cl::Token::Integer || !token.integerFits())
      return indexMismatch();
    uint64_t element = token.getIntegerValue();
    // Checked before the offset grows, so a count of 4 admits 0 to 3. Indices before a refused one
    // have already moved offset; callers must ignore it when the result is null.
    if (element >= array->m_Count)
      return indexMismatch();
    offset += size_t(element * array->m_ElemTy->getSize());
    type = array->m_ElemTy;
  }
  return type;
}

const ::vorn::Field *findMember(const ::vorn::StructType *record,
                                const std::string &name) {
  const ::vorn::Field *field = record->getField(name.c_str());
  if (!field)
    vorn::outs() << "ERROR: field " << name << " can't be found \n";
  return field;
}

// A following segment of the chain, from the type reached so far.
const ::vorn::Type *resolveSegment(cl::ExprNode *node, const ::vorn::Type *type,
                                   std::string &memberName, size_t &offset) {
  // A plain member name: the type reached so far must be a structure that has this member.
  if (node->Kind == cl::ASTNode::Symbol) {
    std::string name = static_cast<cl::Symbol *>(node)->Tok.getRawString();
    const ::vorn::StructType *record = asStruct(type);
    if (!record) {
      // A member of something that is no structure: refused.
      vorn::outs() << "ERROR: field " << name << " can't be found \n";
      return nullptr;
    }
    const ::vorn::Field *field = findMember(record, name);
    if (!field)
      return nullptr;
    // Member offsets add up along the chain, so offset stays relative to the start of the
    // published field.
    offset += size_t(field->m_Offset);
    // Overwritten by each later segment, so memberName ends as the last member named in the path.
    memberName = name;
    return field->m_Ty;
  }
  if (node->Kind == cl::ASTNode::Index) {
    auto *indexed = static_cast<cl::IndexNode *>(node);
    std::string name = indexed->Tok.getRawString();
    const ::vorn::StructType *record = asStruct(type);
    if (!record)
      return nullptr;
    const ::vorn::Field *field = findMember(record, name);
    if (!field)
      return nullptr;
    offset += size_t(field->m_Offset);
    memberName = name;
    // Tested before walkIndices so that the message names the member instead of reporting a bad
    // index.
    if (!asArray(field->m_Ty)) {
      vorn::outs() << "ERROR: field " << name << " can't be found \n";
      return nullptr;
    }
    return walkIndices(indexed, field->m_Ty, offset);
  }
  // The path is parsed as a general expression, so a segment can be something other than a name or
  // an indexed name, such as a literal.
  vorn::errs() << "Unexpected node type: " << unsigned(node->Kind) << "\n";
  return nullptr;
}

// Null is allowed, which lets the descent in findFieldParameters test a missing left side without
// a separate check.
bool isDot(cl::ExprNode *node) {
  return node && node->Kind == cl::ASTNode::BinOp &&
         static_cast<cl::BinOp *>(node)->Tok.Kind == cl::Token::TokenKind('.');
}

} // namespace

// A text that does not parse leaves Tree null, and resolveSide tests for that before using the
// tree. The strings of the tree are cloned into Text, which belongs to this object.
FieldPathTree::FieldPathTree(const std::string &text) {
  cl::Parser parser(text.c_str(), cl::SourceLoc(1, 1));
  Tree = parser.parseExpr();
  if (Tree)
    Tree->cloneStrings(Text);
}

FieldPathTree parseFieldPath(const std::string &text) {
  return FieldPathTree(text);
}

// Recurses through the dots from left to right and returns the type reached. fieldSeen is shared
// by the whole walk: in a.b[2].c the leaf a sets it, then b[2] is resolved within the type of a,
// and c within the element type of b.
const ::vorn::Type *analyzeNodes(cl::ExprNode *node,
                                 const std::string &fieldName,
                                 const ::vorn::Type *fieldType,
                                 std::string &memberName, size_t &offset,
                                 bool &fieldSeen) {
  if (!node)
    return nullptr;
  if (isDot(node))
    return findSymbols(static_cast<cl::BinOp *>(node), fieldName, fieldType,
                       memberName, offset, fieldSeen);
  // The caller has already looked this field up, and fieldType is its type, so there is no member
  // search and no offset to add beyond its own indices.
  if (!fieldSeen) {
    // The first segment: the published field itself.
    fieldSeen = true;
    if (node->Kind == cl::ASTNode::Index)
      return walkIndices(static_cast<cl::IndexNode *>(node), fieldType, offset);
    return fieldType;
  }
  return resolveSegment(node, fieldType, memberName, offset);
}

const ::vorn::Type *findSymbols(cl::BinOp *chain, const std::string &fieldName,
                                const ::vorn::Type *fieldType,
                                std::string &memberName, size_t &offset,
                                bool &fieldSeen) {
  // The left side must go first: it yields the type in which the right side is looked up, and its
  // leftmost leaf sets fieldSeen.
  const ::vorn::Type *left = analyzeNodes(
      chain->Lhs.get(), fieldName, fieldType, memberName, offset, fieldSeen);
  if (!left || !chain->Rhs)
    return nullptr;
  return analyzeNodes(chain->Rhs.get(), fieldName, left, memberName, offset,
                      fieldSeen);
}

// Resolves a path to the type of its slice, with the published field's name and the byte offset
// within that field. Three shapes are handled: an indexed field, a dotted chain, and all else by
// its whole text. Null means unresolved, and the output arguments may then be partly filled.
const ::vorn::Type *
findFieldParameters(Smp::IPublication *publication, cl::ExprNode *path,
                    const char *pathText, std::string &fieldName,
                    std::string &memberName, size_t &offset) {
  auto *receiver = dynamic_cast<PublishedModel *>(publication);
  if (!receiver) {
    vorn::outs() << "error: publisher is not set \n";
    return nullptr;
  }
  if (!path)
    return nullptr;
  offset = 0;
  if (path->Kind == cl::ASTNode::Index) {
    auto *indexed = static_cast<cl::IndexNode *>(path);
    std::string name = indexed->Tok.getRawString();
    void *address = receiver->getFieldPtr(name.c_str());
    const ::vorn::Type *type =
        address ? receiver->fieldTypeAt(address) : nullptr;
    // Covers both an unknown field and a field that is no array, since asArray passes null
    // through.
    if (!asArray(type))
      return nullptr;
    fieldName = memberName = name;
    return walkIndices(indexed, type, offset);
  }
  if (isDot(path)) {
    // Dots nest to the left, a.b.c being (a.b).c, so the published field is found by following the
    // left sides down to the first segment.
    cl::ExprNode *first = path;
    while (isDot(first))
      first = static_cast<cl::BinOp *>(first)->Lhs.get();
    if (!first)
      return nullptr;
    std::string name;
    const ::vorn::Type *type = nullptr;
    if (first->Kind == cl::ASTNode::Symbol) {
      name = static_cast<cl::Symbol *>(first)->Tok.getRawString();
      void *address = receiver->getFieldPtr(name.c_str());
      if (!address) {
        vorn::errs() << "Can't find field " << name << "\n";
        return nullptr;
      }
      type = receiver->fieldTypeAt(address);
      if (!type) {
        vorn::outs() << "Can't find field " << name << "\n";
        return nullptr;
      }
    } else if (first->Kind == cl::ASTNode::Index) {
      name = static_cast<cl::IndexNode *>(first)->Tok.getRawString();
      void *address = receiver->getFieldPtr(name.c_str());
      if (!address)
        return nullptr;
      type = receiver->fieldTypeAt(address);
      if (!type) {
        vorn::outs() << "Can't find field " << name << "\n";
        return nullptr;
      }
      if (!asArray(type)) {
        vorn::outs() << name << " is not an array \n";
        return nullptr;
      }
    } else {
      return nullptr;
    }
    fieldName = memberName = name;
    // Must start false for each walk; otherwise the first segment would be searched for as a
    // member of its own type.
    bool fieldSeen = false;
    return findSymbols(static_cast<cl::BinOp *>(path), fieldName, type,
                       memberName, offset, fieldSeen);
  }
  // The lookup uses the text as written, not the tree, and offset stays 0 because the slice is the
  // whole field.
  std::string name = pathText ? pathText : "";
  void *address = receiver->getFieldPtr(name.c_str());
  const ::vorn::Type *type = address ? receiver->fieldTypeAt(address) : nullptr;
  if (!type)
    return nullptr;
  fieldName = memberName = name;
  return type;
}

// Returns the address of the slice and sets size, which is left untouched on failure. The model is
// only checked for null; the lookup goes through the publication alone.
void *getFieldPtr(Smp::IPublication *publication, Smp::IModel *model,
                  cl::ExprNode *path, std::string pathText, size_t &size) {
  auto *receiver = dynamic_cast<PublishedModel *>(publication);
  if (!receiver || !model)
    return nullptr;
  std::string fieldName, memberName;
  size_t offset = 0;
  const ::vorn::Type *type = findFieldParameters(
      receiver, path, pathText.c_str(), fieldName, memberName, offset);
  if (!type)
    return nullptr;
  // findFieldParameters hands back a name and an offset but no address, so the field is looked up
  // again.
  void *address = receiver->getFieldPtr(fieldName.c_str());
  if (!address) {
    vorn::outs() << "error: Can not find field " << fieldName << "\n";
    return nullptr;
  }
  size = size_t(type->getSize());
  // The offset counts bytes, hence the char pointer. If member v of field s is a double array at
  // offset 8, s.v[2] lies 8 + 2 * 8 = 24 bytes into s, with size 8.
  return static_cast<char *>(address) + offset;
}

// Converts the text to the type of the slice and writes it through the receiver. False means the
// path, the type or the text was refused.
bool setFieldValue(Smp::IPublication *publication, Smp::IModel *model,
                   cl::ExprNode *path, std::string valueText,
                   std::string pathText) {
  auto *receiver = dynamic_cast<PublishedModel *>(publication);
  if (!receiver || !model)
    return false;
  std::string fieldName, memberName;
  size_t offset = 0;
  const ::vorn::Type *type = findFieldParameters(
      receiver, path, pathText.c_str(), fieldName, memberName, offset);
  if (!type)
    return false;
  const char *field = fieldName.c_str();
  // Arrays are refused except those of Char8, which take the text itself.
  if (const ::vorn::ArrayType *array = asArray(type)) {
    if (array->m_ElemTy->getName() != "Char8") {
      vorn::outs() << "Can set only simple type values, resType -> "
                   << type->getName() << " \n";
      return false;
    }
    // One character per element; the element count bounds the text.
    size_t count = std::min<size_t>(valueText.size(), size_t(array->m_Count));
    // Elements past the end of the text keep their values: "abc" put into eight elements writes 0
    // to 2 only, and an empty text writes nothing yet succeeds.
    for (size_t i = 0; i < count; ++i) {
      // Reading the element first supplies a value that already carries its type, so only the
      // character has to be replaced.
      Smp::AnySimple element = receiver->getFieldValue(
          field, int64_t(i), int64_t(offset), array->m_ElemTy);
      if (element.type == Smp::ST_None)
        return false;
      element.value.charValue = valueText[i];
      receiver->setFieldValue(field, int64_t(i), element, int64_t(offset));
    }
    return true;
  }
  if (asStruct(type)) {
    vorn::outs() << "Can set only simple type values, resType -> "
                 << type->getName() << "\n";
    return false;
  }
  // The current value is read for its type, which decides how the text is converted below.
  Smp::AnySimple current =
      receiver->getFieldValue(field, 0, int64_t(offset), type);
  if (current.type == Smp::ST_None) {
    vorn::outs() << "Can not read field value \n";
    return false;
  }
  // Enumerations are set by number, not by enumerator name. Base 0 lets the prefix choose the
  // radix: "16", "0x10" and "020" all give 16.
  if (type->getKind() == ::vorn::Type::TypeKind::Enum) {
    Smp::AnySimple value(Smp::ST_UInt32);
    value.value.uInt32Value =
        Smp::UInt32(std::strtoul(valueText.c_str(), nullptr, 0));
    receiver->setFieldValue(field, 0, value, int64_t(offset));
    return true;
  }
  Smp::AnySimple value(current);
  // Booleans are published as 8-bit integers of the type "Bool"; their
  // texts are those of a Bool value.
  if (value.type == Smp::ST_UInt8 && type->getName() == "Bool")
    value.type = Smp::ST_Bool;
  // Conversion works on a local copy, so a text of the wrong format leaves the field as it was.
  if (!putNewValueToAnySimple(value, valueText)) {
    vorn::outs() << "New value has wrong format \n";
    return false;
  }
  receiver->setFieldValue(field, 0, value, int64_t(offset));
  return true;
}

// On a path that does not resolve, or an unsuitable type, the default-constructed value is
// returned.
Smp::AnySimple getFieldValue(Smp::IPublication *publication, Smp::IModel *model,
                             cl::ExprNode *path, std::string pathText) {
  Smp::AnySimple result;
  auto *receiver = dynamic_cast<PublishedModel *>(publication);
  if (!receiver || !model)
    return result;
  std::string fieldName, memberName;
  size_t offset = 0;
  const ::vorn::Type *type = findFieldParameters(
      receiver, path, pathText.c_str(), fieldName, memberName, offset);
  if (!type)
    return result;
  // Stricter than setFieldValue: a Char8 array can be written from text but not read back here, as
  // the result holds a single simple value.
  if (asArray(type) || asStruct(type)) {
    vorn::outs() << "Can use only simple type values \n";
    return result;
  }
  result = receiver->getFieldValue(fieldName.c_str(), 0, int64_t(offset), type);
  if (result.type == Smp::ST_None)
    vorn::outs() << "Can not read field value \n";
  return result;
}

// Builds an absolute path from the parents' names; a null component gives an empty string.
std::string getPath(Smp::IComponent *component) {
  // Names from the component up; the topmost parent may be a composite
  // that is no component (the simulator).
  std::vector<std::string> names;
  const Smp::IObject *at = component;
  while (at) {
    names.push_back(at->GetName());
    auto *asComponent = dynamic_cast<const Smp::IComponent *>(at);
    // The name is recorded before this cast, so a topmost parent that is no component still
    // appears in the path, and the climb ends after it.
    at = asComponent ? asComponent->GetParent() : nullptr;
  }
  std::string path;
  // Names were gathered from the bottom up, so they are joined in reverse: Wheel, Car, Sim becomes
  // /Sim/Car/Wheel.
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    path += "/" + *it;
  return path;
}

} // namespace helper
} // namespace smp2
} // namespace vorn
