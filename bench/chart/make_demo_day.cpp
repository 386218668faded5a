// make_demo_day: a full day of the simulated relay's demo as the program
// records it (demo/DemoDay.h: the demo scenario stepped second by second, the
// panel's polling cycle and the real recorder), dated 10.12.2026, in the folder
// given: 10122026.db. Prints the time it took.
//   make_demo_day FOLDER [INTERVAL_SECONDS=5]
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "DemoDay.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_demo_day FOLDER [INTERVAL_SECONDS=5]\n";
        return 2;
    }
    relvo7::panel::DemoDayOptions options;
    options.folder = argv[1];
    options.date = {10, 12, 2026};
    options.intervalSeconds = argc > 2 ? std::atoi(argv[2]) : 5;
    options.progress = [](int done, int total) { std::cerr << "make_demo_day: " << done << " of " << total << "\n"; };
    const auto start = std::chrono::steady_clock::now();
    const auto result = relvo7::panel::RecordDemoDay(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.ok) {
        std::cerr << "make_demo_day: " << result.error << "\n";
        return 1;
    }
    std::cout << result.fileName << "\n";
    std::cerr << "make_demo_day: " << seconds << " s\n";
    return 0;
}
