//===- ComponentBuilder.h - Building a system component from its tables ---===//
//
// A system component ("erc32-component", "ut700-component", ...) is a set of
// members created in a given order, mapped into its memory space "mem",
// connected and exposed through delegates. A system states these as
// tables; the builder creates what they say in table order, so objects,
// connections and delegates come out in the order the system declares.
//
// Every failure names the component's class and name: a plug-in that cannot
// be loaded or a member that cannot be created logs an error and makes the
// step return false, and the caller disposes of the half-built component.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_COMPONENTS_COMPONENTBUILDER_H
#define VORN_MODELS_COMPONENTS_COMPONENTBUILDER_H

#include "vorn/Component.h"
#include "vorn/Object.h"

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace components {

/// A view of a static table, taken from the array itself.
template <typename T> class Table {
public:
  constexpr Table() = default;
  template <size_t N>
  constexpr Table(const T (&Entries)[N]) : First(Entries), Last(Entries + N) {}
  constexpr const T *begin() const { return First; }
  constexpr const T *end() const { return Last; }

private:
  const T *First = nullptr;
  const T *Last = nullptr;
};

struct Member {
  const char *Name;
  const char *Class;
};

/// A plug-in a system needs, by its load name, and a class it registers
/// (by default the class of that name): once that class is there the
/// plug-in is not asked for again, so that a second system, or one a
/// snapshot restore creates anew, loads nothing.
struct PluginUse {
  const char *LoadName;
  const char *Class = nullptr;
};

/// Mapping lengths that stand for the ROM's and the RAM's size.
enum : uint64_t { RomSizeLength = ~uint64_t(0), RamSizeLength = ~uint64_t(1) };

struct Mapping {
  uint64_t Start;
  uint64_t Length; ///< or one of the size markers above
  const char *Object;
};

struct Connection {
  const char *Source;
  const char *Reference;
  const char *Target;
  const char *Interface;
};

/// The component's own name for a member's interface or property.
struct Delegate {
  const char *Name;
  const char *Object;
  const char *Inner;
};

/// What the "new" command of a system component takes.
struct BoardParameters {
  uint64_t RamSize;
  uint64_t RomSize;
  uint64_t Freq;
};

/// The largest size the memories take: their size argument is 32 bits.
constexpr uint64_t MaxMemorySize = 0xFFFFF000;

/// False, with an error naming the system, for a RAM or ROM size the
/// memories cannot take (a negative size reads as a huge one).
bool sizesFit(const char *ClassName, const char *Name,
              const BoardParameters &P);

/// The numeric "ramsize", "romsize" and "freq" arguments over \p Defaults,
/// the sizes rounded up to whole pages.
BoardParameters readParameters(BoardParameters Defaults, int32_t Argc,
                               const vorn_CreateArg *Args);

/// One component being built, named in its messages as "<class> <name>".
class ComponentBuilder {
public:
  ComponentBuilder(vorn_Component *Comp, const char *ClassName,
                   const char *Name)
      : Comp(Comp), ClassName(ClassName), Name(Name) {}

  vorn_Component *component() const { return Comp; }
  const char *className() const { return ClassName; }
  const char *name() const { return Name; }
  vorn_Object *member(const char *Local) const;

  bool loadPlugins(Table<PluginUse> Plugins) const;
  /// Creates the member \p Local of class \p Class with \p Args.
  bool create(const char *Local, const char *Class,
              const vorn_CreateArg *Args = nullptr) const;
  bool createMembers(Table<Member> Members) const;

  /// Maps into the member "mem", the size markers read from \p P.
  void map(const Mapping &M, const BoardParameters &P) const;
  void map(Table<Mapping> Mappings, const BoardParameters &P) const;
  void connect(Table<Connection> Connections) const;
  void delegate(Table<Delegate> Interfaces, Table<Delegate> Properties) const;

private:
  vorn_Component *Comp;
  const char *ClassName;
  const char *Name;
};

/// A system with one processor whose whole build the tables state.
struct BoardDescription {
  Table<PluginUse> Plugins;
  /// In creation order: the processor first, so that it is every other
  /// member's time source.
  Table<Member> Members;
  Table<Mapping> Mappings;
  Table<Connection> Connections;
  Table<Delegate> InterfaceDelegates;
  Table<Delegate> PropertyDelegates;
  const char *Cpu; ///< the member that takes "freq"
  BoardParameters Defaults;
  /// Property writes of the system's own, after the sizes and before the
  /// mappings; may be null.
  void (*Configure)(const ComponentBuilder &Builder);
};

/// Creates, sizes, configures, maps, connects and delegates; null, with
/// nothing left behind, when a plug-in or a member cannot be had.
vorn_Object *createBoard(const BoardDescription &Board, const char *ClassName,
                         const char *Name, int32_t Argc,
                         const vorn_CreateArg *Args);

/// Registers a system component class whose "new" takes the board
/// parameters.
void registerBoardClass(const char *ClassName, vorn_ObjectCreateFunc Create);

} // namespace components
} // namespace vorn

#endif // VORN_MODELS_COMPONENTS_COMPONENTBUILDER_H
