// The library's own text forms of values: what the text writer emits and what
// ReadText returns for stored values and text nodes. They differ on purpose
// from the run time's Variant-to-text rule (floats in fixed scientific form,
// date-times in ISO form, booleans as 1 and 0), so that a saved document
// reads back the same values on any machine.
#pragma once

#include "ruzAzuruz/variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruz {

/// The library's text of a value, by kind: null "{{null}}", integers in
/// decimal, floats and currency by FloatToXmlText, date-times by
/// DateTimeToXmlText, booleans "1"/"0", wide strings converted to the process
/// code page, byte arrays in Base64; empty and others by the run time's rule.
RUZ_API std::string ValueToText(const rt::Variant& value);

/// "1.50000000000000E+0000": 15 significant digits, a four-digit exponent;
/// "Inf", "-Inf", "Nan" for the special values.
RUZ_API std::string FloatToXmlText(double value);
/// Reads every output of FloatToXmlText back, and plain decimal numbers.
/// Raises "'%s' is not a valid floating point value".
RUZ_API double XmlTextToFloat(std::string_view text);

/// "2024-03-05T07:08:09" (milliseconds dropped).
RUZ_API std::string DateTimeToXmlText(double value);
/// Reads the form above, missing trailing fields counting 0. Raises
/// "''%s'' is not a valid date and time" for impossible dates.
RUZ_API double XmlTextToDateTime(std::string_view text);

/// Standard Base64; with lineLength >= 1, lines of that length joined by CR LF.
RUZ_API std::string EncodeBase64(const void* data, std::int32_t size, std::int32_t lineLength);
/// Lenient Base64 decoding; blanks and line breaks are ignored.
RUZ_API std::vector<std::uint8_t> DecodeBase64(std::string_view text);

} // namespace ruz
