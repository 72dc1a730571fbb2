// Reads the Windows resources compiled from each program's resource script, as Windows reads them from the
// program file: the version information's numbers and strings, and the program icon.

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t iconType = 3;
constexpr std::uint16_t iconGroupType = 14;
constexpr std::uint16_t versionType = 16;

class Bytes
{
public:
    explicit Bytes(std::string data) : m_data(std::move(data)) {}

    std::size_t size() const { return m_data.size(); }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8); }
    std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }
    // A zero-terminated UTF-16 string; `at` moves past its terminator.
    std::u16string text(std::size_t &at) const
    {
        std::u16string result;
        for (char16_t c = static_cast<char16_t>(u16(at)); c != 0; c = static_cast<char16_t>(u16(at))) {
            result.push_back(c);
            at += 2;
        }
        at += 2;
        return result;
    }
    Bytes part(std::size_t at, std::size_t length) const
    {
        if (at + length > m_data.size())
            throw std::out_of_range("past the end");
        return Bytes(m_data.substr(at, length));
    }

private:
    unsigned byte(std::size_t at) const
    {
        if (at >= m_data.size())
            throw std::out_of_range("past the end");
        return static_cast<unsigned char>(m_data[at]);
    }

    std::string m_data;
};

std::size_t aligned(std::size_t at)
{
    return (at + 3) & ~std::size_t{3};
}

struct Resource
{
    std::uint16_t type = 0; // 0 where the type is named rather than numbered
    std::uint16_t id = 0;   // 0 where the resource is named rather than numbered
    std::uint16_t language = 0;
    Bytes data{""};
};

// A type or a name: 0xFFFF and a number, or a zero-terminated UTF-16 name (returned as 0).
std::uint16_t numberOrName(const Bytes &file, std::size_t &at)
{
    if (file.u16(at) == 0xFFFF) {
        const std::uint16_t number = file.u16(at + 2);
        at += 4;
        return number;
    }
    file.text(at);
    return 0;
}

// The resources of a .res file, each with its header's type, name and language.
std::vector<Resource> readResources(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    const Bytes file(std::string(std::istreambuf_iterator<char>(in), {}));
    std::vector<Resource> resources;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::uint32_t dataSize = file.u32(at);
        const std::uint32_t headerSize = file.u32(at + 4);
        std::size_t field = at + 8;
        Resource resource;
        resource.type = numberOrName(file, field);
        resource.id = numberOrName(file, field);
        field = aligned(field);
        resource.language = file.u16(field + 6); // after the data version and the memory flags
        resource.data = file.part(at + headerSize, dataSize);
        if (dataSize > 0)
            resources.push_back(resource);
        at = aligned(at + headerSize + dataSize);
    }
    return resources;
}

// One node of the version information: a key, a value and the nodes below it.
struct VersionNode
{
    std::u16string key;
    Bytes value{""};
    std::vector<VersionNode> children;

    const VersionNode *child(const std::u16string &name) const
    {
        for (const VersionNode &node : children) {
            if (node.key == name)
                return &node;
        }
        return nullptr;
    }
    std::u16string text() const
    {
        std::size_t at = 0;
        return value.size() == 0 ? std::u16string() : value.text(at);
    }
};

VersionNode readVersionNode(const Bytes &block, std::size_t at, std::size_t &end)
{
    const std::uint16_t length = block.u16(at);
    const std::uint16_t valueLength = block.u16(at + 2);
    const bool isText = block.u16(at + 4) == 1;
    std::size_t field = at + 6;
    VersionNode node;
    node.key = block.text(field);
    field = aligned(field);
    const std::size_t valueBytes = isText ? valueLength * std::size_t{2} : valueLength;
    node.value = block.part(field, valueBytes);
    end = at + length;
    for (field = aligned(field + valueBytes); field < end;) {
        std::size_t childEnd = 0;
        node.children.push_back(readVersionNode(block, field, childEnd));
        field = aligned(childEnd);
    }
    return node;
}

struct ProgramResources
{
    const char *name;
    std::uint16_t language;
    std::u16string stringTable; // the language and Unicode, in hex
    std::uint16_t fileVersion[4];
    std::uint16_t productVersion[4];
    std::u16string fileVersionText;
    std::u16string productVersionText;
    std::u16string description;
    std::u16string productName;
    std::u16string fileName;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const ProgramResources &row, std::ostream *out)
{
    *out << row.name;
}

class WindowsResources : public testing::TestWithParam<ProgramResources>
{
protected:
    std::vector<Resource> resources() const
    {
        return readResources(std::string(VESSIK_RESOURCES_DIR) + "/" + GetParam().name + ".res");
    }

    static std::optional<Resource> only(const std::vector<Resource> &resources, std::uint16_t type)
    {
        std::optional<Resource> found;
        for (const Resource &resource : resources) {
            if (resource.type == type) {
                if (found)
                    return std::nullopt;
                found = resource;
            }
        }
        return found;
    }
};

TEST_P(WindowsResources, VersionInformationCarriesBothVersions)
{
    const ProgramResources &row = GetParam();
    const std::optional<Resource> version = only(resources(), versionType);
    ASSERT_TRUE(version) << "one version resource";
    EXPECT_EQ(version->id, 1);
    EXPECT_EQ(version->language, row.language);

    std::size_t end = 0;
    const VersionNode root = readVersionNode(version->data, 0, end);
    EXPECT_EQ(root.key, u"VS_VERSION_INFO");
    const Bytes &fixed = root.value;
    ASSERT_EQ(fixed.size(), 52u);
    EXPECT_EQ(fixed.u32(0), 0xFEEF04BDu);
    EXPECT_EQ(fixed.u16(10), row.fileVersion[0]);
    EXPECT_EQ(fixed.u16(8), row.fileVersion[1]);
    EXPECT_EQ(fixed.u16(14), row.fileVersion[2]);
    EXPECT_EQ(fixed.u16(12), row.fileVersion[3]);
    EXPECT_EQ(fixed.u16(18), row.productVersion[0]);
    EXPECT_EQ(fixed.u16(16), row.productVersion[1]);
    EXPECT_EQ(fixed.u16(22), row.productVersion[2]);
    EXPECT_EQ(fixed.u16(20), row.productVersion[3]);
    EXPECT_EQ(fixed.u32(32), 0x40004u) << "for 32-bit Windows and later";
    EXPECT_EQ(fixed.u32(36), 1u) << "an application";

    const VersionNode *strings = root.child(u"StringFileInfo");
    ASSERT_TRUE(strings);
    const VersionNode *table = strings->child(row.stringTable);
    ASSERT_TRUE(table) << "a string table for the program's language";
    const auto value = [table](const std::u16string &key) {
        const VersionNode *node = table->child(key);
        return node ? node->text() : u"(missing)";
    };
    EXPECT_EQ(value(u"FileVersion"), row.fileVersionText);
    EXPECT_EQ(value(u"ProductVersion"), row.productVersionText);
    EXPECT_EQ(value(u"FileDescription"), row.description);
    EXPECT_EQ(value(u"ProductName"), row.productName);
    EXPECT_EQ(value(u"OriginalFilename"), row.fileName);
    EXPECT_EQ(value(u"CompanyName"), u"Vessik Soft");

    const VersionNode *variables = root.child(u"VarFileInfo");
    ASSERT_TRUE(variables);
    const VersionNode *translation = variables->child(u"Translation");
    ASSERT_TRUE(translation);
    ASSERT_EQ(translation->value.size(), 4u);
    EXPECT_EQ(translation->value.u16(0), row.language);
    EXPECT_EQ(translation->value.u16(2), 1200) << "Unicode";
}

TEST_P(WindowsResources, ProgramIconIsTheFirstIconAt32Pixels)
{
    const std::vector<Resource> all = resources();
    const std::optional<Resource> group = only(all, iconGroupType);
    ASSERT_TRUE(group) << "one icon group";
    EXPECT_EQ(group->id, 1) << "the program file's own icon is the first one";
    const Bytes &directory = group->data;
    ASSERT_GE(directory.size(), 6u + 14u);
    EXPECT_EQ(directory.u16(2), 1) << "an icon, not a cursor";
    ASSERT_EQ(directory.u16(4), 1) << "one picture";
    EXPECT_EQ(directory.u16(6), 0x2020) << "32 x 32 pixels";
    const std::uint16_t pictureId = directory.u16(6 + 12);

    const std::optional<Resource> picture = only(all, iconType);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->id, pictureId);
    const Bytes &bitmap = picture->data;
    ASSERT_GE(bitmap.size(), 40u);
    EXPECT_EQ(bitmap.u32(0), 40u) << "a bitmap header";
    EXPECT_EQ(bitmap.u32(4), 32u);
    EXPECT_EQ(bitmap.u32(8), 64u) << "32 rows of colours and 32 of the mask";
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsResources,
                         testing::Values(ProgramResources{"Tovrin",
                                                          0x0409,
                                                          u"040904B0",
                                                          {1, 0, 1, 24},
                                                          {1, 0, 0, 0},
                                                          u"1.0.1.24",
                                                          u"1.0.0.0",
                                                          u"Tovrin line cipher tool",
                                                          u"Vessik Soft",
                                                          u"Tovrin.exe"},
                                         ProgramResources{"Encoder",
                                                          0x0419,
                                                          u"041904B0",
                                                          {1, 0, 0, 9},
                                                          {1, 0, 0, 0},
                                                          u"1.0.0.9",
                                                          u"1.0.0.0",
                                                          u"Кодировщик по квадрату алфавитов",
                                                          u"Тарвелин",
                                                          u"Encoder.exe"}),
                         [](const testing::TestParamInfo<ProgramResources> &row) {
                             return std::string(row.param.name);
                         });

} // namespace
