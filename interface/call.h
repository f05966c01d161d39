// Calling an export as the interface table describes it: one caller per
// entry, made at compile time from the entry's convention, parameter types
// and result type, so that no call can reach an export with other arguments
// than its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "interface/interface.h"

#if defined(__i386__) || defined(_M_IX86)
#  if defined(_MSC_VER)
#    define IFACE_STDCALL __stdcall
#    define IFACE_CDECL __cdecl
#  else
#    define IFACE_STDCALL __attribute__((stdcall))
#    define IFACE_CDECL __attribute__((cdecl))
#  endif
#else
#  define IFACE_STDCALL
#  define IFACE_CDECL
#endif

#if defined(_MSC_VER)
#  define IFACE_NOINLINE __declspec(noinline)
#else
#  define IFACE_NOINLINE __attribute__((noinline))
#endif

namespace iface {

// An export's address, to be called through the type its entry describes.
using Export = void (*)();

// A parameter, in the member its type names.
union Arg {
  int32_t integer;   // Int32
  double real;       // Double
  float single;      // Float
  const char *text;  // Text
};

// A result, in the member its type names.
union Value {
  int32_t integer;
  double real;
  const char *text;
};

using Caller = Value (*)(Export, const Arg *);

template <Type T> struct CType;
template <> struct CType<Type::Int32> {
  using type = int32_t;
  static int32_t get(const Arg &a) { return a.integer; }
  static Value value(int32_t r) { Value v; v.integer = r; return v; }
};
template <> struct CType<Type::Double> {
  using type = double;
  static double get(const Arg &a) { return a.real; }
  static Value value(double r) { Value v; v.real = r; return v; }
};
template <> struct CType<Type::Float> {
  using type = float;
  static float get(const Arg &a) { return a.single; }
};
template <> struct CType<Type::Text> {
  using type = const char *;
  static const char *get(const Arg &a) { return a.text; }
  static Value value(const char *r) { Value v; v.text = r; return v; }
};

namespace detail {

// One function per convention, result and parameter types, each with a
// single call in it: GCC 12 for i686 was seen to merge two calls of one
// function that differ only in their convention, making both stdcall or
// both cdecl.
template <Convention C> struct Calling;
template <> struct Calling<Convention::Stdcall> {
  template <typename R, typename... A>
  static R call(Export fn, A... args) { return reinterpret_cast<R(IFACE_STDCALL *)(A...)>(fn)(args...); }
};
template <> struct Calling<Convention::Cdecl> {
  template <typename R, typename... A>
  static R call(Export fn, A... args) { return reinterpret_cast<R(IFACE_CDECL *)(A...)>(fn)(args...); }
};

template <size_t I, size_t... P>
Value call_entry(Export fn, const Arg *a, std::index_sequence<P...>) {
  using Result = CType<kEntries[I].result>;
  return Result::value(Calling<kEntries[I].convention>::template call<typename Result::type,
                                                                     typename CType<kEntries[I].params[P].type>::type...>(
      fn, CType<kEntries[I].params[P].type>::get(a[P])...));
}

// Kept a function of its own where it is called directly (call_in):
// inlined side by side, calls that differ only in their convention could be
// merged as above.
template <size_t I>
IFACE_NOINLINE Value call(Export fn, const Arg *a) {
  return call_entry<I>(fn, a, std::make_index_sequence<param_count(kEntries[I])>{});
}

// The caller of entries [Lo, Hi) that entry names, found by halving the
// range: a handful of comparisons, and no result of its own on the stack (a
// frame that the unwinding of a thread's end inside the export would have to
// clean up is one that a sanitizer trips over).
template <size_t Lo, size_t Hi>
Value call_in(size_t entry, Export fn, const Arg *a) {
  if constexpr (Hi - Lo == 1) {
    return call<Lo>(fn, a);
  } else {
    constexpr size_t kMid = Lo + (Hi - Lo) / 2;
    if (entry < kMid) return call_in<Lo, kMid>(entry, fn, a);
    return call_in<kMid, Hi>(entry, fn, a);
  }
}

template <typename Seq> struct Callers;
template <size_t... I> struct Callers<std::index_sequence<I...>> {
  static constexpr Caller table[sizeof...(I)] = {&call<I>...};
};

}  // namespace detail

// kCallers[i] calls an export as kEntries[i] describes it, with a[0] and a[1]
// as its first and second parameters.
inline constexpr const Caller (&kCallers)[kEntryCount] = detail::Callers<std::make_index_sequence<kEntryCount>>::table;

// kCallers[entry](fn, a), the caller chosen by comparisons: a program
// calling through this has no table of pointers to relocate as it loads. An
// entry past the last calls nothing.
inline Value call(size_t entry, Export fn, const Arg *a) {
  return entry < kEntryCount ? detail::call_in<0, kEntryCount>(entry, fn, a) : Value{};
}

}  // namespace iface
