// The library's value conversions and the typed attribute readers. The whole
// input is read as text by every text conversion and, stored as a text
// attribute, by every reader; then its first byte picks a value kind and the
// rest becomes a value of that kind, which the readers read as well. What
// converts must convert back: every written float and date-time reads again,
// and Base64 decodes what it encoded.
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/fuzz_targets.h"
#include "fuzz/targets/fuzz_values.h"
#include "ruzAzuruz/exception.h"
#include "ruzAzuruz/ruzAzuruz.h"

#include <bit>
#include <cmath>
#include <functional>
#include <optional>

namespace vela::fuzz {
namespace {

// Runs the operation and turns an `rt::Exception` into an empty optional, so a refusal can be
// compared like any other result. Other exception types pass through and end the run of the
// target. T cannot be deduced from a lambda, so callers name it, as in `Try<double>`.
template <class T>
std::optional<T> Try(const std::function<T()>& operation) {
    try {
        return operation();
    } catch (const rt::Exception&) {
        return std::nullopt;
    }
}

std::string Quoted(std::string_view text) {
    return "[" + std::string(text) + "]";
}

// Compares representations, not numbers: a NaN matches a NaN with the same bits, which == would
// deny, and 0.0 differs from -0.0, which == would not notice.
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool IsDigits(std::string_view text, std::size_t count) {
    if (text.size() != count)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "-d.ddddddddddddddE+dddd" or one of the three special texts.
bool IsXmlFloatText(std::string_view text) {
    if (text == "Inf" || text == "-Inf" || text == "Nan")
        return true;
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    // One digit, the point, fourteen digits, E, a sign and four digits make 22, as in
    // 1.50000000000000E+0003. The size is tested first, which keeps the indexes and substr calls
    // after it in range.
    return text.size() == 22 && IsDigits(text.substr(0, 1), 1) && text[1] == '.' &&
           IsDigits(text.substr(2, 14), 14) && text[16] == 'E' &&
           (text[17] == '+' || text[17] == '-') && IsDigits(text.substr(18), 4);
}

// Text that does not read as a float ends the check early. Otherwise the value goes value, text,
// value, and how closely the two values must agree depends on the class of the first.
void CheckFloat(std::string_view text) {
    const auto value = Try<double>([&] { return ruz::XmlTextToFloat(text); });
    if (!value)
        return;
    const std::string written = ruz::FloatToXmlText(*value);
    VELA_FUZZ_CHECK(IsXmlFloatText(written), Quoted(text) + " written as " + Quoted(written));
    const auto again = Try<double>([&] { return ruz::XmlTextToFloat(written); });
    VELA_FUZZ_CHECK(again.has_value(), Quoted(written) + " does not read back");
    // NaN and infinity need their own branches: NaN equals nothing, and infinity minus infinity is
    // NaN, which would fail the tolerance test. The tolerance also asks that both values be
    // normal, because the largest double rounded to fifteen digits, 1.79769313486232E+0308,
    // already lies above the range.
    if (std::isnan(*value)) {
        VELA_FUZZ_CHECK(std::isnan(*again), Quoted(written));
    } else if (std::isinf(*value) || *value == 0) {
        // Plain == lets 0.0 and -0.0 pass as equal, so the sign of a zero is not compared.
        VELA_FUZZ_CHECK(*again == *value, Quoted(written));
    } else if (std::fpclassify(*value) == FP_NORMAL && std::fpclassify(*again) == FP_NORMAL) {
        // Fifteen digits do not hold every double, but they hold it to well
        // within 1e-14, and the text is stable from the first writing on.
        VELA_FUZZ_CHECK(std::fabs(*again - *value) <= std::fabs(*value) * 1e-14,
                        Quoted(text) + " came back from " + Quoted(written));
        VELA_FUZZ_CHECK(ruz::FloatToXmlText(*again) == written, Quoted(written));
    }
}

void CheckDateTime(std::string_view text) {
    const auto value = Try<double>([&] { return ruz::XmlTextToDateTime(text); });
    if (!value)
        return;
    const auto written = Try<std::string>([&] { return ruz::DateTimeToXmlText(*value); });
    VELA_FUZZ_CHECK(written.has_value(), Quoted(text) + " read, but cannot be written");
    VELA_FUZZ_CHECK(written->size() == 19, Quoted(*written));
    const auto again = Try<double>([&] { return ruz::XmlTextToDateTime(*written); });
    // No tolerance here, unlike the floats: the written text has to carry everything the first
    // reading produced, down to the last bit.
    VELA_FUZZ_CHECK(again && SameBits(*again, *value),
                    Quoted(text) + " came back differently from " + Quoted(*written));
}

void CheckBase64(std::string_view text) {
    const std::vector<std::uint8_t> bytes = ruz::DecodeBase64(text);
    // The decoded length is what the text announces, whatever it holds.
    std::string chars;
    // Blanks and control characters do not count towards the length. The cast keeps bytes above
    // 127 from turning negative where char is signed, which would drop them too.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            chars += c;
    std::size_t length = 0;
    // Fewer than four characters announce nothing. Otherwise each started group of four counts
    // three bytes, less the padding: "TWFuTQ==" has 8 characters, so 11 / 4 * 3 = 6, minus 2 gives
    // 4. The last but one character is looked at first, since a "=" there means two bytes less
    // whatever follows it.
    if (chars.size() >= 4) {
        length = (chars.size() + 3) / 4 * 3;
        if (chars[chars.size() - 2] == '=')
            length -= 2;
        else if (chars.back() == '=')
            length -= 1;
    }
    VELA_FUZZ_CHECK(bytes.size() == length, Quoted(text));

    const auto size = static_cast<std::int32_t>(bytes.size());
    const std::string encoded = ruz::EncodeBase64(bytes.data(), size, 0);
    // Four characters for each full three bytes and four more for a remainder: 4 bytes give 4 + 4
    // = 8.
    VELA_FUZZ_CHECK(encoded.size() == bytes.size() / 3 * 4 + (bytes.size() % 3 ? 4 : 0),
                    Quoted(encoded));
    VELA_FUZZ_CHECK(ruz::DecodeBase64(encoded) == bytes, Quoted(encoded));
    // The input's own size picks a line length from 0 to 76, so 80 characters give 3. Zero asks
    // for no line breaks, as in the call above.
    const auto lineLength = static_cast<std::int32_t>(text.size() % 77);
    const std::string lines = ruz::EncodeBase64(bytes.data(), size, lineLength);
    VELA_FUZZ_CHECK(ruz::DecodeBase64(lines) == bytes, Quoted(lines));
    if (lineLength > 0) {
        // Every line that ends in CR LF must be exactly full; what follows the last break may be
        // shorter. Eight characters at length 5 make lines of 5 and 3.
        std::size_t start = 0;
        for (std::size_t end; (end = lines.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            VELA_FUZZ_CHECK(end - start == static_cast<std::size_t>(lineLength), Quoted(lines));
        VELA_FUZZ_CHECK(lines.size() - start <= static_cast<std::size_t>(lineLength),
                        Quoted(lines));
    }
}

// Every reader on the attribute `name`, and the library's text of each
// result; errors of the run time's kinds are answers too.
void ReadEveryWay(ruz::IXmlNode& node, std::string_view name) {
    using rt::Variant;
    // The results are dropped; what counts is that nothing but an `rt::Exception` comes out. Each
    // reader has its own Try, so one that raises does not keep the later ones from running.
    Try<std::string>([&] { return ruz::ValueToText(node.ReadVariantAttr(name, Variant())); });
    Try<std::string>([&] { return node.ReadStringAttrStrict(name); });
    Try<std::string>([&] { return node.ReadStringAttr(name, "d"); });
    Try<std::size_t>([&] { return node.ReadBytesAttr(name, {}).size(); });
    Try<std::string>([&] { return ruz::ValueToText(Variant(node.ReadBoolAttr(name, false))); });
    Try<std::string>([&] { return ruz::ValueToText(Variant(node.ReadIntAttr(name, 0))); });
    Try<std::string>([&] { return ruz::ValueToText(Variant(node.ReadHexAttr(name, 0))); });
    Try<std::string>([&] { return ruz::ValueToText(Variant(node.ReadFloatAttr(name, 0))); });
    Try<std::string>(
        [&] { return ruz::ValueToText(Variant::DateTime(node.ReadDateTimeAttr(name, 0))); });
    // The empty entry gives an empty attribute something to match, and the default -1 lies outside
    // the list's indexes 0 to 2.
    const std::vector<std::string> allowed = {"loadDemo", "loadData", ""};
    Try<std::int32_t>([&] { return node.ReadChoiceAttr(name, allowed, -1); });
    Try<std::int32_t>([&] { return node.ReadChoiceAttrStrict(name, allowed); });
}

void CheckTextAttribute(ruz::IXmlNode& node, std::string_view text) {
    node.WriteStringAttr("a", text);
    VELA_FUZZ_CHECK(node.ReadStringAttrStrict("a") == text, Quoted(text));
    VELA_FUZZ_CHECK(ruz::ValueToText(node.ReadVariantAttr("a", rt::Variant())) == text,
                    Quoted(text));
    const std::vector<std::uint8_t> bytes = node.ReadBytesAttr("a", {});
    VELA_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
                        text,
                    Quoted(text));
    // A text attribute reads as a float or date-time exactly as the text
    // conversions read the text.
    const auto asFloat = Try<double>([&] { return node.ReadFloatAttr("a", 0); });
    const auto byText = Try<double>([&] { return ruz::XmlTextToFloat(text); });
    // Both must yield the same bits or both must raise. Text that is no float therefore has to
    // raise in the reader as well, not fall back to the default 0.
    VELA_FUZZ_CHECK(asFloat.has_value() == byText.has_value() &&
                        (!asFloat || SameBits(*asFloat, *byText)),
                    Quoted(text));
    const auto asDate = Try<double>([&] { return node.ReadDateTimeAttr("a", 0); });
    const auto dateByText = Try<double>([&] { return ruz::XmlTextToDateTime(text); });
    VELA_FUZZ_CHECK(asDate.has_value() == dateByText.has_value() &&
                        (!asDate || SameBits(*asDate, *dateByText)),
                    Quoted(text));
    ReadEveryWay(node, "a");
}

void CheckTypedAttribute(ruz::IXmlNode& node, std::string_view input) {
    if (input.empty())
        return;
    const auto kinds = AllVariantKinds();
    // The cast comes before the remainder so that bytes from 128 up still give a valid index. With
    // ten kinds, for example, byte 65 would pick index 5.
    const rt::VariantKind kind = kinds[static_cast<std::uint8_t>(input[0]) % kinds.size()];
    const rt::Variant value = VariantOfKind(kind, input.substr(1));
    node.WriteVariantAttr("v", value);
    // Only the kind is compared, not the payload: storing a value must not turn it into another
    // kind.
    VELA_FUZZ_CHECK(node.ReadVariantAttr("v", rt::Variant()).Kind() == kind,
                    "kind " + std::to_string(int(kind)));
    // A value may have no text. The two text checks below are then skipped, but the readers still
    // run on the attribute.
    const auto text = Try<std::string>([&] { return ruz::ValueToText(value); });
    if (text && (kind == rt::VariantKind::Float32 || kind == rt::VariantKind::Float64 ||
                 kind == rt::VariantKind::Currency))
        VELA_FUZZ_CHECK(Try<double>([&] { return ruz::XmlTextToFloat(*text); }).has_value(),
                        Quoted(*text));
    if (text && kind == rt::VariantKind::DateTime)
        VELA_FUZZ_CHECK(Try<double>([&] { return ruz::XmlTextToDateTime(*text); }).has_value(),
                        Quoted(*text));
    ReadEveryWay(node, "v");
}

} // namespace

void FuzzXmlValues(std::string_view input) {
    CheckFloat(input);
    CheckDateTime(input);
    CheckBase64(input);
    // A new document for each input, so no attribute carries over from an earlier one. Both
    // attribute checks share the element but write different names, "a" and "v".
    const ruz::Ref<ruz::IXmlDocument> document = ruz::NewXmlDocument();
    const ruz::Ref<ruz::IXmlElement> element = document->AddElement("e");
    CheckTextAttribute(*element, input);
    CheckTypedAttribute(*element, input);
}

} // namespace vela::fuzz
