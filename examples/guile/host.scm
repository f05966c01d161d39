;; A Guile host of fictdev through its foreign functions: guile host.scm [path of the library]
(use-modules (system foreign) (system foreign-library))

(set-port-encoding! (current-output-port) "UTF-8")

(define lib
  (load-foreign-library
   (if (> (length (command-line)) 1) (cadr (command-line)) "libfictdev.so.1")))

;; Guile calls every foreign function in the default convention: right for
;; every export outside 32-bit Windows, and there for the names beginning with c.
(define (export name result args)
  (foreign-library-function lib name #:return-type result #:arg-types args))
(define stdsa (export "stdsa" int32 (list int32 int32)))
(define stdrsa (export "stdrsa" int32 (list int32)))
(define ea (export "ea" int32 (list int32)))
(define csad (export "csad" double (list int32 double)))
(define csadstr (export "csadstr" '* (list '* '*)))
(define stdnea (export "stdnea" '* (list int32)))

;; Texts go both ways as pointers: pointer->string copies and decodes the
;; library's bytes, string->pointer encodes an argument.
(define (text pointer) (pointer->string pointer -1 "CP1252"))
(define (arg string) (string->pointer string "CP1252"))

(define (show . parts) (for-each display parts) (newline))
(show "stdsa(100, 0) = " (stdsa 100 0))
(show "stdrsa(0) = " (stdrsa 0))
(show "ea(2) = " (ea 2))
(show "csad(0, 11.0) = " (csad 0 11.0))
(show "csadstr(\"0\", \"3\") = \"" (text (csadstr (arg "0") (arg "3"))) "\"")
;; Windows-1252 has one byte a character: the text's length is its byte count.
(define name (text (stdnea 1)))
(show "stdnea(1) = \"" name "\" (" (string-length name) " bytes)")
