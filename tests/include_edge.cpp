// Compiled alone by the include-edge cases (CMakeLists.txt) with one
// library's include path: REACHED names a header the library may include,
// UNREACHED one of a library it does not link, which must not be found.
// Both come in angle brackets, so this file's own folder is not searched.
#include REACHED
#include UNREACHED
