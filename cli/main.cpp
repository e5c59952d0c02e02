// lzhview: lists, extracts and tests LZH archives through the lzhfilter
// library, loaded the way a host loads it.
#include <CLI/CLI.hpp>

#include "cli/commands.h"

// Declares the options, parses the command line into the variables below, then hands them to one
// Run function, whose result becomes the exit code. CLI11 keeps references to the bound variables,
// so each must still be alive when parse fills it; none may move into a narrower scope.
int main(int argc, char** argv) {
    using namespace lzhview;
    CLI::App app{"lzhview - list, extract and test LZH (LHA) archives through the lzhfilter library", "lzhview"};
    app.set_version_flag("--version", std::string("lzhview ") + LZH_VERSION);
    // Exactly one subcommand: none at all is a parse error and ends with kExitUsage.
    app.require_subcommand(1);
    // Lets a common option stand after the subcommand too, as in lzhview list --sfx FILE.
    // Subcommands take this setting over when they are added, so it must come before the first
    // add_subcommand.
    app.fallthrough();

    CommonOptions common;
    app.add_option("--library", common.library,
                   "Filter library to load (default: $LZHFILTER_LIBRARY, else ../lib/liblzhfilter.so beside the "
                   "program's folder, else the build's library)");
    // The option's handle is kept because the string alone cannot tell, after parsing, whether the
    // user gave it.
    CLI::Option* nameEncoding = app.add_option(
        "--name-encoding", common.nameEncoding,
        "Encoding of every member name, any name iconv knows (default: each name on its own, UTF-8 where it is "
        "valid UTF-8, else CP932)");
    app.add_flag("--sfx", common.selfExtracting,
                 "Open archives as self-extracting programs (file type 1814), whatever their names");

    // Held apart from common.library; it stays empty when no LIBRARY is given, and RunInfo gets
    // both.
    std::string infoLibrary;
    CLI::App* info = app.add_subcommand("info", "Show the filter's answers to its information queries");
    info->add_option("LIBRARY", infoLibrary, "Filter library to query (overrides --library)");

    ListOptions list;
    CLI::App* listCommand = app.add_subcommand("list", "List the members of archives");
    listCommand->add_option("ARCHIVE", list.archives, "Archives to list ('-': standard input)")->required();
    listCommand->add_flag("--json", list.json, "Print the listing as JSON (with every field -v shows)");
    listCommand->add_flag("-v,--verbose", list.verbose,
                          "Also show each member's method, packed size, ratio, CRC, header level, system, "
                          "attributes or Unix mode, and its stored Unix time");

    ExtractOptions extract;
    CLI::App* extractCommand = app.add_subcommand("extract", "Extract members of an archive");
    // Positionals fill in the order they are added, so the first word is the archive and those
    // after it are members; swapping the two calls would change the command line.
    extractCommand->add_option("ARCHIVE", extract.archive, "Archive to extract from ('-': standard input)")->required();
    extractCommand->add_option("MEMBER", extract.members,
                               "Members to extract: shell patterns on their paths as listed, a folder's path "
                               "picking what is below it (default: all)");
    extractCommand->add_option("-C,--directory", extract.directory, "Folder to extract into (default: .)");
    extractCommand->add_flag("--stdout", extract.toStdout, "Write the members' bytes to standard output");
    extractCommand->add_flag("--force", extract.force, "Replace files that exist");
    const std::string jobsHelp = "Members extracted at once, each by a filter context on a thread of its own "
                                 "(default: one per processor, at most 8)";
    // A count outside 1 to 256, 0 included, is refused while parsing, so RunExtract sees a number
    // in range or the struct's default.
    extractCommand->add_option("-j,--jobs", extract.jobs, jobsHelp)->check(CLI::Range(1u, 256u));
    extractCommand->add_flag("-v,--verbose", extract.verbose,
                             "Name each member once it is extracted whole (on standard error with --stdout)");

    TestOptions test;
    CLI::App* testCommand = app.add_subcommand("test", "Decode every member and check its CRC-16");
    testCommand->add_option("ARCHIVE", test.archives, "Archives to test ('-': standard input)")->required();
    testCommand->add_option("-j,--jobs", test.jobs, "Members decoded at once (default: one per processor, at most 8)")
        ->check(CLI::Range(1u, 256u));
    testCommand->add_flag("-q,--quiet", test.quiet, "Print only the members that failed, each with its archive");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; wrong usage with 2.
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }
    // count() has its final value only after parse, so this cannot move up to the option's
    // declaration.
    common.nameEncodingChosen = nameEncoding->count() > 0;

    // After a successful parse one of these four is true, since a subcommand is required; a new
    // subcommand needs its own line here.
    if (info->parsed()) return RunInfo(common, infoLibrary);
    if (listCommand->parsed()) return RunList(common, list);
    if (extractCommand->parsed()) return RunExtract(common, extract);
    if (testCommand->parsed()) return RunTest(common, test);
    return kExitUsage;
}
