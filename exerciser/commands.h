// The exerciser's vocabulary: the export names it binds and, for most of
// them, a command of the same name described as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// Calling conventions of the export families, as the exerciser calls them.
// Only 32-bit x86 tells them apart.
#if defined(__i386__) || defined(_M_IX86)
#  if defined(_MSC_VER)
#    define FICTCALL_STDCALL __stdcall
#    define FICTCALL_CDECL __cdecl
#  else
#    define FICTCALL_STDCALL __attribute__((stdcall))
#    define FICTCALL_CDECL __attribute__((cdecl))
#  endif
#else
#  define FICTCALL_STDCALL
#  define FICTCALL_CDECL
#endif

namespace commands {

constexpr size_t kBindingCount = 72;
constexpr size_t kCommandCount = 68;

// Resolved in this order; a name the library lacks leaves its binding empty.
extern const char *const kBindingNames[kBindingCount];

// What a command passes: I3/I4 the rounded first/second number, R4 the second
// number as a double, S4 as a single, T3/T4 the texts of arguments 3 and 4.
enum class Param : uint8_t { None, I3, I4, R4, S4, T3, T4 };
enum class Convention : uint8_t { Stdcall, Cdecl };
enum class Kind : uint8_t { Integer, Text, Real };

constexpr size_t kMaxParams = 2;

// An export's address, to be called through the type its record describes.
using Export = void (*)();

// A parameter as computed for the record's Param at the same position.
union Arg {
  int32_t integer;   // I3, I4
  double real;       // R4
  float single;      // S4
  const char *text;  // T3, T4
};

// The result, in the member that the command's result kind names.
union Value {
  int32_t integer;
  double real;
  const char *text;
};

// Calls an export with a record's parameters, in its convention and with its
// result type.
using Caller = Value (*)(Export, const Arg[kMaxParams]);

struct Command {
  const char *name;   // also the name of the export it calls
  uint8_t binding;    // index into kBindingNames
  Convention convention;
  Kind result;
  Param params[kMaxParams];  // in the export's parameter order; None when unused
  Caller caller;             // made for all of the above by make_command
};

// In the order in which a command name is matched.
extern const Command kCommands[kCommandCount];

// The command named exactly (bytes, case and length) by text, or null.
const Command *find(const char *text);

// Calls fn with the command's parameters, convention and result type.
inline Value call(const Command &command, Export fn, const Arg args[kMaxParams]) {
  return command.caller(fn, args);
}

// The C type of a parameter and the member of Arg that holds it. A Param
// without one (None among them) cannot be part of a record: make_command
// does not compile for it, so no record can reach an export without its
// arguments.
template <Param P> struct ArgType;
template <> struct ArgType<Param::I3> {
  static int32_t get(const Arg &a) { return a.integer; }
};
template <> struct ArgType<Param::I4> : ArgType<Param::I3> {};
template <> struct ArgType<Param::R4> {
  static double get(const Arg &a) { return a.real; }
};
template <> struct ArgType<Param::S4> {
  static float get(const Arg &a) { return a.single; }
};
template <> struct ArgType<Param::T3> {
  static const char *get(const Arg &a) { return a.text; }
};
template <> struct ArgType<Param::T4> : ArgType<Param::T3> {};

namespace detail {

// One caller per convention, result kind and parameter list, each with a
// single call in it: GCC 12 for i686 was seen to merge two calls of one
// function that differ only in their convention, making both stdcall or
// both cdecl.
template <Convention C> struct Calling;
template <> struct Calling<Convention::Stdcall> {
  template <typename R, typename... A>
  static R call(Export fn, A... args) { return reinterpret_cast<R(FICTCALL_STDCALL *)(A...)>(fn)(args...); }
};
template <> struct Calling<Convention::Cdecl> {
  template <typename R, typename... A>
  static R call(Export fn, A... args) { return reinterpret_cast<R(FICTCALL_CDECL *)(A...)>(fn)(args...); }
};

template <Kind K> struct Result;
template <> struct Result<Kind::Integer> {
  using type = int32_t;
  static Value value(int32_t r) { Value v; v.integer = r; return v; }
};
template <> struct Result<Kind::Real> {
  using type = double;
  static Value value(double r) { Value v; v.real = r; return v; }
};
template <> struct Result<Kind::Text> {
  using type = const char *;
  static Value value(const char *r) { Value v; v.text = r; return v; }
};

template <Convention C, Kind K, Param... Ps, size_t... I>
Value call_indexed(Export fn, const Arg a[kMaxParams], std::index_sequence<I...>) {
  return Result<K>::value(
      Calling<C>::template call<typename Result<K>::type>(fn, ArgType<Ps>::get(a[I])...));
}

template <Convention C, Kind K, Param... Ps>
Value call_params(Export fn, const Arg a[kMaxParams]) {
  return call_indexed<C, K, Ps...>(fn, a, std::make_index_sequence<sizeof...(Ps)>{});
}

template <Convention C, Param... Ps>
constexpr Caller caller_for(Kind result) {
  return result == Kind::Integer ? &call_params<C, Kind::Integer, Ps...>
         : result == Kind::Real  ? &call_params<C, Kind::Real, Ps...>
                                 : &call_params<C, Kind::Text, Ps...>;
}

}  // namespace detail

// A record whose export takes Ps, in this order; its caller is made from
// their types, the convention and the result kind.
template <Param... Ps>
constexpr Command make_command(const char *name, uint8_t binding, Convention convention, Kind result) {
  static_assert(sizeof...(Ps) <= kMaxParams, "more parameters than a record holds");
  return Command{name, binding, convention, result, {Ps...},
                 convention == Convention::Cdecl ? detail::caller_for<Convention::Cdecl, Ps...>(result)
                                                 : detail::caller_for<Convention::Stdcall, Ps...>(result)};
}

}  // namespace commands
