/*
 * Checks the command-line parser from argument list to request or error, and the readers of sizes,
 * limits and numbers on their own. The fixture fills a temporary folder with small files and links
 * and uses it as the base directory. One helper turns the parsed request into JSON and compares
 * just the members a row names; the other compares the whole error. Rows with two faults fix which
 * of them is reported, so they guard the order of steps in the command parsers.
 */
#include "automation/arguments.h"

#include "automation/json_text.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace lumvexa::cli {
namespace {

namespace fs = std::filesystem;
using lumvexa::testing::TempDir;
using lumvexa::testing::write_text;

class Arguments : public ::testing::Test {
protected:
    // Ten plain files let the board tests go one past the limit of nine paths. Their content is a
    // single letter, so the rows that accept them also show that parsing does not need real image
    // data.
    Arguments()
    {
        for (char const* name : { "a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png", "h.png", "i.png", "j.png" })
            write_text(m_dir / name, "x");
        fs::create_directories(m_dir / "F");
        fs::create_symlink(m_dir / "a.png", m_dir / "link.png");
        // gone.png is never created, so this link exists but leads nowhere, while link.png leads
        // to a regular file.
        fs::create_symlink(m_dir / "gone.png", m_dir / "dangling.png");
    }

    // Builds a new invocation for each call because the parser edits the one it is given. With the
    // temporary folder as base directory, a name such as a.png resolves there and not in the
    // working directory of the test run.
    Parsed<AutomationRequest> parse(std::vector<std::string> args) const
    {
        CliInvocation invocation { std::move(args), m_dir.path().string(), {}, {} };
        return parse_cli_arguments(invocation);
    }

    // For an empty name the result is the folder with a trailing slash, the same text the parser
    // produces for an empty path. The rows with an empty name or an embedded NUL depend on that.
    std::string at(std::string_view name) const { return (m_dir / name).string(); }

    // Every member of `expected` (JSON text, paths written as $/name) equals the request file's.
    void expect_request(std::vector<std::string> const& args, std::string expected) const
    {
        SCOPED_TRACE(::testing::PrintToString(args));
        // Only the dollar sign is replaced and the slash stays, so `$/a.png` becomes the folder's
        // path followed by `/a.png`.
        for (size_t i; (i = expected.find("$/")) != std::string::npos;)
            expected.replace(i, 1, m_dir.path().string());
        auto const request = parse(args);
        // A failed ASSERT leaves just this helper, before value() is called on an error. The
        // calling test goes on with its next row, and the trace above tells which argument list
        // failed.
        ASSERT_TRUE(request.has_value()) << request.error().message;
        auto const actual = parse_json(request_text(request.value()).value()).value();
        auto const wanted = parse_json(expected).value();
        // The loop walks the expected members, not the actual ones, so a member that a row leaves
        // out is not checked. A changed default is caught only by rows that name it.
        for (auto it = wanted.begin(); it != wanted.end(); ++it)
            EXPECT_EQ(actual[it.key()], it.value()) << it.key();
    }

    // The error is compared as a whole, path included. Leaving out the last argument therefore
    // asserts that the error carries no path.
    void expect_error(std::vector<std::string> const& args, std::string command, std::string code, std::string message,
        std::optional<std::string> path = {}) const
    {
        SCOPED_TRACE(::testing::PrintToString(args));
        auto const request = parse(args);
        ASSERT_FALSE(request.has_value());
        CliError expected { std::move(command), std::move(code), std::move(message), std::move(path) };
        EXPECT_EQ(request.error(), expected) << request.error().message;
    }

    TempDir m_dir;
};

// Joining works on the text alone: `..` and `~` stay as written, an absolute path replaces the
// base, and a base of `/` does not get a second slash.
TEST(ArgumentPaths, ResolveAgainstTheBaseWithoutNormalising)
{
    EXPECT_EQ(resolve_cli_path("/w", "a.png"), "/w/a.png");
    EXPECT_EQ(resolve_cli_path("/w", "../b.png"), "/w/../b.png");
    EXPECT_EQ(resolve_cli_path("/", "a.png"), "/a.png");
    EXPECT_EQ(resolve_cli_path("/w", ""), "/w/");
    EXPECT_EQ(resolve_cli_path("/w", "/abs"), "/abs");
    EXPECT_EQ(resolve_cli_path(".", "out"), "./out");
    EXPECT_EQ(resolve_cli_path("/w", "~/x"), "/w/~/x");
    // The base may hold bytes that are not UTF-8. Here FF comes out as EF BF BD, which is U+FFFD
    // in UTF-8.
    EXPECT_EQ(resolve_output_path("/w\xFF", "o.png"), "/w\xEF\xBF\xBD/o.png");
}

TEST_F(Arguments, GlobalOptionsStandAnywhere)
{
    // Global options count before, between and after the command's own, and the last one wins:
    // --no-wait followed by --wait gives true.
    expect_request({ "--no-wait", "show", "--folder", "F", "--wait" }, R"({"wait":true,"folder":"$/F"})");
    expect_request({ "show", "--json", "--image", "a.png", "--no-focus" }, R"({"json":true,"focus":false,"image":"$/a.png"})");
    // The word show is the value of --output-dir here, so the command is compare. No folder of
    // that name exists, which is allowed.
    expect_request({ "--output-dir", "show", "compare", "--a", "a.png", "--b", "b.png" }, R"({"command":"compare","output_dir":"$/show"})");
    expect_request({ "--label", " x y!", "--output-dir", "new/out", "show", "--image", "a.png", "--label", "z" },
        R"({"label":"z","output_dir":"$/new/out"})");
    // --json is taken out before the board parser sees the list, so a.png and b.png become
    // neighbours and both belong to --images.
    expect_request({ "board", "--images", "a.png", "--json", "b.png" }, R"({"command":"board","images":["$/a.png","$/b.png"]})");
    // The search for the command word steps over --json as if it were the label, which is why the
    // error can name show. The second pass then refuses an option in the place of a value.
    expect_error({ "--label", "--json", "show" }, "show", "missing_value", "--label requires a value.");
    // Once --json has been stripped, --image is the last argument and has nothing after it.
    expect_error({ "show", "--image", "--json" }, "show", "missing_value", "--image requires a value.");
    expect_error({ "show", "--output-dir", "a.png" }, "show", "invalid_output_dir", "--output-dir must be a directory.", at("a.png"));
    // Both the command and the directory are wrong; the directory is checked first.
    expect_error({ "nope", "--output-dir", "a.png" }, "nope", "invalid_output_dir", "--output-dir must be a directory.", at("a.png"));
    // A single dash does not make an option in the search for the command word, so `-x` is taken
    // as the command and fails at the lookup. The empty string goes the same way.
    expect_error({ "-x" }, "-x", "unknown_command", "Unknown Lumvexa CLI command: -x");
    expect_error({ "" }, "", "unknown_command", "Unknown Lumvexa CLI command: ");
}

TEST_F(Arguments, OptionValues)
{
    // A lone dash and an empty string are proper values, whereas `--x` further down counts as a
    // missing value.
    expect_request({ "show", "--folder", "F", "--select", "-" }, R"({"select":"-"})");
    expect_request({ "show", "--folder", "F", "--select", "" }, R"({"select":""})");
    expect_request({ "show", "--image", "link.png" }, R"({"image":"$/link.png"})");
    expect_error({ "show", "--folder", "F", "--select", "--x" }, "show", "missing_value", "--select requires a value.");
    // The check follows the link, so a link without a target counts as a missing file, and the
    // error names the link.
    expect_error({ "show", "--image", "dangling.png" }, "show", "path_not_found", "Image path does not exist.", at("dangling.png"));
    // These entries exist but are not regular files, so they get a different message from a
    // missing path. The .png and .jpg names show that the extension does not help. The empty name
    // resolves to the base folder itself, which is a directory.
    ASSERT_EQ(::mkfifo(at("fifo.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", at("null.png"));
    fs::create_directory(at("folder.jpg"));
    for (char const* other : { "F", "folder.jpg", "fifo.png", "null.png", "" })
        expect_error({ "pin", "--image", other }, "pin", "path_not_found", "Image path is not a regular file.", at(other));
    expect_error({ "show", "--folder", "a.png" }, "show", "path_not_found", "Directory path does not exist.", at("a.png"));
    // For --folder the empty value is accepted, because it resolves to the base folder with a
    // trailing slash.
    expect_request({ "show", "--folder", "" }, R"({"folder":"$/"})");
    // One --image is consumed and the second is left over. Unlike the repeated --label, a repeated
    // command option is an error.
    expect_error({ "show", "--image", "a.png", "--image", "b.png" }, "show", "unknown_argument", "Unknown argument: --image");
    // The explicit length of 7 keeps the NUL and the x behind it; without it the string would end
    // at a.png, which exists. The path must not be cut at the NUL, and the error must return all
    // of its bytes.
    expect_error({ "show", "--image", std::string("a.png\0x", 7) }, "show", "path_not_found", "Image path does not exist.",
        at("") + std::string("a.png\0x", 7));
}

TEST(OptionParsers, Sizes)
{
    // A row with a size expects success and its message is null. A row without one expects
    // invalid_size with the given message.
    struct Row {
        char const* text;
        std::optional<WindowSize> size;
        char const* message;
    };
    // The text is split at the first lowercase x, so 420x300x2 has the height `300x2`, which is no
    // integer. Each side is an unsigned 32-bit number with an optional plus: 4294967295 passes,
    // and one more is reported as not an integer. Zero is an integer and gets its own message.
    Row const rows[] = {
        { "420x300", WindowSize { 420, 300 }, nullptr },
        { "+420x+300", WindowSize { 420, 300 }, nullptr },
        { "4294967295x1", WindowSize { 4294967295u, 1 }, nullptr },
        { "420X300", {}, "--size must use <width>x<height>, such as 420x300." },
        { "420", {}, "--size must use <width>x<height>, such as 420x300." },
        { "x300", {}, "--size width must be an integer." },
        { "-1x300", {}, "--size width must be an integer." },
        { "4294967296x1", {}, "--size width must be an integer." },
        { "420x", {}, "--size height must be an integer." },
        { "420x300x2", {}, "--size height must be an integer." },
        { "0x300", {}, "--size width and height must be greater than zero." },
        { "420x0", {}, "--size width and height must be greater than zero." },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.text);
        auto const size = parse_size(row.text);
        if (row.size) {
            ASSERT_TRUE(size.has_value());
            EXPECT_EQ(size.value(), *row.size);
        } else {
            ASSERT_FALSE(size.has_value());
            EXPECT_EQ(size.error(), (CliError { "pin", "invalid_size", row.message, {} }));
        }
    }
}

TEST(OptionParsers, Limits)
{
    // One leading plus and any leading zeros are accepted.
    EXPECT_EQ(parse_limit("board", "+9", 9).value(), 9u);
    EXPECT_EQ(parse_limit("board", "0009", 9).value(), 9u);
    EXPECT_EQ(parse_limit("dir-compare", "18446744073709551615", UINT64_MAX).value(), UINT64_MAX);
    // 18446744073709551616 is UINT64_MAX plus one. It does not fit, so it fails as not an integer
    // and not as out of range.
    for (char const* text : { "-1", "1.5", "", "+", "-", "18446744073709551616", " 1", "++1" })
        EXPECT_EQ(parse_limit("board", text, 9).error().message, "--limit must be an integer.") << text;
    EXPECT_EQ(parse_limit("board", "0", 9).error().message, "--limit must be between 1 and 9.");
    EXPECT_EQ(parse_limit("board", "10", 9).error().message, "--limit must be between 1 and 9.");
    // With the largest 64-bit value as maximum, zero is the one integer still out of range, and
    // the message prints that maximum in full.
    EXPECT_EQ(parse_limit("dir-compare", "0", UINT64_MAX).error(),
        (CliError { "dir-compare", "invalid_limit", "--limit must be between 1 and 18446744073709551615.", {} }));
}

TEST(OptionParsers, Numbers)
{
    // The comparison is exact, so 1e-1 must give the same double as the literal 0.1.
    for (auto [text, value] : { std::pair { "0", 0.0 }, { "1", 1.0 }, { "0.25", 0.25 }, { ".5", 0.5 }, { "1e-1", 0.1 }, { "1.", 1.0 } })
        EXPECT_EQ(parse_opacity(text).value(), value) << text;
    // Negative zero equals zero and is therefore in range. EXPECT_EQ could not tell the two apart,
    // so the sign bit is tested.
    EXPECT_TRUE(std::signbit(parse_opacity("-0").value()));
    // Infinity and NaN are read as numbers and then fail the range, hence the range message and
    // not the one for malformed text.
    for (char const* text : { "1.01", "-0.1", "inf", "nan", "-NaN" })
        EXPECT_EQ(parse_opacity(text).error().message, "--opacity must be between 0.0 and 1.0.") << text;
    for (char const* text : { "abc", "50%", "", ".", "1e", "0x1", " 1", "1_0", "e5" })
        EXPECT_EQ(parse_opacity(text).error(), (CliError { "pin", "invalid_opacity", "--opacity must be a number.", {} })) << text;
    // Zoom has no range: negative values pass, and 1e999, too large for a double, becomes infinity
    // instead of an error.
    for (auto [text, value] : { std::pair { "-3", -3.0 }, { "0", 0.0 }, { "1e3", 1000.0 }, { "+2.5E+1", 25.0 }, { "1e999", HUGE_VAL } })
        EXPECT_EQ(parse_zoom(text).value(), value) << text;
    EXPECT_TRUE(std::isinf(parse_zoom("-Infinity").value()));
    // NaN is unequal to itself, so an equality check would fail here.
    EXPECT_TRUE(std::isnan(parse_zoom("NAN").value()));
    EXPECT_EQ(parse_zoom("2x").error(), (CliError { "show", "invalid_zoom", "--zoom must be a number.", {} }));
}

TEST_F(Arguments, Show)
{
    // Members that were not given are written as null, not left out.
    expect_request({ "show", "--folder", "F", "--select", "a.png", "--view", "actual" },
        R"({"command":"show","image":null,"folder":"$/F","select":"a.png","view":"actual","zoom":null})");
    expect_request({ "show", "--image", "a.png", "--zoom", "0" }, R"({"zoom":0.0,"view":"fit"})");
    expect_request({ "show", "--image", "a.png", "--zoom", "-1" }, R"({"zoom":-1.0})");
    // JSON has no infinity, so the request text holds null, just as it does when --zoom is absent.
    expect_request({ "show", "--image", "a.png", "--zoom", "inf" }, R"({"zoom":null})");
    // Neither --image nor --folder is given either, but the leftover argument is reported first.
    expect_error({ "show", "pic.png" }, "show", "unknown_argument", "Unknown argument: pic.png");
    expect_error({ "show" }, "show", "invalid_arguments", "Pass exactly one of --image or --folder.");
    expect_error({ "show", "--image", "a.png", "--folder", "F" }, "show", "invalid_arguments", "Pass exactly one of --image or --folder.");
    expect_error({ "show", "--image", "a.png", "--zoom", "abc" }, "show", "invalid_zoom", "--zoom must be a number.");
    // A bad --view is reported under `unknown`, not under the command's name. A bad --mode behaves
    // the same way in the compare test.
    expect_error({ "show", "--image", "a.png", "--view", "big" }, "unknown", "invalid_view", "--view must be fit, actual, or center.");
    expect_error({ "show", "--image", "a.png", "--view", "Fit" }, "unknown", "invalid_view", "--view must be fit, actual, or center.");
}

TEST_F(Arguments, Compare)
{
    // A repeated switch is no error: both copies of --fit are removed, otherwise the second would
    // be left over.
    expect_request({ "compare", "--a", "a.png", "--b", "b.png", "--metrics", "--fit", "--fit" },
        R"({"a_path":"$/a.png","b_path":"$/b.png","mode":"side-by-side","fit":true,"snapshot":false,"board":false,"metrics":true})");
    expect_error({ "compare", "--a", "a.png" }, "compare", "missing_argument", "--b is required.");
    // Both paths are missing, and the one for --a is reported because it is taken first.
    expect_error({ "compare", "--a", "x.png", "--b", "nope" }, "compare", "path_not_found", "Image path does not exist.", at("x.png"));
    expect_error({ "compare", "--a", "a.png", "--b", "b.png", "--mode", "blend" }, "unknown", "invalid_mode",
        "--mode must be side-by-side, difference, or overlay.");
    // A switch takes no value, so `true` stays behind as a leftover.
    expect_error({ "compare", "--a", "a.png", "--b", "b.png", "--fit", "true" }, "compare", "unknown_argument", "Unknown argument: true");
}

TEST_F(Arguments, Pin)
{
    expect_request({ "pin", "--clipboard" },
        R"({"image":null,"clipboard":true,"current":false,"source":null,"position":"top-right","size":null,"opacity":1.0,"always_on_top":true})");
    expect_request({ "pin", "--current", "--source", "compare-result", "--position", "center", "--size", "420x300", "--opacity", "0.5",
                       "--always-on-top", "false" },
        R"({"current":true,"source":"compare-result","position":"center","size":{"width":420,"height":300},"opacity":0.5,"always_on_top":false})");
    // An opacity of 7 is out of range, but the number of sources is checked before the opacity is
    // read.
    expect_error({ "pin", "--clipboard", "--current", "--opacity", "7" }, "pin", "invalid_arguments",
        "Pass exactly one of --image, --clipboard, or --current.");
    expect_error({ "pin", "--image", "a.png", "--clipboard" }, "pin", "invalid_arguments", "Pass exactly one of --image, --clipboard, or --current.");
    // --always-on-top is not a switch. It needs the word true or false, in lower case as the next
    // rows show.
    expect_error({ "pin", "--clipboard", "--always-on-top" }, "pin", "missing_value", "--always-on-top requires a value.");
    expect_error({ "pin", "--clipboard", "--always-on-top", "yes" }, "pin", "invalid_boolean", "--always-on-top must be true or false.");
    expect_error({ "pin", "--clipboard", "--always-on-top", "TRUE" }, "pin", "invalid_boolean", "--always-on-top must be true or false.");
    expect_error({ "pin", "--clipboard", "--position", "top_left" }, "pin", "invalid_position",
        "--position must be top-left, top-right, bottom-left, bottom-right, or center.");
    expect_error({ "pin", "--clipboard", "--source", "board" }, "pin", "invalid_source",
        "--source must be browse, compare-a, compare-b, compare-result, or free-compare.");
}

TEST_F(Arguments, Board)
{
    expect_request({ "board", "--images", "a.png", "b.png", "c.png" }, R"({"images":["$/a.png","$/b.png","$/c.png"],"folder":null})");
    // A folder alone shows the defaults: append is true unless --replace is given, and sync_pan is
    // null until --sync-pan sets it to on or off.
    expect_request({ "board", "--folder", "F" },
        R"({"images":[],"folder":"$/F","limit":9,"append":true,"replace":false,"sync_pan":null,"view":"fit","snapshot":false})");
    expect_request({ "board", "--folder", "F", "--replace", "--sync-pan", "off", "--limit", "+3" },
        R"({"append":false,"replace":true,"sync_pan":false,"limit":3})");
    expect_request({ "board", "--images", "a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png", "h.png", "i.png" },
        R"({"limit":9})");
    // The list after --images ends at the next option. b.png comes after the value of --view, so
    // no option claims it.
    expect_error({ "board", "--images", "a.png", "--view", "actual", "b.png" }, "board", "unknown_argument", "Unknown argument: b.png");
    expect_error({ "board", "--images" }, "board", "missing_value", "--images requires at least one path.");
    // An empty list is an error in itself, even though --folder would be a valid source.
    expect_error({ "board", "--images", "--folder", "F" }, "board", "missing_value", "--images requires at least one path.");
    expect_error({ "board", "--images", "a.png", "--images", "b.png" }, "board", "unknown_argument", "Unknown argument: --images");
    expect_error({ "board", "--images", "a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png", "h.png", "i.png", "j.png" },
        "board", "too_many_images", "--images accepts at most 9 paths.");
    // There are ten paths and one is missing. Each path is checked before they are counted, so
    // x.png is reported and not the number.
    expect_error({ "board", "--images", "a.png", "b.png", "c.png", "x.png", "e.png", "f.png", "g.png", "h.png", "i.png", "j.png" },
        "board", "path_not_found", "Image path does not exist.", at("x.png"));
    // The limit is read before the paths are counted, so its fault hides the tenth path.
    expect_error({ "board", "--images", "a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png", "h.png", "i.png", "j.png", "--limit", "0" },
        "board", "invalid_limit", "--limit must be between 1 and 9.");
    expect_error({ "board", "--folder", "F", "--append", "--replace" }, "board", "invalid_arguments", "Pass only one of --append or --replace.");
    expect_error({ "board", "--folder", "F", "--limit", "10" }, "board", "invalid_limit", "--limit must be between 1 and 9.");
    expect_error({ "board", "--folder", "F", "--sync-pan", "true" }, "board", "invalid_sync_pan", "--sync-pan must be on or off.");
    expect_error({ "board", "--images", "a.png", "--folder", "F" }, "board", "invalid_arguments", "Pass exactly one of --images or --folder.");
    expect_error({ "board" }, "board", "invalid_arguments", "Pass exactly one of --images or --folder.");
}

TEST_F(Arguments, DirCompare)
{
    // The trailing slash of `F/` survives because paths are not normalised. The same folder may
    // stand on both sides.
    expect_request({ "dir-compare", "--a-dir", "F", "--b-dir", "F/" },
        R"({"a_dir":"$/F","b_dir":"$/F/","pairing":"sequence","start":"first","mode":"side-by-side","summary":false,"snapshot":false,"limit":null})");
    // 5000 passes because the maximum of nine belongs to board alone.
    expect_request({ "dir-compare", "--a-dir", "F", "--b-dir", "F", "--limit", "5000", "--pairing", "same-name", "--start", "first-missing" },
        R"({"limit":5000,"pairing":"same-name","start":"first-missing"})");
    expect_error({ "dir-compare", "--b-dir", "F" }, "dir-compare", "missing_argument", "--a-dir is required.");
    // a.png exists but is a file, and the message is still that the directory does not exist.
    expect_error({ "dir-compare", "--a-dir", "a.png", "--b-dir", "F" }, "dir-compare", "path_not_found", "Directory path does not exist.", at("a.png"));
    expect_error({ "dir-compare", "--a-dir", "F", "--b-dir", "F", "--limit", "0" }, "dir-compare", "invalid_limit",
        "--limit must be between 1 and 18446744073709551615.");
    expect_error({ "dir-compare", "--a-dir", "F", "--b-dir", "F", "--start", "last" }, "dir-compare", "invalid_start",
        "--start must be first, largest-diff, first-missing, or first-size-mismatch.");
    expect_error({ "dir-compare", "--a-dir", "F", "--b-dir", "F", "--pairing", "name" }, "dir-compare", "invalid_pairing",
        "--pairing must be sequence, same-name, or normalized-name.");
}

TEST_F(Arguments, Snapshot)
{
    // Nothing is required here; the bare command gives a png with the user interface included.
    expect_request({ "snapshot" }, R"({"workspace":null,"pin_id":null,"format":"png","include_ui":true,"output":null})");
    // The folders no/such are never created. An output path is resolved but not looked up.
    expect_request({ "snapshot", "--workspace", "pin", "--pin-id", "p1", "--include-ui", "false", "--output", "no/such/out.png" },
        R"({"workspace":"pin","pin_id":"p1","include_ui":false,"output":"$/no/such/out.png"})");
    // Without --workspace the rule is broken too, because --pin-id needs pin to be named outright.
    expect_error({ "snapshot", "--pin-id", "p1" }, "snapshot", "invalid_arguments", "--pin-id can only be used with --workspace pin.");
    expect_error({ "snapshot", "--format", "jpg" }, "snapshot", "invalid_format", "--format only supports png in the first phase.");
    expect_error({ "snapshot", "--include-ui" }, "snapshot", "missing_value", "--include-ui requires a value.");
    expect_error({ "snapshot", "--workspace", "Pin" }, "snapshot", "invalid_workspace", "--workspace must be browse, compare, free-compare, or pin.");
}

TEST_F(Arguments, ClipboardWatch)
{
    expect_request({ "clipboard-watch", "--pause", "--pause" }, R"({"action":"pause","shortcut":null,"position":null})");
    // An empty shortcut still counts as given. It selects configure and is written as an empty
    // string, not as null.
    expect_request({ "clipboard-watch", "--shortcut", "" }, R"({"action":"configure","shortcut":"","position":null})");
    expect_request({ "clipboard-watch", "--position", "auto" }, R"({"action":"configure","shortcut":null,"position":"auto"})");
    expect_error({ "clipboard-watch" }, "clipboard-watch", "missing_argument", "Pass --on, --off, --pause, --resume, --toggle, --shortcut, or --position.");
    expect_error({ "clipboard-watch", "--on", "--off" }, "clipboard-watch", "invalid_arguments",
        "Pass only one of --on, --off, --pause, --resume, or --toggle.");
    expect_error({ "clipboard-watch", "--on", "--shortcut", "X" }, "clipboard-watch", "invalid_arguments",
        "Use --shortcut/--position without --on/--off/--pause/--resume/--toggle.");
    // The position is wrong too, but the clash with --on is found first. The next row has the same
    // position alone and gets invalid_position.
    expect_error({ "clipboard-watch", "--on", "--position", "middle" }, "clipboard-watch", "invalid_arguments",
        "Use --shortcut/--position without --on/--off/--pause/--resume/--toggle.");
    expect_error({ "clipboard-watch", "--position", "middle" }, "clipboard-watch", "invalid_position",
        "--position must be auto, top-left, top-right, bottom-left, bottom-right, or center.");
    expect_error({ "clipboard-watch", "--toggle", "now" }, "clipboard-watch", "unknown_argument", "Unknown argument: now");
}

} // namespace
} // namespace lumvexa::cli
