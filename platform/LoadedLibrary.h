// Libraries that are loaded with dlopen when first needed rather than linked, so that a program
// maps them only once it uses them.
#pragma once

#include <dlfcn.h>

namespace platform {

// Sets function to the entry point of that name in the library that dlopen returned; false when
// the library has none.
template <typename Function>
bool BindFunction(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace platform
