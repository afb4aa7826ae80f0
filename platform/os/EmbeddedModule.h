#pragma once
// Shared modules carried inside the program (cmake/OrlimEmbedModule.cmake): parts that link
// a library the program's start should not load (Qt Charts, Qt PrintSupport) are loaded from
// the program's own bytes when first needed, so the program stays one file.
#include <QString>

namespace os {

// Loads the module whose bytes lie between begin and end through an anonymous file named
// name; it stays loaded for the life of the process. Null when it cannot be loaded (error,
// when given, says why).
void* loadEmbeddedModule(const unsigned char* begin, const unsigned char* end, const char* name,
                         QString* error = nullptr);

}  // namespace os
