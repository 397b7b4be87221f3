// Every kept fuzz input (the seed corpus, and in regressions/ every input
// that once made a target fail) through its target again, in the ordinary
// build: a fault that comes back fails here without a fuzzing run.
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/fuzz_targets.h"
#include "runtime/file_stream.h"
#include "ruzAzuruz/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using vela::fuzz::FuzzTarget;

const fs::path kFuzzDir = fs::path(VELA_SOURCE_DIR) / "fuzz";
const char* const kInputFolders[] = {"corpus", "regressions"};

struct CheckFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseCheckFailure(const std::string& report) {
    throw CheckFailure(report);
}

std::string ReadInput(const fs::path& path) {
    rt::TFileStream file = rt::TFileStream::OpenRead(path.string());
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The target's input files, sorted so that failures always show in one order.
std::vector<fs::path> InputsOf(std::string_view folder, std::string_view target) {
    std::vector<fs::path> files;
    const fs::path dir = kFuzzDir / folder / target;
    if (!fs::is_directory(dir))
        return files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public testing::TestWithParam<FuzzTarget> {
protected:
    void SetUp() override { vela::fuzz::SetCheckFailureHandler(RaiseCheckFailure); }
    void TearDown() override { vela::fuzz::SetCheckFailureHandler(nullptr); }
};

TEST_P(FuzzReplay, EveryKeptInputPasses) {
    const FuzzTarget& target = GetParam();
    EXPECT_FALSE(InputsOf("corpus", target.name).empty()) << "no seed corpus";
    for (const char* folder : kInputFolders) {
        for (const fs::path& path : InputsOf(folder, target.name)) {
            SCOPED_TRACE(path.string());
            const std::string input = ReadInput(path);
            try {
                target.run(input);
            } catch (const CheckFailure& failure) {
                ADD_FAILURE() << failure.what();
            } catch (const rt::Exception& error) {
                ADD_FAILURE() << "escaped: " << error.ClassName() << ": " << error.Message();
            } catch (const std::exception& error) {
                ADD_FAILURE() << "escaped: " << error.what();
            }
        }
    }
}

std::string TargetName(const testing::TestParamInfo<FuzzTarget>& target) {
    return std::string(target.param.name);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(vela::fuzz::AllFuzzTargets()),
                         TargetName);

// A misspelt folder would hold inputs that nothing replays, and a missing one
// (a move or a rename that lost it) would pass with nothing replayed.
TEST(FuzzFolders, EveryFolderNamesATarget) {
    for (const char* folder : kInputFolders) {
        ASSERT_TRUE(fs::is_directory(kFuzzDir / folder)) << (kFuzzDir / folder) << " is missing";
        for (const auto& entry : fs::directory_iterator(kFuzzDir / folder)) {
            SCOPED_TRACE(entry.path().string());
            if (entry.is_directory()) {
                EXPECT_NE(vela::fuzz::FindFuzzTarget(entry.path().filename().string()), nullptr);
            }
        }
    }
}

} // namespace
