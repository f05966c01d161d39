/* A library of as many exports as fictdev, all empty: what loading costs for
 * the size of the export table alone. */
#define EMPTY(name) __attribute__((visibility("default"))) void name(void) {}

/* Each entry expands to a complete C function definition with an empty body, which is why the list
   needs no semicolons. Default visibility keeps the names exported even under a build that hides
   symbols by default. Only the names matter here: the functions take and return nothing, so
   calling one through another signature would be undefined. A name entered twice would not
   compile, being a second definition. */
EMPTY(cdetail) EMPTY(cea) EMPTY(cead) EMPTY(ceadouble) EMPTY(ceadstr) EMPTY(ceb)
EMPTY(cebdouble) EMPTY(cebstr) EMPTY(cnea) EMPTY(cnead) EMPTY(cneadouble) EMPTY(cneadstr)
EMPTY(cneb) EMPTY(cnebdouble) EMPTY(cnebstr) EMPTY(cnsa) EMPTY(cnsad) EMPTY(cnsadouble)
EMPTY(cnsadstr) EMPTY(cnsb) EMPTY(cnsbdouble) EMPTY(cnsbstr) EMPTY(csa) EMPTY(csad)
EMPTY(csadouble) EMPTY(csadstr) EMPTY(csb) EMPTY(csbdouble) EMPTY(csbstr) EMPTY(ctitre)
EMPTY(detail) EMPTY(ea) EMPTY(ead) EMPTY(eb) EMPTY(nea) EMPTY(nead)
EMPTY(neb) EMPTY(nsa) EMPTY(nsad) EMPTY(nsb) EMPTY(rsa) EMPTY(rsad)
EMPTY(rsb) EMPTY(sa) EMPTY(sad) EMPTY(sb) EMPTY(stddetail) EMPTY(stdea)
EMPTY(stdead) EMPTY(stdeadouble) EMPTY(stdeadstr) EMPTY(stdeb) EMPTY(stdebdouble) EMPTY(stdebstr)
EMPTY(stdnea) EMPTY(stdnead) EMPTY(stdneadouble) EMPTY(stdneadstr) EMPTY(stdneb) EMPTY(stdnebdouble)
EMPTY(stdnebstr) EMPTY(stdnsa) EMPTY(stdnsad) EMPTY(stdnsadouble) EMPTY(stdnsadstr) EMPTY(stdnsb)
EMPTY(stdnsbdouble) EMPTY(stdnsbstr) EMPTY(stdrsa) EMPTY(stdrsad) EMPTY(stdrsb) EMPTY(stdsa)
EMPTY(stdsad) EMPTY(stdsadouble) EMPTY(stdsadstr) EMPTY(stdsb) EMPTY(stdsbdouble) EMPTY(stdsbstr)
EMPTY(stdtitre) EMPTY(titre)
