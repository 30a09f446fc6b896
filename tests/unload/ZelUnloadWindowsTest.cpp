// Unloading the DLLs, as a host does that loads them at run time (LoadLibrary) and frees them
// again (FreeLibrary): each pins itself when it loads, so both stay in the process after the
// last FreeLibrary, and a thread's fiber-local exit hook still finds its code when the thread
// ends. The program links neither DLL.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(ZelUnloadWindowsTest, TheLibrariesStayLoadedAfterTheirLastFreeLibrary) {
    ASSERT_EQ(GetModuleHandleW(L"zelisr.dll"), nullptr) << "the program loaded zelisr.dll itself";
    ASSERT_EQ(GetModuleHandleW(L"zelplatform.dll"), nullptr) << "the program loaded zelplatform.dll itself";
    HMODULE isr = LoadLibraryW(L"zelisr.dll");
    ASSERT_NE(isr, nullptr) << "LoadLibrary failed: " << GetLastError();
    ASSERT_TRUE(FreeLibrary(isr));
    EXPECT_NE(GetModuleHandleW(L"zelisr.dll"), nullptr) << "zelisr.dll was unloaded";
    EXPECT_NE(GetModuleHandleW(L"zelplatform.dll"), nullptr) << "zelplatform.dll was unloaded";
}

}  // namespace
