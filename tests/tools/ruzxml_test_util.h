// Running ruzxml in a temporary folder of its own and comparing everything a
// user sees: standard output, standard error and the exit code.
#pragma once

#include "support/run_program.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vela::test {

class RuzxmlTest : public ::testing::Test {
protected:
    /// Writes a file into the folder; returns its name (relative to it).
    std::string Write(const std::string& name, const std::string& bytes) {
        WriteFileBytes(dir_.File(name), bytes);
        return name;
    }
    std::string Read(const std::string& name) const { return ReadFileBytes(dir_.File(name)); }
    /// The folder's absolute path as the program sees it, links resolved.
    std::string Absolute(const std::string& name) const {
        return NativeSeparators((std::filesystem::canonical(dir_.Path()) / name).string());
    }

    /// Runs ruzxml with `args`, in the folder, with `input` on its standard
    /// input.
    ProgramResult Run(std::vector<std::string> args, const std::string& input = {}) const {
        args.insert(args.begin(), RUZXML_PATH);
        return RunProgram(args, dir_.Path().string(), input);
    }

    /// The program's help, as --help prints it.
    static const std::string& Usage() {
        static const std::string usage = RunProgram({RUZXML_PATH, "--help"}).out;
        return usage;
    }

    TempDir dir_;
};

/// Everything the user sees of one run.
inline void ExpectRun(const ProgramResult& result, int exitCode, const std::string& out,
                      const std::string& err) {
    EXPECT_EQ(result.exitCode, exitCode);
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.err, err);
}

} // namespace vela::test
