// Controller frames: building a full write request and searching answers in clean and
// noisy received bytes.
#include "controller_frames.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace fxcomm::ctl;

// Builds a read answer with the request builder, as both share one frame layout. The buffer starts
// at kMaxFrame to give the builder room, then shrinks to the length it returns. The data climbs by
// 5 and wraps at 256 (i = 52 gives 4), so the 0x55 at i = 17 is followed by 0x5A and the data
// holds no false 0x55 0xAA start.
static std::vector<uint8_t> readAnswer(int m)
{
    std::vector<uint8_t> data(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i)
        data[std::size_t(i)] = uint8_t(i * 5);
    std::vector<uint8_t> out(kMaxFrame);
    out.resize(buildRequest(out.data(), 1, ReadMemory, uint8_t(m), 0x1000, data.data(), data.size()));
    return out;
}

static void BM_BuildWriteRequest127(benchmark::State &state)
{
    std::vector<uint8_t> data(127, 0x5A), out(kMaxFrame);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildRequest(out.data(), 1, WriteFlash, 127, 0x4000, data.data(), 127));
    // 139 is the 127 data bytes plus 12 bytes of framing, so the rate covers whole frames.
    state.SetBytesProcessed(int64_t(state.iterations()) * 139);
}
BENCHMARK(BM_BuildWriteRequest127);

static void BM_FindReadAnswer127(benchmark::State &state)
{
    const std::vector<uint8_t> answer = readAnswer(127);
    for (auto _ : state) {
        Answer a;
        benchmark::DoNotOptimize(parseReadAnswer(answer.data(), answer.size(), 127, &a));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answer.size()));
}
BENCHMARK(BM_FindReadAnswer127);

static void BM_FindAnswerAfterNoise(benchmark::State &state)
{
    // 100 bytes of line noise (0x55 without 0xAA) before the answer.
    std::vector<uint8_t> bytes(100, 0x55);
    const std::vector<uint8_t> answer = readAnswer(100);
    // The last noise byte touches the answer's own 0x55, so the search meets 0x55 0x55 0xAA and
    // must place the frame at offset 100, not 99.
    bytes.insert(bytes.end(), answer.begin(), answer.end());
    for (auto _ : state) {
        Answer a;
        benchmark::DoNotOptimize(findAnswer(bytes.data(), bytes.size(), ReadMemory, true, &a));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FindAnswerAfterNoise);

BENCHMARK_MAIN();
