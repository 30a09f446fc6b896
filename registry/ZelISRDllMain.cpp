// Under Windows the library wants no thread attach or detach notifications, and it pins itself
// at load: like its Linux build (-z nodelete), it is never unloaded, since what a load leaves in
// the process (zelplatform's fiber-local exit hook, the catalogue in the JVM) outlives a
// FreeLibrary. Elsewhere nothing runs at load but the construction of statics.
#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(instance), &pinned);
    }
    return TRUE;
}
#endif
