// The desktop entry hands the application every file the supported-image test accepts.

#include "file_access/image_file.h"
#include "test_support/test_support.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace lumvexa {
namespace {

// Cuts each line at its first '=', so a value may contain more of them. Lines without one, such as
// group headers, are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> desktop_entry()
{
    std::istringstream lines(testing::read_text(fs::path(LUMVEXA_PACKAGING_DIR) / "lumvexa.desktop"));
    std::map<std::string, std::string> keys;
    std::string line;
    while (std::getline(lines, line)) {
        auto const equals = line.find('=');
        if (equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

TEST(DesktopEntry, OpensEverySupportedImageType)
{
    // Not const, because operator[] adds a missing key as an empty string, which then fails the
    // comparison below.
    auto keys = desktop_entry();
    EXPECT_EQ(keys["Exec"], "lumvexa %F");
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Icon"], "lumvexa");
    std::set<std::string> listed;
    std::istringstream types(keys["MimeType"]);
    // A ';' at the end of the list adds no empty entry.
    for (std::string type; std::getline(types, type, ';');)
        listed.insert(type);
    for (auto const* extension : { "jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "ico", "webp", "heic", "heif" }) {
        std::string const name = std::string("x.") + extension;
        ASSERT_TRUE(has_supported_image_name(name));
        // No file data is passed, so GIO guesses from the name alone. The returned string belongs
        // to the caller, hence g_free.
        std::unique_ptr<gchar, decltype(&g_free)> const type(g_content_type_guess(name.c_str(), nullptr, 0, nullptr), &g_free);
        std::unique_ptr<gchar, decltype(&g_free)> const mime(g_content_type_get_mime_type(type.get()), &g_free);
        EXPECT_TRUE(listed.contains(mime.get())) << name << " is " << mime.get();
    }
}

TEST(DesktopEntry, InstallsTheIconAtEachSize)
{
    for (int size : { 32, 128, 256 }) {
        auto const png = testing::read_text(fs::path(LUMVEXA_PACKAGING_DIR) / "icons" / ("lumvexa-" + std::to_string(size) + ".png"));
        // 8 bytes of signature, 4 of length and 4 of chunk type put the width at 16 and the height
        // at 20, ending at byte 24.
        ASSERT_GE(png.size(), 24u) << size;
        // The PNG header's width and height, big-endian, after the signature and the chunk head.
        auto const word = [&](std::size_t at) {
            // The cast to unsigned char keeps bytes above 127 from being sign-extended; 0, 0, 1, 0
            // gives 256.
            return (unsigned(static_cast<unsigned char>(png[at])) << 24) | (unsigned(static_cast<unsigned char>(png[at + 1])) << 16)
                | (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) | unsigned(static_cast<unsigned char>(png[at + 3]));
        };
        EXPECT_EQ(word(16), unsigned(size));
        EXPECT_EQ(word(20), unsigned(size));
    }
}

} // namespace
} // namespace lumvexa
