// Runs a fuzz target's function over every file of the folders (or files) it is given, without libFuzzer,
// so every build replays the committed corpora as a test. Files are taken in name order; exits non-zero
// when a folder is missing or empty (a corpus that vanished would otherwise pass unseen).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        if (fs::is_regular_file(arg)) {
            inputs.push_back(arg);
            continue;
        }
        std::error_code ec;
        std::size_t found = 0;
        for (const auto& entry : fs::directory_iterator(arg, ec)) {
            if (entry.is_regular_file()) {
                inputs.push_back(entry.path());
                ++found;
            }
        }
        if (ec || found == 0) {
            std::fprintf(stderr, "%s: no corpus files\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
