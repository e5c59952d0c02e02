// lzhview on the real-world archives of the shared corpus, against its manifest.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

#include "tests/cli/lzhview_run.h"

namespace lzhtest {
namespace {

struct ManifestRow {
    std::string archive, filetype, index, level, form, method, size;
};

std::vector<ManifestRow> ReadManifest() {
    std::vector<ManifestRow> rows;
    std::ifstream in(std::string(LZH_CORPUS_DIR) + "/manifest.tsv");
    std::string line;
    std::getline(in, line);  // the header row
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ManifestRow row;
        std::getline(fields, row.archive, '\t');
        std::getline(fields, row.filetype, '\t');
        std::getline(fields, row.index, '\t');
        std::getline(fields, row.level, '\t');
        std::getline(fields, row.form, '\t');
        std::getline(fields, row.method, '\t');
        std::getline(fields, row.size, '\t');
        rows.push_back(row);
    }
    return rows;
}

// Archives every member of which the filter reads and decodes.
std::set<std::string> FullyReadable(const std::vector<ManifestRow>& rows) {
    static const std::set<std::string> methods = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-",
                                                  "-lh7-", "-lzs-", "-lz4-", "-lz5-", "-lhd-", "open"};
    static const std::set<std::string> forms = {"20", "22", "23", "25", "34", "-"};
    std::map<std::string, bool> readable;
    for (const ManifestRow& row : rows) {
        bool ok = methods.count(row.method) && forms.count(row.form) &&
                  (row.level == "0" || row.level == "1" || row.level == "2" || row.method == "open") &&
                  !(row.method == "-lhd-" && row.index != "-") && !(row.method == "open" && row.size == "9");
        auto [it, inserted] = readable.emplace(row.archive, ok);
        if (!inserted) it->second = it->second && ok;
    }
    std::set<std::string> archives;
    for (const auto& [archive, ok] : readable)
        if (ok) archives.insert(archive);
    return archives;
}

class Corpus : public LzhviewTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(LZH_CORPUS_DIR) + "/manifest.tsv"))
            GTEST_SKIP() << "no corpus at " << LZH_CORPUS_DIR;
        LzhviewTest::SetUp();
        rows_ = ReadManifest();
    }
    std::vector<ManifestRow> rows_;
};

TEST_F(Corpus, EveryArchiveListsOrSaysWhyAndNothingCrashes) {
    std::set<std::string> archives;
    for (const ManifestRow& row : rows_) archives.insert(row.archive);
    std::set<std::string> readable = FullyReadable(rows_);
    for (const std::string& archive : archives) {
        RunResult r = Run({"list", std::string(LZH_CORPUS_DIR) + "/" + archive});
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << archive << ": " << r.err;
        if (r.exitCode != 0) {
            EXPECT_NE(r.err, "") << archive;
        }
        if (readable.count(archive)) {
            EXPECT_EQ(r.exitCode, 0) << archive << ": " << r.err;
        }
        RunResult json = Run({"list", "--json", std::string(LZH_CORPUS_DIR) + "/" + archive});
        EXPECT_TRUE(json.exitCode == 0 || json.exitCode == 1) << archive;
        EXPECT_EQ(json.out.front(), '[') << archive;
    }
}

TEST_F(Corpus, EveryReadableArchiveTestsClean) {
    for (const std::string& archive : FullyReadable(rows_)) {
        RunResult r = Run({"test", std::string(LZH_CORPUS_DIR) + "/" + archive});
        EXPECT_EQ(r.exitCode, 0) << archive << ":\n" << r.out << r.err;
    }
}

}  // namespace
}  // namespace lzhtest
