// The same host built as C++: the public header serves both languages.
#include "main.c"
