// Writes every pathological input into a folder of its own below the folder given, as the
// list file interrup.lst, so that whole programs can be run over them
// (tests/run/compare-outputs.sh).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/pathological_inputs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  for (const wrenbic::testing::PathologicalInput& input : wrenbic::testing::BenchmarkInputs()) {
    const std::filesystem::path folder = root / input.name;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / wrenbic::testing::kPathologicalFileName, std::ios::binary);
    out.write(input.contents.data(), static_cast<std::streamsize>(input.contents.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", (folder / "interrup.lst").c_str());
      return 1;
    }
  }
  return 0;
}
