#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder with a stand-in for nm that prints a fixed table for each module file.
class ModuleImports : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/module-imports-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Each module's table is printed when the fake nm is asked for that file.
    void fakeNm(const std::vector<std::pair<std::string, std::string>> &tables, int exitCode = 0)
    {
        std::ofstream script(dir / "nm");
        script << "#!/bin/sh\n[ \"$1\" = -D ] || exit 9\ncase \"$2\" in\n";
        for (const auto &[module, table] : tables)
            script << "  */" << module << ") cat <<'TABLE'\n" << table << "TABLE\n  ;;\n";
        script << "esac\nexit " << exitCode << "\n";
        script.close();
        fs::permissions(dir / "nm", fs::perms::owner_all);
    }

    int run(const std::string &modules)
    {
        const std::string command = std::string("\"") + OSTREL_CMAKE_COMMAND + "\" -DNM=" + (dir / "nm").string()
            + " -DOUT=" + (dir / "exports.list").string() + " \"-DMODULES=" + modules + "\" -P "
            + OSTREL_MODULE_IMPORTS_SCRIPT + " > " + (dir / "log").string() + " 2>&1";
        return std::system(command.c_str());
    }

    std::string list() const
    {
        std::ifstream in(dir / "exports.list");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
};

TEST_F(ModuleImports, ListsWhatModulesTakeAndShareButNotWhatTheyOwn)
{
    fakeNm({{"libweb.so",
             "                 U _ZN6ostrel8HeapTrim6noticeEv\n"
             "                 U _ZN7QObject5eventEP6QEvent@Qt_6\n"
             "                 w __gmon_start__\n"
             "0000000000012340 T web_entry\n"
             "0000000000012350 W _ZN6ostrel6Inline8instanceEv\n"
             "0000000000012360 V _ZTVN6ostrel10SharedViewE\n"
             "0000000000012370 u _ZGVZN6ostrel6Inline8instanceEvE1s\n"
             "0000000000012380 B web_state\n"
             "0000000000012390 D web_table\n"},
            {"libmedia.so",
             "                 U _ZN6ostrel8HeapTrim6noticeEv\n"
             "                 U memcpy@GLIBC_2.14\n"
             "0000000000001000 T media_entry\n"}});
    ASSERT_EQ(run((dir / "libweb.so").string() + ";" + (dir / "libmedia.so").string()), 0);

    // Version suffixes dropped, one line each, in order.
    EXPECT_EQ(list(), "{\n"
                      "  \"_ZGVZN6ostrel6Inline8instanceEvE1s\";\n"
                      "  \"_ZN6ostrel6Inline8instanceEv\";\n"
                      "  \"_ZN6ostrel8HeapTrim6noticeEv\";\n"
                      "  \"_ZN7QObject5eventEP6QEvent\";\n"
                      "  \"_ZTVN6ostrel10SharedViewE\";\n"
                      "  \"__gmon_start__\";\n"
                      "  \"memcpy\";\n"
                      "};\n");
}

TEST_F(ModuleImports, AModuleThatWillNotReadFailsTheBuild)
{
    fakeNm({{"libweb.so", "                 U _ZN6ostrel8HeapTrim6noticeEv\n"}}, 1);
    EXPECT_NE(run((dir / "libweb.so").string()), 0);
    EXPECT_FALSE(fs::exists(dir / "exports.list"));
}

} // namespace
