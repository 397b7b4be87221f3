// The cube table driven by a random sequence of operations and values. A
// plain model of the table follows every operation; the data file saved at
// the end (and the packet at any point) is read back by a strict reader of
// the packet's fixed layout, and the file also by the library's parser; both
// must give exactly the model's fields and rows.
#include "cube/cube_table.h"
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/fuzz_input.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/fuzz_values.h"
#include "runtime/codepage.h"
#include "runtime/file_stream.h"
#include "runtime/process.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/ruzAzuruz.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

namespace vela::fuzz {
namespace {

using Cell = std::optional<std::string>; // the cell's text; none when null
using Row = std::vector<Cell>;

// Only fields that DefineField accepted get into the model, so an index into Model::fields is also
// the field position that SetFieldValue takes.
struct ModelField {
    std::string name;
    TFieldType type;
};

// What the table should hold: the stored rows, and apart from them the one row that is appended
// but not yet stored. Fields do not change once rows exist, so each row has exactly one cell per
// field, and the checks index rows by field position on that basis.
struct Model {
    std::vector<ModelField> fields;
    std::vector<Row> rows;
    std::optional<Row> pending;
    // Tells a row that took at least one value from an untouched one; a null that was set counts
    // as a value too.
    bool pendingSet = false;

    // The implicit end of an open row, as a further append, a merge or a save brings it about: the
    // row is stored if a value was set and dropped if not. An explicit PostRow follows another
    // rule and does not come through here.
    void FinishPending() {
        if (pending && pendingSet)
            rows.push_back(*pending);
        pending.reset();
    }
};

// ---- What a cell holds after SetFieldValue -----------------------------------

std::optional<std::int32_t> IntegerCell(const rt::Variant& value) {
    if (value.IsInteger()) {
        const std::int64_t wide = value.IntegerValue();
        // The range is tested in 64 bits before narrowing, so 2147483648 counts as not convertible
        // instead of turning into -2147483648.
        if (wide < std::numeric_limits<std::int32_t>::min() ||
            wide > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(wide);
    }
    std::int32_t result = 0;
    if (value.Kind() == rt::VariantKind::String)
        return rt::TryStrToInt(value.StringView(), result) ? std::optional(result) : std::nullopt;
    // Kinds other than integers and strings go through the run time's conversion; its error means
    // that the table must refuse the value as well.
    try {
        return rt::VariantToInt32(value);
    } catch (const rt::Exception&) {
        return std::nullopt;
    }
}

// Gives the text a string field should hold, or nullopt when the value has no text. The steps run
// in a fixed order: convert, cut at the first NUL, cut to the field size, then trim blanks at the
// end.
std::optional<std::string> TextCell(const rt::Variant& value) {
    std::string text;
    if (value.Kind() == rt::VariantKind::String) {
        text = value.StringView();
    } else if (value.IsInteger()) {
        text = std::to_string(value.IntegerValue());
    } else {
        try {
            text = rt::VariantToText(value);
        } catch (const rt::Exception&) {
            return std::nullopt;
        }
    }
    // Without a NUL, find gives npos and the first substr keeps the whole text. Both cuts come
    // before the trimming because they can bring a blank to the end: "ab", blank, NUL, "cd" is cut
    // to "ab" and a blank, and then trimmed to "ab".
    text = text.substr(0, text.find('\0')).substr(0, kStringFieldSize);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Empty for null and empty values, nullopt when the value does not convert.
std::optional<Cell> ExpectedCell(const ModelField& field, const rt::Variant& value) {
    // Two levels of optional are in play: this returns an engaged result that holds a null cell,
    // whereas nullopt would mean that the table has to reject the value.
    if (value.IsNull() || value.IsEmpty())
        return Cell();
    if (field.type == ftInteger) {
        const auto integer = IntegerCell(value);
        // The text is made anew from the number, so the cell is expected in plain decimal form
        // however the value spelled it.
        return integer ? std::optional<Cell>(std::to_string(*integer)) : std::nullopt;
    }
    // A text that ends up empty, such as one of blanks only, is still a cell with a value and not
    // a null; the packet must then show the attribute with an empty value.
    const auto text = TextCell(value);
    return text ? std::optional<Cell>(*text) : std::nullopt;
}

// ---- Reading the packet back -------------------------------------------------

struct PacketField {
    // Engaged only when the attribute was present, as is width below, so the defaulted comparison
    // also catches an attribute that is missing or one too many.
    std::optional<std::string> fieldname;
    std::string attrname, fieldtype;
    std::optional<std::string> width;
    bool operator==(const PacketField&) const = default;
};

// Rows keep their attributes as name and value pairs in written order, so comparing the vectors
// checks the order too. A null cell shows as a pair that is not there.
struct Packet {
    std::vector<PacketField> fields;
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
};

// A strict reader of the one layout the table writes: any other byte at any
// place is a fault. Attribute values come back unescaped, still in UTF-8.
class PacketReader {
public:
    // Both views point into the caller's buffer, which must outlive the reader; the packet that
    // Read returns holds its own strings.
    explicit PacketReader(std::string_view bytes) : rest_(bytes), all_(bytes) {}

    Packet Read() {
        Packet packet;
        Expect("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  "
               "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
        // A Skip that does not match consumes nothing, so the loop ends with the FIELDS end tag
        // still unread for the Expect after it.
        while (Skip("<FIELD ")) {
            PacketField field;
            auto [name, value] = Attribute();
            // fieldname is optional but has to come first; when it is absent, the attribute just
            // read must already be attrname.
            if (name == "fieldname") {
                field.fieldname = value;
                Expect(" ");
                std::tie(name, value) = Attribute();
            }
            Require(name == "attrname", "attrname");
            field.attrname = value;
            Expect(" fieldtype=\"");
            // The closing quote is part of each match, so a longer type name that merely starts
            // with i4 is refused. The comma runs Expect first, which fails on any type but string,
            // and only then yields the text.
            field.fieldtype = Skip("i4\"") ? "i4" : (Expect("string\""), "string");
            // An integer field has no WIDTH; if one were written, the Expect for the end of the
            // tag would fail on it.
            if (field.fieldtype == "string") {
                Expect(" ");
                std::tie(name, value) = Attribute();
                Require(name == "WIDTH", "WIDTH");
                field.width = value;
            }
            Expect("/>");
            packet.fields.push_back(std::move(field));
        }
        Expect("</FIELDS><PARAMS/></METADATA><ROWDATA>");
        // Matched without a blank after it, because a row whose cells are all null is written as a
        // bare ROW element with no attributes.
        while (Skip("<ROW")) {
            auto& row = packet.rows.emplace_back();
            // Each blank commits to an attribute, so a blank just before the end of the tag is a
            // fault.
            while (Skip(" "))
                row.push_back(Attribute());
            Expect("/>");
        }
        Expect("</ROWDATA></DATAPACKET>");
        Require(rest_.empty(), "end of the packet");
        return packet;
    }

private:
    // The offset reported is the number of bytes consumed so far. Callers rely on a failed check
    // not returning: Attribute, for one, goes on to use the position it found and the front of
    // rest_ without testing them again.
    void Require(bool condition, std::string_view what) {
        VELA_FUZZ_CHECK(condition, "packet broken at byte " +
                                       std::to_string(all_.size() - rest_.size()) + ", expecting " +
                                       std::string(what) + ": [" + std::string(all_) + "]");
    }
    bool Skip(std::string_view text) {
        if (!rest_.starts_with(text))
            return false;
        rest_.remove_prefix(text.size());
        return true;
    }
    void Expect(std::string_view text) { Require(Skip(text), text); }

    // name="value" with the value unescaped.
    std::pair<std::string, std::string> Attribute() {
        // The search may run past the end of the tag to some later attribute. The character check
        // on the name catches this, since the text in between would contain a slash or an angle
        // bracket.
        const auto equals = rest_.find("=\"");
        Require(equals != std::string_view::npos && equals > 0, "an attribute");
        std::string name(rest_.substr(0, equals));
        for (char c : name)
            Require(c != ' ' && c != '<' && c != '>' && c != '"' && c != '/', "an attribute name");
        rest_.remove_prefix(equals + 2);
        std::string value;
        static constexpr std::pair<std::string_view, char> kEscapes[] = {
            {"&lt;", '<'},    {"&gt;", '>'},    {"&amp;", '&'},   {"&apos;", '\''}, {"&quot;", '"'},
            {"&#013;", '\r'}, {"&#010;", '\n'}, {"&#009;", '\t'}, {"&#092;", '\\'},
        };
        for (;;) {
            Require(!rest_.empty(), "the end of an attribute value");
            const char c = rest_.front();
            // A bare quote can only be the end of the value, as a quote inside it has to be
            // written as an escape.
            if (c == '"') {
                rest_.remove_prefix(1);
                return {std::move(name), std::move(value)};
            }
            Require(c != '<' && c != '>' && c != '\'' && c != '\r' && c != '\n' && c != '\t' &&
                        c != '\\',
                    "an escaped character");
            // An ampersand must start one of the listed escapes, in exactly that spelling: a
            // carriage return written with two digits instead of three is a fault.
            if (c == '&') {
                bool known = false;
                for (const auto& [escape, plain] : kEscapes)
                    if (Skip(escape)) {
                        // The plain character goes to the value and is not scanned again, so an
                        // escaped ampersand followed by "lt;" comes back as the four characters of
                        // that escape and not as an angle bracket.
                        value += plain;
                        known = true;
                        break;
                    }
                Require(known, "a known escape");
                continue;
            }
            value += c;
            rest_.remove_prefix(1);
        }
    }

    std::string_view rest_;
    std::string_view all_;
};

// Worked out here without calling the table's code, so that a fault there cannot hide in the
// expectation. Characters are replaced one for one: "x!#$%()*?" becomes an x and eight
// underscores, and "a b" gets the same written name as "a_b".
std::string WrittenName(std::string_view name) {
    std::string written(name);
    for (char& c : written)
        if (std::string_view(" !#$%()*?").find(c) != std::string_view::npos)
            c = '_';
    return written;
}

// Compares the packet with the model in UTF-8: the model's texts are in the program's code page
// and are converted for the comparison. Field and row counts are checked first, which keeps the
// indexing in the loops within range.
void CheckPacket(const std::string& bytes, const Model& model) {
    const Packet packet = PacketReader(bytes).Read();
    VELA_FUZZ_CHECK(packet.fields.size() == model.fields.size(), bytes);
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        const ModelField& field = model.fields[i];
        const std::string written = WrittenName(field.name);
        PacketField expected;
        if (written != field.name)
            expected.fieldname = rt::AnsiToUtf8(field.name);
        expected.attrname = rt::AnsiToUtf8(written);
        expected.fieldtype = field.type == ftInteger ? "i4" : "string";
        if (field.type == ftString)
            expected.width = std::to_string(kStringFieldSize);
        VELA_FUZZ_CHECK(packet.fields[i] == expected, "field " + std::to_string(i) + ": " + bytes);
    }
    VELA_FUZZ_CHECK(packet.rows.size() == model.rows.size(), bytes);
    for (std::size_t r = 0; r < model.rows.size(); ++r) {
        // Null cells are left out of the expected row, while cells with empty text stay in.
        std::vector<std::pair<std::string, std::string>> expected;
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.rows[r][i])
                expected.emplace_back(rt::AnsiToUtf8(WrittenName(model.fields[i].name)),
                                      rt::AnsiToUtf8(*model.rows[r][i]));
        VELA_FUZZ_CHECK(packet.rows[r] == expected, "row " + std::to_string(r) + ": " + bytes);
    }
}

// The same packet through the library's own parser, which gives the texts
// back in the program's 8-bit code page.
using Attributes = std::vector<std::pair<std::string, std::string>>;

Attributes AttributesOf(ruz::IXmlNode& node) {
    Attributes attributes;
    for (std::int32_t i = 0; i < node.AttributeCount(); ++i)
        attributes.emplace_back(node.AttributeNameAt(i),
                                node.ReadStringAttrStrictById(node.AttributeIdAt(i)));
    return attributes;
}

std::string Show(const Attributes& attributes) {
    std::string text;
    for (const auto& [name, value] : attributes)
        text += " " + name + "=[" + value + "]";
    return text;
}

// The table writes any XML name; the library's parser knows only the letters
// and digits of the program's code page, so "\x99" (a trademark sign, a
// name character in XML) stops it. Such packets are left to the strict reader.
bool ParserReadsName(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        // As a signed char, a byte such as \xE9 would be negative; the character tests get it as
        // 233.
        const auto c = static_cast<unsigned char>(name[i]);
        const bool ok = c == '_' || rt::IsCharAlpha(c) ||
                        (i > 0 && (rt::IsCharAlphaNumeric(c) || c == '-' || c == '.' || c == ':'));
        if (!ok)
            return false;
    }
    return true;
}

// One field name that the parser cannot read skips this check for the whole packet, even if no row
// has a value in that field. Expected texts stay in the code page here, unlike in CheckPacket.
void CheckParsedPacket(const std::string& bytes, const Model& model) {
    for (const ModelField& field : model.fields)
        if (!ParserReadsName(WrittenName(field.name)))
            return;
    const ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    try {
        document->ReadFromString(bytes);
    } catch (const rt::Exception& error) {
        VELA_FUZZ_CHECK(false, "the packet does not parse: " + error.Message() + ": " + bytes);
    }
    const ruz::Ref<ruz::IXmlElement> root = document->DocumentElement();
    VELA_FUZZ_CHECK(root && root->NameText() == "DATAPACKET", bytes);
    const ruz::Ref<ruz::IXmlNodeList> fields =
        root->GetChildStrict("METADATA")->GetChildStrict("FIELDS")->ChildList();
    VELA_FUZZ_CHECK(fields->ItemCount() == static_cast<std::int32_t>(model.fields.size()), bytes);
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        const ModelField& field = model.fields[i];
        Attributes expected;
        const std::string written = WrittenName(field.name);
        if (written != field.name)
            expected.emplace_back("fieldname", field.name);
        expected.emplace_back("attrname", written);
        expected.emplace_back("fieldtype", field.type == ftInteger ? "i4" : "string");
        if (field.type == ftString)
            expected.emplace_back("WIDTH", std::to_string(kStringFieldSize));
        const Attributes parsed = AttributesOf(*fields->ItemAt(static_cast<std::int32_t>(i)));
        VELA_FUZZ_CHECK(parsed == expected, "parsed field" + Show(parsed) + ": " + bytes);
    }
    const ruz::Ref<ruz::IXmlNodeList> rows = root->GetChildStrict("ROWDATA")->ChildList();
    VELA_FUZZ_CHECK(rows->ItemCount() == static_cast<std::int32_t>(model.rows.size()), bytes);
    for (std::size_t r = 0; r < model.rows.size(); ++r) {
        Attributes expected;
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.rows[r][i])
                expected.emplace_back(WrittenName(model.fields[i].name), *model.rows[r][i]);
        const Attributes parsed = AttributesOf(*rows->ItemAt(static_cast<std::int32_t>(r)));
        VELA_FUZZ_CHECK(parsed == expected, "parsed row" + Show(parsed) + ": " + bytes);
    }
}

// ---- Driving the table ---------------------------------------------------------

constexpr std::string_view kNames[] = {
    "ID", "ParentCode", "ParentName", "ItemCodeXX", "ItemNameXX", "a b", "x!#$%()*?", "\xE9t\xE9",
    "id", "a_b",        "_",          "n:s",        "1st",        "A",   "B",         "C",
};

// Returns "Class: message", or an empty text when the operation succeeded. Only the run time's
// errors are caught; anything else leaves the target and counts as a crash.
std::string ErrorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const rt::Exception& error) {
        return std::string(error.ClassName()) + ": " + error.Message();
    }
    return {};
}

// The process id in the name keeps fuzz processes that run side by side from overwriting each
// other's file.
std::string TempFilePath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vela-fuzz-cube-" + std::to_string(rt::os::CurrentProcessId()) + ".xml"))
            .string();
    return path;
}

std::string ReadWholeFile(const std::string& path) {
    rt::TFileStream file = rt::TFileStream::OpenRead(path);
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Needs a table that was created. Each round takes one byte to choose an operation, applies it to
// the table and then to the model, until the input is used up. Setting a value has two of the
// eight choices.
void RunOperations(TFuzzInput& input, TCubeTable& table, Model& model) {
    const std::string notInserting = "EDatabaseError: Dataset not in edit or insert mode";
    while (!input.Empty()) {
        switch (input.Byte() % 8) {
        case 0:
            VELA_FUZZ_CHECK(ErrorOf([&] { table.AppendRow(); }).empty(), "AppendRow");
            // Appending ends a row that is still open. This must come before the new pending row
            // is assigned, or the old one would be lost from the model.
            model.FinishPending();
            model.pending = Row(model.fields.size());
            // FinishPending leaves this flag as it was, so it has to be cleared for the new row.
            model.pendingSet = false;
            break;
        case 1:
        case 2: {
            // Mostly positions in range, sometimes one just outside either end.
            const auto position =
                static_cast<std::int32_t>(input.Byte() % (model.fields.size() + 2)) - 1;
            const rt::Variant value = TakeVariant(input, 40);
            const std::string error = ErrorOf([&] { table.SetFieldValue(position, value); });
            // Without an open row this one error is expected whatever the position and the value
            // are, so it is tested before both.
            if (!model.pending) {
                VELA_FUZZ_CHECK(error == notInserting, error);
                break;
            }
            // With three fields the draw gives -1 to 3, and both -1 and 3 must be refused. Only
            // the refusal is required here, not its wording.
            if (position < 0 || static_cast<std::size_t>(position) >= model.fields.size()) {
                VELA_FUZZ_CHECK(!error.empty(), "position " + std::to_string(position));
                break;
            }
            const ModelField& field = model.fields[static_cast<std::size_t>(position)];
            const std::optional<Cell> cell = ExpectedCell(field, value);
            // A refused value leaves the cell and pendingSet as they were, so a row that saw
            // nothing but refused values still counts as untouched.
            if (!cell) {
                VELA_FUZZ_CHECK(error ==
                                    "EDatabaseError: Invalid value for field '" + field.name + "'",
                                error + " for " + DescribeVariant(value));
                break;
            }
            VELA_FUZZ_CHECK(error.empty(), error + " for " + DescribeVariant(value));
            (*model.pending)[static_cast<std::size_t>(position)] = *cell;
            model.pendingSet = true;
            break;
        }
        case 3:
            // An explicit post stores the open row even if no value was set in it, and without an
            // open row it must change nothing. It is called without ErrorOf, so any error it
            // raises is a crash.
            table.PostRow();
            if (model.pending)
                model.rows.push_back(*model.pending);
            model.pending.reset();
            break;
        case 4:
            table.CancelRow();
            model.pending.reset();
            break;
        case 5:
            // Merging ends an open row by the same rule as appending does.
            table.MergeChanges();
            model.FinishPending();
            VELA_FUZZ_CHECK(table.ChangeCount() == 0, "change count after merging");
            break;
        case 6:
            // An open row must not show in the packet, so the model's pending row is left alone
            // here.
            CheckPacket(table.DataPacket(), model);
            break;
        default:
            VELA_FUZZ_CHECK(table.RecordCount() == static_cast<std::int32_t>(model.rows.size()),
                            "record count");
            break;
        }
    }
}

} // namespace

// Builds a table from the first bytes, drives it with the rest, then saves it and checks the file
// against the model with both readers. The table and the model are new for each input; only the
// code page and the file path last for the process.
void FuzzCubeTable(std::string_view bytes) {
    // The table's texts are the program's, in the code page it sets.
    static const bool programCodePage = (rt::UseAnsiProcessCodePage(), true);
    static_cast<void>(programCodePage);
    TFuzzInput input(bytes);
    TCubeTable table;
    Model model;
    const std::size_t fieldCount = input.Byte() % 8;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        // A multiple of 4 takes a free text from the input; other values pick from kNames. For
        // example, 21 gives index 5, "a b".
        const std::uint8_t pick = input.Byte();
        const std::string name(pick % 4 != 0 ? kNames[pick / 4 % std::size(kNames)]
                                             : input.Text(40));
        const std::uint8_t typeByte = input.Byte();
        // Now and then a type the table does not know.
        const TFieldType type = typeByte % 3 == 0   ? ftInteger
                                : typeByte % 3 == 1 ? ftString
                                                    : static_cast<TFieldType>(typeByte);
        // Whether a refusal is justified is not judged here. The field is just left out of the
        // model, and the field count check after CreateTable shows whether the table kept any of
        // it.
        if (ErrorOf([&] { table.DefineField(name, type); }).empty())
            model.fields.push_back({name, type});
    }
    // A table that could not be created must stay closed: appending has to fail with exactly this
    // error, and there is nothing further to compare.
    if (!ErrorOf([&] { table.CreateTable(); }).empty()) {
        VELA_FUZZ_CHECK(ErrorOf([&] { table.AppendRow(); }) ==
                            "EDatabaseError: Cannot perform this operation on a closed dataset",
                        "a table that was not created");
        return;
    }
    VELA_FUZZ_CHECK(table.FieldCount() == static_cast<std::int32_t>(model.fields.size()),
                    "field count");
    RunOperations(input, table, model);

    const std::string path = TempFilePath();
    table.SaveDataFile(path, kDataPacketXmlUtf8);
    // Saving ends an open row too, so the model has to follow before the file is compared with it.
    model.FinishPending();
    const std::string saved = ReadWholeFile(path);
    // Removed before the checks, because a failing check aborts and would leave the file behind.
    std::filesystem::remove(path);
    VELA_FUZZ_CHECK(saved == table.DataPacket(), "the file differs from the packet");
    CheckPacket(saved, model);
    CheckParsedPacket(saved, model);
}

} // namespace vela::fuzz
