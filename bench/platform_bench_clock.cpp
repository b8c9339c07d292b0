// The local clock's date texts: one write and one read back in the user's culture, as the daily reward
// panel does every frame, and the same with the culture switching each time (a formatter made per call).
#include <benchmark/benchmark.h>

#include "engine/platform/LocalClock.h"

namespace {

void BM_DateTextWriteAndRead(benchmark::State& state) {
    engine::SettableClock clock(1772355600000.0, "en_US", "Europe/Berlin");
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.parse(clock.format(clock.nowMs())));
    }
}
BENCHMARK(BM_DateTextWriteAndRead);

void BM_DateTextWriteAndReadSwitchingCulture(benchmark::State& state) {
    engine::SettableClock clock(1772355600000.0, "en_US", "Europe/Berlin");
    bool german = false;
    for (auto _ : state) {
        clock.setLocale((german = !german) ? "de_DE" : "en_US");
        benchmark::DoNotOptimize(clock.parse(clock.format(clock.nowMs())));
    }
}
BENCHMARK(BM_DateTextWriteAndReadSwitchingCulture);

}  // namespace
