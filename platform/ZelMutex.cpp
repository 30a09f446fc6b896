#include "ZelMutex.hpp"

ZelMutex::ZelMutex() = default;
ZelMutex::~ZelMutex() = default;

ZelMutex::Mutex::Mutex(ZelMutex& mutex, int /*state*/) : iMutex(mutex) {
    iMutex.iMutex.lock();
}

ZelMutex::Mutex::~Mutex() {
    iMutex.iMutex.unlock();
}
