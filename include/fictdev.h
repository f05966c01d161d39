/* fictdev: a fixed, fictitious input/output apparatus behind 80 C exports.
 *
 * Channels are signed 32-bit integers. Texts are NUL-terminated Windows-1252
 * strings owned by the library: never free or modify them. Text results of
 * the number-returning *str exports live in per-thread storage and stay valid
 * until the same thread calls the same export again.
 *
 * On 32-bit x86 the plain and std families are stdcall and every export whose
 * name begins with 'c' is cdecl; elsewhere all use the platform's one
 * convention. The export macro goes first, the convention after the return type:
 *     FICTDEV_API int32_t FICTDEV_STDCALL stdea(int32_t channel);
 */
#ifndef FICTDEV_H
#define FICTDEV_H

#include <stdint.h>

#if defined(__i386__) || defined(_M_IX86)
#  if defined(_MSC_VER)
#    define FICTDEV_STDCALL __stdcall
#    define FICTDEV_CDECL __cdecl
#  else
#    define FICTDEV_STDCALL __attribute__((stdcall))
#    define FICTDEV_CDECL __attribute__((cdecl))
#  endif
#else
#  define FICTDEV_STDCALL
#  define FICTDEV_CDECL
#endif

/* Export visibility: only the library's own build defines FICTDEV_BUILD.
 * On Windows the export table comes from the library's .def file. */
#if defined(FICTDEV_BUILD) && !defined(_WIN32)
#  define FICTDEV_API __attribute__((visibility("default")))
#else
#  define FICTDEV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Plain family (stdcall on 32-bit x86). Writes take the value first. */
FICTDEV_API int32_t FICTDEV_STDCALL ea(int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL nea(int32_t channel);
FICTDEV_API double FICTDEV_STDCALL ead(int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL nead(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL sa(int32_t value, int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL nsa(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL rsa(int32_t channel);
FICTDEV_API double FICTDEV_STDCALL sad(double value, int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL nsad(int32_t channel);
FICTDEV_API double FICTDEV_STDCALL rsad(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL eb(int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL neb(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL sb(int32_t value, int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL nsb(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL rsb(int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL titre(void);
FICTDEV_API const char *FICTDEV_STDCALL detail(void);

/* std family: the plain parameters and order, stdcall. */
FICTDEV_API int32_t FICTDEV_STDCALL stdea(int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnea(int32_t channel);
FICTDEV_API double FICTDEV_STDCALL stdead(int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnead(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL stdsa(int32_t value, int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnsa(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL stdrsa(int32_t channel);
FICTDEV_API double FICTDEV_STDCALL stdsad(double value, int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnsad(int32_t channel);
FICTDEV_API double FICTDEV_STDCALL stdrsad(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL stdeb(int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL stdneb(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL stdsb(int32_t value, int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnsb(int32_t channel);
FICTDEV_API int32_t FICTDEV_STDCALL stdrsb(int32_t channel);
FICTDEV_API const char *FICTDEV_STDCALL stdtitre(void);
FICTDEV_API const char *FICTDEV_STDCALL stddetail(void);

/* c family: cdecl; writes take the channel first; no read-backs. */
FICTDEV_API int32_t FICTDEV_CDECL cea(int32_t channel);
FICTDEV_API const char *FICTDEV_CDECL cnea(int32_t channel);
FICTDEV_API double FICTDEV_CDECL cead(int32_t channel);
FICTDEV_API const char *FICTDEV_CDECL cnead(int32_t channel);
FICTDEV_API int32_t FICTDEV_CDECL csa(int32_t channel, int32_t value);
FICTDEV_API const char *FICTDEV_CDECL cnsa(int32_t channel);
FICTDEV_API double FICTDEV_CDECL csad(int32_t channel, double value);
FICTDEV_API const char *FICTDEV_CDECL cnsad(int32_t channel);
FICTDEV_API int32_t FICTDEV_CDECL ceb(int32_t channel);
FICTDEV_API const char *FICTDEV_CDECL cneb(int32_t channel);
FICTDEV_API int32_t FICTDEV_CDECL csb(int32_t channel, int32_t value);
FICTDEV_API const char *FICTDEV_CDECL cnsb(int32_t channel);
FICTDEV_API const char *FICTDEV_CDECL ctitre(void);
FICTDEV_API const char *FICTDEV_CDECL cdetail(void);

/* Real-number variants: every parameter a double. Channels (and the value
 * of the binary write) are rounded to nearest, ties to even; NaN, infinities
 * and out-of-range values become -2147483648. */
FICTDEV_API double FICTDEV_STDCALL stdeadouble(double channel);
FICTDEV_API const char *FICTDEV_STDCALL stdneadouble(double channel);
FICTDEV_API double FICTDEV_STDCALL stdsadouble(double value, double channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnsadouble(double channel);
FICTDEV_API double FICTDEV_STDCALL stdebdouble(double channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnebdouble(double channel);
FICTDEV_API double FICTDEV_STDCALL stdsbdouble(double value, double channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnsbdouble(double channel);
FICTDEV_API double FICTDEV_CDECL ceadouble(double channel);
FICTDEV_API const char *FICTDEV_CDECL cneadouble(double channel);
FICTDEV_API double FICTDEV_CDECL csadouble(double channel, double value);
FICTDEV_API const char *FICTDEV_CDECL cnsadouble(double channel);
FICTDEV_API double FICTDEV_CDECL cebdouble(double channel);
FICTDEV_API const char *FICTDEV_CDECL cnebdouble(double channel);
FICTDEV_API double FICTDEV_CDECL csbdouble(double channel, double value);
FICTDEV_API const char *FICTDEV_CDECL cnsbdouble(double channel);

/* Text variants: every argument and result a text. A null argument reads
 * as the empty text; a text that is not a number reads as 0. */
FICTDEV_API const char *FICTDEV_STDCALL stdeadstr(const char *channel);
FICTDEV_API const char *FICTDEV_STDCALL stdneadstr(const char *channel);
FICTDEV_API const char *FICTDEV_STDCALL stdsadstr(const char *value, const char *channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnsadstr(const char *channel);
FICTDEV_API const char *FICTDEV_STDCALL stdebstr(const char *channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnebstr(const char *channel);
FICTDEV_API const char *FICTDEV_STDCALL stdsbstr(const char *value, const char *channel);
FICTDEV_API const char *FICTDEV_STDCALL stdnsbstr(const char *channel);
FICTDEV_API const char *FICTDEV_CDECL ceadstr(const char *channel);
FICTDEV_API const char *FICTDEV_CDECL cneadstr(const char *channel);
FICTDEV_API const char *FICTDEV_CDECL csadstr(const char *channel, const char *value);
FICTDEV_API const char *FICTDEV_CDECL cnsadstr(const char *channel);
FICTDEV_API const char *FICTDEV_CDECL cebstr(const char *channel);
FICTDEV_API const char *FICTDEV_CDECL cnebstr(const char *channel);
FICTDEV_API const char *FICTDEV_CDECL csbstr(const char *channel, const char *value);
FICTDEV_API const char *FICTDEV_CDECL cnsbstr(const char *channel);

#ifdef __cplusplus
}
#endif

#endif /* FICTDEV_H */
