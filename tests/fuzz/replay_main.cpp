// Runs a fuzz target over saved inputs without libFuzzer: every file named on the command
// line, or found (sorted) in a folder named there, goes once through LLVMFuzzerTestOneInput.
// A crashing input ends the program abnormally, which fails the test that runs it.
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool collectInputs(const std::filesystem::path& argument, std::vector<std::filesystem::path>* files) {
  std::error_code error;
  if (std::filesystem::is_directory(argument, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(argument, error)) {
      if (entry.is_regular_file()) files->push_back(entry.path());
    }
    return !error;
  }
  if (std::filesystem::is_regular_file(argument, error)) {
    files->push_back(argument);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    if (!collectInputs(argv[i], &files)) {
      fprintf(stderr, "replay: cannot read %s\n", argv[i]);
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    std::ifstream stream(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that an over-read leaves the block.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
  }
  printf("replay: %u inputs\n", unsigned(files.size()));
  return files.empty() ? 1 : 0;
}
