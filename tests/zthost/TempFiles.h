// A folder of scratch files for one test, in the build directory, emptied
// when the test starts.
#ifndef KRAKLE_TESTS_ZTHOST_TEMPFILES_H
#define KRAKLE_TESTS_ZTHOST_TEMPFILES_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempFiles {
public:
    TempFiles() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::path("zthost-test-files") /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    std::string Write(const std::string& name, const std::string& contents) const {
        std::ofstream(Path(name), std::ios::binary) << contents;
        return Path(name);
    }

private:
    std::filesystem::path m_dir;
};

#endif
