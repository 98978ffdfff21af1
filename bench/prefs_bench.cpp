// One write of the saved state: what a component pays each time it saves a value; and a durable point
// (a level's end, a pause): a write and the sync that makes it survive a power cut.

#include "platform/prefs/data_folder.h"
#include "platform/prefs/sqlite_prefs_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Runs `step` once per iteration on a fresh store in a temporary folder, removed afterwards.
template <typename Step>
void OnFreshStore(benchmark::State& state, Step step) {
    auto pattern = (std::filesystem::temp_directory_path() / "tram-prefs-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    {
        auto opened = platform::SqlitePrefsStore::OpenInFolder(folder);
        if (!opened.Ok()) {
            state.SkipWithError(opened.error.c_str());
        } else {
            int value = 0;
            for (auto _ : state)
                step(*opened.store, ++value);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void BM_PrefsWrite(benchmark::State& state) {
    OnFreshStore(state,
                 [](platform::SqlitePrefsStore& store, int value) { store.SetInt("coinsIndex", value); });
}
BENCHMARK(BM_PrefsWrite)->Unit(benchmark::kMicrosecond);

void BM_PrefsDurablePoint(benchmark::State& state) {
    OnFreshStore(state, [](platform::SqlitePrefsStore& store, int value) {
        store.SetInt("LevelIndex", value);
        store.MakeDurable();
    });
}
BENCHMARK(BM_PrefsDurablePoint)->Unit(benchmark::kMicrosecond);

}  // namespace
