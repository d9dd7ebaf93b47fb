/*
 * Reads the columns of a TFbQuery's current row as double, integer, text or date and time,
 * converting between Firebird's SQL types. Each column has an offset into the row buffer FRow for
 * its data and another for its null flag. Each As method first calls IsNull, which runs
 * CheckColumn, and a null then reads as zero or empty. Scaled integers (NUMERIC, DECIMAL) carry a
 * negative Scale, the power of ten that multiplies the stored integer. The readers call one
 * another for conversions: for example, AsText formats floats through AsDouble and dates through
 * AsDateTime.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "db/firebird/FbDatabase.h"
#include "db/firebird/Internal.h"

namespace kl {

using namespace fb;

namespace {

// Returns 10 to the power n for n of zero or more, and 1 for a negative n. The result fits int64_t
// only for n up to 18.
int64_t Pow10(int n) {
    int64_t value = 1;
    while (n-- > 0) value *= 10;
    return value;
}

// A non-negative scale multiplies back to a whole number. A negative scale splits the magnitude
// into whole and fraction digits. Example: value -12345 with scale -2 gives magnitude 12345, whole
// 123 and fraction 45, so the text is -123.45. Value 5 with scale -3 gives fraction "5", padded to
// "005", so the text is 0.005.
std::string ScaledToText(int64_t value, int scale) {
    if (scale >= 0) return std::to_string(value * Pow10(scale));
    const int64_t divisor = Pow10(-scale);
    const bool negative = value < 0;
    // Adding one after negating value + 1 gets the magnitude without negating INT64_MIN, which has
    // no positive int64_t counterpart.
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    std::string whole = std::to_string(magnitude / static_cast<uint64_t>(divisor));
    std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(divisor));
    fraction.insert(0, static_cast<size_t>(-scale) - fraction.size(), '0');
    return (negative ? "-" : "") + whole + "." + fraction;
}

// Fractions of a second are not shown.
std::string DateTimeToText(TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buffer;
}

template <typename T>
T Load(const unsigned char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

void TFbQuery::TImpl::CheckColumn(int index) const {
    if (!FHasRow) throw EKestError("No current row");
    if (index < 0 || static_cast<size_t>(index) >= FColumns.size()) {
        throw EKestError("Column index " + std::to_string(index) + " out of range");
    }
}

const unsigned char* TFbQuery::TImpl::ColumnData(int index) const {
    // This does no bounds check of its own. Each caller in this code reaches it only after IsNull
    // has run CheckColumn.
    return FRow.data() + FColumns[static_cast<size_t>(index)].Offset;
}

bool TFbQuery::IsNull(int index) const {
    FImpl->CheckColumn(index);
    short flag = 0;
    // The null indicator is a short, copied out because its offset need not be aligned. Any
    // non-zero value means null.
    std::memcpy(&flag, FImpl->FRow.data() + FImpl->FColumns[static_cast<size_t>(index)].NullOffset, sizeof flag);
    return flag != 0;
}

bool TFbQuery::IsNull(std::string_view name) const { return IsNull(FieldIndex(name)); }

double TFbQuery::AsDouble(int index) const {
    if (IsNull(index)) return 0.0;
    const TColumn& c = FImpl->FColumns[static_cast<size_t>(index)];
    const unsigned char* data = FImpl->ColumnData(index);
    // The scale applies only to the integer types. For example, a SQL_LONG of 12345 with scale -2
    // reads as 123.45.
    const double scale = std::pow(10.0, c.Scale);
    switch (c.Type) {
        case SQL_SHORT:
            return Load<int16_t>(data) * scale;
        case SQL_LONG:
            return Load<int32_t>(data) * scale;
        case SQL_INT64:
            return static_cast<double>(Load<int64_t>(data)) * scale;
        case SQL_FLOAT:
            return Load<float>(data);
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return Load<double>(data);
        case SQL_BOOLEAN:
            return data[0] != 0 ? 1.0 : 0.0;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            // The TDateTime from AsDateTime is returned as a double.
            return AsDateTime(index);
        // Other types, such as text and blobs, go through AsText and must parse as a number in
        // full. strtod skips leading whitespace, but any characters left at the end, spaces
        // included, are refused.
        default: {
            const std::string text = AsText(index);
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || end == nullptr || *end != '\0') {
                throw EKestError("Column \"" + Field(index).Name + "\": \"" + text + "\" is not a number");
            }
            return value;
        }
    }
}

double TFbQuery::AsDouble(std::string_view name) const { return AsDouble(FieldIndex(name)); }

int32_t TFbQuery::AsInteger(int index) const {
    if (IsNull(index)) return 0;
    const TColumn& c = FImpl->FColumns[static_cast<size_t>(index)];
    const unsigned char* data = FImpl->ColumnData(index);
    int64_t value = 0;
    switch (c.Type) {
        case SQL_SHORT:
            value = Load<int16_t>(data);
            break;
        case SQL_LONG:
            value = Load<int32_t>(data);
            break;
        case SQL_INT64:
            value = Load<int64_t>(data);
            break;
        case SQL_BOOLEAN:
            value = data[0] != 0 ? 1 : 0;
            break;
        case SQL_TEXT:
        case SQL_VARYING:
        // Spaces are trimmed from both ends, so CHAR padding is accepted. What remains must be a
        // whole decimal integer, with a leading minus as the only sign from_chars takes.
        case SQL_BLOB: {
            std::string text = AsText(index);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            size_t start = 0;
            while (start < text.size() && text[start] == ' ') ++start;
            const char* first = text.data() + start;
            const char* last = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(first, last, value);
            if (first == last || ec != std::errc() || ptr != last) {
                throw EKestError("Column \"" + Field(index).Name + "\": \"" + text + "\" is not an integer");
            }
            break;
        }
        // Floats, doubles and dates are rounded to the nearest integer, halves away from zero, and
        // then range-checked. The negated comparison also refuses NaN.
        default: {
            const double d = std::round(AsDouble(index));
            if (!(d >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
                  d <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
                throw EKestError("Column \"" + Field(index).Name + "\" is out of integer range");
            }
            return static_cast<int32_t>(d);
        }
    }
    // Integer division truncates toward zero. For example, 1299 with scale -2 gives 12, and -1299
    // gives -12.
    if (c.Type != SQL_TEXT && c.Type != SQL_VARYING && c.Type != SQL_BLOB && c.Scale < 0) {
        value /= Pow10(-c.Scale);  // NUMERIC(x,y) read as integer: drop the fraction
    }
    // The value is held in int64_t so that INT64 columns and parsed text can be checked against
    // the int32_t range before narrowing.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        throw EKestError("Column \"" + Field(index).Name + "\" is out of integer range");
    }
    return static_cast<int32_t>(value);
}

int32_t TFbQuery::AsInteger(std::string_view name) const { return AsInteger(FieldIndex(name)); }

std::string TFbQuery::AsText(int index) const {
    if (IsNull(index)) return {};
    const TColumn& c = FImpl->FColumns[static_cast<size_t>(index)];
    const unsigned char* data = FImpl->ColumnData(index);
    switch (c.Type) {
        case SQL_TEXT:
            // CHAR data keeps its padding up to the declared length.
            return std::string(reinterpret_cast<const char*>(data), c.Length);
        case SQL_VARYING: {
            // VARCHAR data starts with a two-byte length. The length is capped at the declared
            // length, so a larger stored length cannot read past the column.
            const auto length = std::min<unsigned>(Load<uint16_t>(data), c.Length);
            return std::string(reinterpret_cast<const char*>(data) + 2, length);
        }
        case SQL_BLOB:
            return FImpl->ReadBlob(index);
        case SQL_SHORT:
            return ScaledToText(Load<int16_t>(data), c.Scale);
        case SQL_LONG:
            return ScaledToText(Load<int32_t>(data), c.Scale);
        case SQL_INT64:
            return ScaledToText(Load<int64_t>(data), c.Scale);
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            char buffer[64];
            // %.15g gives at most 15 significant digits, so 0.1 prints as 0.1 rather than its full
            // binary expansion.
            std::snprintf(buffer, sizeof buffer, "%.15g", AsDouble(index));
            return buffer;
        }
        case SQL_BOOLEAN:
            return data[0] != 0 ? "TRUE" : "FALSE";
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            return DateTimeToText(AsDateTime(index));
        default:
            throw EKestError("Column \"" + Field(index).Name + "\" has a type that cannot be read as text");
    }
}

std::string TFbQuery::AsText(std::string_view name) const { return AsText(FieldIndex(name)); }

TDateTime TFbQuery::AsDateTime(int index) const {
    if (IsNull(index)) return 0.0;
    const TColumn& c = FImpl->FColumns[static_cast<size_t>(index)];
    const unsigned char* data = FImpl->ColumnData(index);
    switch (c.Type) {
        case SQL_TIMESTAMP: {
            const auto ts = Load<ISC_TIMESTAMP>(data);
            return FromFirebirdTimestamp(ts.timestamp_date, ts.timestamp_time);
        }
        case SQL_TYPE_DATE:
            return FromFirebirdTimestamp(Load<ISC_DATE>(data), 0);
        case SQL_TYPE_TIME:
            // A time alone is returned as a fraction of a day. The value for day 0 at midnight is
            // subtracted, so only the time of day remains.
            return FromFirebirdTimestamp(0, Load<ISC_TIME>(data)) - FromFirebirdTimestamp(0, 0);
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_D_FLOAT:
            // Floating columns are taken as TDateTime numbers as they stand.
            return AsDouble(index);
        default:
            throw EKestError("Column \"" + Field(index).Name + "\" is not a date and time");
    }
}

TDateTime TFbQuery::AsDateTime(std::string_view name) const { return AsDateTime(FieldIndex(name)); }

}  // namespace kl
