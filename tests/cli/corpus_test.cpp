// lzhview on the real-world archives of the shared corpus, against its manifest.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/lzhview_run.h"
#include "tests/support/conformance_manifest.h"

namespace lzhtest {
namespace {

// Archives every member of which the filter reads and decodes.
std::set<std::string> FullyReadable(const std::vector<ManifestArchive>& archives) {
    // The method column can also hold "open", which is no LZH method id; such a row is let past
    // the level check below.
    static const std::set<std::string> methods = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-",
                                                  "-lh7-", "-lzs-", "-lz4-", "-lz5-", "-lhd-", "open"};
    static const std::set<std::string> forms = {"20", "22", "23", "25", "34", "-"};
    // Keyed by archive name and kept across the whole loop, because the rows of one name are
    // judged together.
    std::map<std::string, bool> readable;
    for (const ManifestArchive& archive : archives) {
        for (const ManifestRow& row : archive.rows) {
            const std::string &method = row["method"], &level = row["level"];
            // A row passes when its method and form are in the sets above and its level is 0, 1 or
            // 2. For example, -lh5- with form 25 passes at level 1 and fails at level 3. A -lhd-
            // row passes only with "-" as its index, and an "open" row with size 9 does not pass.
            bool ok = methods.count(method) && forms.count(row["form"]) &&
                      (level == "0" || level == "1" || level == "2" || method == "open") &&
                      !(method == "-lhd-" && row["index"] != "-") && !(method == "open" && row["size"] == "9");
            // emplace leaves an existing entry alone, so the first row sets the flag and later
            // rows can only clear it: true, false, true ends as false. An archive with no rows
            // gets no entry and is not returned.
            auto [it, inserted] = readable.emplace(archive.archive, ok);
            if (!inserted) it->second = it->second && ok;
        }
    }
    std::set<std::string> names;
    for (const auto& [archive, ok] : readable)
        if (ok) names.insert(archive);
    return names;
}

class Corpus : public LzhviewTest {
protected:
    // The skip returns before the base class is set up, so without a corpus no test body runs and
    // archives_ stays empty.
    void SetUp() override {
        if (!std::filesystem::exists(std::string(LZH_CORPUS_DIR) + "/manifest.tsv"))
            GTEST_SKIP() << "no corpus at " << LZH_CORPUS_DIR;
        LzhviewTest::SetUp();
        archives_ = ReadManifest(std::string(LZH_CORPUS_DIR) + "/manifest.tsv");
    }
    std::vector<ManifestArchive> archives_;
};

TEST_F(Corpus, EveryArchiveListsOrSaysWhyAndNothingCrashes) {
    std::set<std::string> archives;
    // The set folds repeated names, so lzhview runs once per archive and output form.
    for (const ManifestArchive& a : archives_) archives.insert(a.archive);
    std::set<std::string> readable = FullyReadable(archives_);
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
        // The JSON array is expected to be opened even when the listing ends with exit code 1.
        EXPECT_EQ(json.out.front(), '[') << archive;
    }
}

TEST_F(Corpus, EveryReadableArchiveTestsClean) {
    for (const std::string& archive : FullyReadable(archives_)) {
        RunResult r = Run({"test", std::string(LZH_CORPUS_DIR) + "/" + archive});
        EXPECT_EQ(r.exitCode, 0) << archive << ":\n" << r.out << r.err;
    }
}

}  // namespace
}  // namespace lzhtest
