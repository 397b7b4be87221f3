// A test-only program that waits the number of seconds given as its first
// argument (0 when none) and ends with exit code 0: another process for tests
// to watch and end where the system has no such program of its own
// (Windows).
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}
