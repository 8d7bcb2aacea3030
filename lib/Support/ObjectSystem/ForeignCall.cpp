//===- ForeignCall.cpp - Calls through libffi with run-time arguments -----===//
//
// A call either uses the description its function type prepared for the
// fixed argument list, or, for a variadic type, a description prepared for
// this one call. libffi refuses variadic arguments of type float and of
// integer types narrower than int (C passes them promoted), so variadic
// arguments get the C default promotions before the description is made.
//
// libffi trusts what it is given: it reads one description per argument and
// as many bytes behind each argument address as the argument's type has. The
// checks before ffi_call make sure both hold, so that a wrong call is
// refused rather than reading foreign memory.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Function.h"
#include "Support/ObjectSystem/FfiCallInterface.h"

#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/TypeSystem.h"

#include <cstring>

namespace vorn {

namespace {

/// The calling convention of variadic calls: System V on x86-64, as the
/// alternative selector of function types.
ffi_abi variadicCallConv() {
#if defined(__x86_64__) && !defined(_WIN32)
  return FFI_UNIX64;
#else
  return FFI_DEFAULT_ABI;
#endif
}

/// Reads the integer of description \p ty from \p src, extended to int.
int32_t readSmallInteger(const ffi_type *ty, const void *src) {
  if (ty == &ffi_type_sint8) {
    int8_t v;
    std::memcpy(&v, src, 1);
    return v;
  }
  if (ty == &ffi_type_uint8) {
    uint8_t v;
    std::memcpy(&v, src, 1);
    return v;
  }
  if (ty == &ffi_type_sint16) {
    int16_t v;
    std::memcpy(&v, src, 2);
    return v;
  }
  uint16_t v;
  std::memcpy(&v, src, 2);
  return v;
}

/// Applies the C default argument promotions to one variadic argument: a
/// float becomes a double, an integer narrower than int becomes an int. The
/// promoted value is held in the argument itself.
void promoteVariadic(Argument &arg) {
  ffi_type *ty = arg.m_Ty->getFFIType();
  bool isSmallInteger = ty == &ffi_type_sint8 || ty == &ffi_type_uint8 ||
                        ty == &ffi_type_sint16 || ty == &ffi_type_uint16;
  if (ty != &ffi_type_float && !isSmallInteger)
    return;
  const void *src = arg.m_TypeCode == voTY_Invalid ? arg.m_Value.Ptr
                                                   : &arg.m_Value;
  // Without storage there is nothing to promote; the preparation refuses
  // the unpromoted type.
  if (!src)
    return;
  Argument promoted;
  if (ty == &ffi_type_float) {
    float f;
    std::memcpy(&f, src, sizeof(f));
    promoted.m_Ty = &RealType::s_DoubleTy;
    promoted.m_TypeCode = voTY_Double;
    promoted.m_Value.d = f;
  } else {
    promoted.m_Ty = &IntegerType::s_IntTy;
    promoted.m_TypeCode = voTY_I32;
    promoted.m_Value.i32 = readSmallInteger(ty, src);
  }
  arg = promoted;
}

} // namespace

bool FunctionType::prepVarCIF(FfiCallInterface *cif,
                              std::vector<ffi_type *> &types,
                              std::vector<Argument> &args) const {
  size_t fixed = m_ArgTys.size();
  if (!cif || &types == &m_FFIArgTypes) {
    errs() << "ffi_prep_cif_var(): invalid types\n";
    return false;
  }
  if (args.size() < fixed) {
    errs() << "prepVarCIF(): " << (unsigned long)args.size()
           << " arguments for " << (unsigned long)fixed
           << " fixed arguments\n";
    return false;
  }
  types = m_FFIArgTypes;
  // The fixed descriptions come from the last preparation; one that did not
  // describe every fixed argument (an unknown selector stopped it) cannot be
  // used.
  bool complete = m_FFIRetType != nullptr && types.size() == fixed;
  for (ffi_type *ty : types)
    complete = complete && ty != nullptr;
  for (size_t i = fixed; i < args.size(); ++i) {
    if (!args[i].m_Ty) {
      complete = false;
      break;
    }
    promoteVariadic(args[i]);
    ffi_type *ty = args[i].m_Ty->getFFIType();
    complete = complete && ty != nullptr;
    types.push_back(ty);
  }
  if (!complete) {
    errs() << "ffi_prep_cif_var(): invalid types\n";
    return false;
  }
  ffi_status status =
      ffi_prep_cif_var(cif, variadicCallConv(), unsigned(fixed),
                       unsigned(types.size()), m_FFIRetType,
                       types.empty() ? nullptr : types.data());
  switch (status) {
  case FFI_OK:
    return true;
  case FFI_BAD_ABI:
    errs() << "ffi_prep_cif_var(): invalid ABI\n";
    return false;
  default:
    // FFI_BAD_TYPEDEF, and FFI_BAD_ARGTYPE of newer libffi releases.
    errs() << "ffi_prep_cif_var(): invalid types\n";
    return false;
  }
}

Function::Function(const char *name, const FunctionType *ty, void *addr)
    : m_Name(name ? name : ""), m_Type(ty), m_Addr(addr) {}

void Function::call(std::vector<Argument> &args) { FFIAdapter().call(*this, args); }

void FFIAdapter::call(Function &fn, std::vector<Argument> &args) {
  for (const Argument &arg : args)
    if (unsigned(arg.m_TypeCode) >= VORN_TYPE_COUNT)
      unreachable("bad type code", __FILE__, __LINE__);

  const FunctionType *ty = fn.m_Type;
  if (!ty) {
    errs() << "call(): " << fn.m_Name << ": no function type\n";
    return;
  }
  if (!fn.m_Addr) {
    errs() << "call(): " << fn.m_Name << ": no function address\n";
    return;
  }

  FfiCallInterface callCIF;
  std::vector<ffi_type *> callTypes;
  std::vector<Argument> promoted;
  const std::vector<Argument> *used = &args;
  ffi_cif *cif;
  if (ty->isVariadic()) {
    promoted = args;
    if (!ty->prepVarCIF(&callCIF, callTypes, promoted))
      return;
    cif = &callCIF;
    used = &promoted;
  } else {
    if (!ty->isPrepared()) {
      errs() << "call(): " << fn.m_Name << ": function type "
             << ty->getName() << " is not prepared\n";
      return;
    }
    cif = ty->getCIF();
    if (args.size() != cif->nargs) {
      errs() << "call(): " << fn.m_Name << ": " << (unsigned long)args.size()
             << " arguments for " << (unsigned)cif->nargs << " parameters\n";
      return;
    }
  }

  std::vector<void *> values(used->size());
  for (size_t i = 0; i < used->size(); ++i) {
    const Argument &arg = (*used)[i];
    if (arg.m_TypeCode == voTY_Invalid) {
      if (!arg.m_Value.Ptr) {
        errs() << "call(): " << fn.m_Name << ": argument "
               << (unsigned long)i << " has no storage\n";
        return;
      }
      values[i] = arg.m_Value.Ptr;
    } else {
      if (cif->arg_types[i]->size > sizeof(arg.m_Value)) {
        errs() << "call(): " << fn.m_Name << ": argument "
               << (unsigned long)i << " does not fit in its value\n";
        return;
      }
      values[i] = const_cast<Argument::Value *>(&arg.m_Value);
    }
  }

  // The result is dropped, but libffi writes at least a full register and
  // as much as the return type has.
  alignas(16) unsigned char local[64];
  std::vector<long double> large;
  void *result = local;
  if (cif->rtype->size > sizeof(local)) {
    large.resize(cif->rtype->size / sizeof(long double) + 1);
    result = large.data();
  }
  ffi_call(cif, FFI_FN(fn.m_Addr), result,
           values.empty() ? nullptr : values.data());
}

} // namespace vorn
