// Replays a fuzz target's seed corpus, so that every seed, and every input that once found a
// fault, keeps holding the target's rules in the ordinary and the sanitizer builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "tempfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace rectfit::testing {
namespace {

TEST(SeedCorpus, EveryInputHoldsTheTargetsRules) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(RECTFIT_CORPUS)) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
    // A broken rule aborts the program with the rule's text, after the input's name.
    std::fprintf(stderr, "%s\n", entry.path().filename().c_str());
    const std::string bytes = FileBytes(entry.path().string());
    EXPECT_EQ(
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no seed in " << RECTFIT_CORPUS;
}

}  // namespace
}  // namespace rectfit::testing
