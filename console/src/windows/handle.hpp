#pragma once

namespace console {

// A Windows HANDLE, without <windows.h> in every file that names one.
using Handle = void*;

}  // namespace console
