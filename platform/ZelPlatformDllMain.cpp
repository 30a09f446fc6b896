// Under Windows the library pins itself at load: like its Linux build (-z nodelete), it is never
// unloaded. A thread's fiber-local exit hook (jni/ZelJniThread.cpp) runs when the thread ends,
// also after a FreeLibrary, and must find its code then. Elsewhere nothing runs at load but the
// construction of statics.
#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(instance), &pinned);
    }
    return TRUE;
}
#endif
