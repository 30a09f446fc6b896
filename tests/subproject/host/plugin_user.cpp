// Links the host's own shared library (plugin.cpp) and calls its function.
#include <cstdio>

int hostPluginAnswer();

int main() {
    std::printf("host plugin: %d\n", hostPluginAnswer());
    return hostPluginAnswer() == 42 ? 0 : 1;
}
