/*
 * Turns :NAME placeholders into positional "?" markers, keeps one value per distinct name, and
 * builds the input message for each execution. Prepare calls ParseParameters and sizes FValues to
 * the distinct names; the Set methods store into FValues by name index; Execute builds a
 * TInputMessage, which maps every "?" back to its name's value through FOccurrences. The message
 * is rebuilt on each execution from the values bound at that moment, so bindings persist between
 * executions.
 */
#include <algorithm>
#include <cstring>

#include "common/StringList.h"
#include "db/SqlText.h"
#include "db/firebird/FbDatabase.h"
#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace Firebird;
using namespace fb;

// ---------------------------------------------------------------------------
// Named parameters in the SQL text

namespace fb {

// Example: "a = :Id or b = :ID and c = ':x' and d = :x" gives "a = ? or b = ? and c = ':x' and d =
// ?", names {Id, x} and occurrences {0, 0, 1}; the quoted ':x' is copied unchanged.
std::string ParseParameters(std::string_view sql, std::vector<std::string>& names, std::vector<int>& occurrences) {
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        // SkipSqlQuotedOrComment returns i itself when no literal, quoted identifier or comment
        // starts here, and otherwise the position just past it, which is then copied verbatim.
        if (const size_t stop = SkipSqlQuotedOrComment(sql, i); stop != i) {
            out.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == ':' && i + 1 < sql.size() && IsIdentChar(sql[i + 1])) {
            size_t end = i + 1;
            while (end < sql.size() && IsIdentChar(sql[end])) ++end;
            const std::string_view name = sql.substr(i + 1, end - i - 1);
            int index = -1;
            for (size_t n = 0; n < names.size(); ++n) {
                // Matching ignores ASCII case, so the first spelling in the SQL is the one stored
                // in names.
                if (SameTextAscii(names[n], name)) index = static_cast<int>(n);
            }
            if (index < 0) {
                names.emplace_back(name);
                index = static_cast<int>(names.size() - 1);
            }
            // One entry per "?" in output order, so occurrences.size() equals the number of
            // markers the server will see.
            occurrences.push_back(index);
            out += '?';
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace fb

// Accepts the name with or without its leading colon, so ":ID" and "id" find the same parameter.
int TFbQuery::TImpl::ParamIndex(std::string_view name) const {
    std::string_view bare = name;
    if (!bare.empty() && bare.front() == ':') bare.remove_prefix(1);
    for (size_t n = 0; n < FParamNames.size(); ++n) {
        if (SameTextAscii(FParamNames[n], bare)) return static_cast<int>(n);
    }
    throw EKestError("Unknown parameter \"" + std::string(name) + "\" in statement: " + FSql);
}

// ---------------------------------------------------------------------------
// Binding values

void TFbQuery::TImpl::SetValue(int index, TParamValue value) {
    // FValues is sized only by Prepare, so binding before a successful Prepare is refused.
    if (FStatement == nullptr) throw EKestError("The statement is not prepared");
    // The index is a distinct-name index, not a "?" position; binding index 0 sets every
    // occurrence of the first name.
    if (index < 0 || static_cast<size_t>(index) >= FValues.size()) {
        throw EKestError("Parameter index " + std::to_string(index) + " out of range");
    }
    // Replaces any earlier value of another kind; Build reads the variant's index to choose the
    // message type.
    FValues[static_cast<size_t>(index)] = std::move(value);
}

int TFbQuery::ParamCount() const { return static_cast<int>(FImpl->FParamNames.size()); }

std::string TFbQuery::ParamName(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FImpl->FParamNames.size()) {
        throw EKestError("Parameter index " + std::to_string(index) + " out of range");
    }
    return FImpl->FParamNames[static_cast<size_t>(index)];
}

void TFbQuery::SetInteger(std::string_view name, int32_t value) {
    // in_place_index pins the alternative to pkInteger, so the int32_t is never stored as another
    // numeric alternative.
    FImpl->SetValue(FImpl->ParamIndex(name), TParamValue(std::in_place_index<pkInteger>, value));
}
void TFbQuery::SetText(std::string_view name, std::string_view bytes) {
    FImpl->SetValue(FImpl->ParamIndex(name), std::string(bytes));
}
void TFbQuery::SetDateTime(std::string_view name, TDateTime value) {
    FImpl->SetValue(FImpl->ParamIndex(name), TDateValue{value});
}
void TFbQuery::SetDouble(std::string_view name, double value) { FImpl->SetValue(FImpl->ParamIndex(name), value); }
// An empty brace list builds the variant holding std::monostate, which is pkNull.
void TFbQuery::SetNull(std::string_view name) { FImpl->SetValue(FImpl->ParamIndex(name), {}); }
void TFbQuery::SetInteger(int index, int32_t value) {
    FImpl->SetValue(index, TParamValue(std::in_place_index<pkInteger>, value));
}
void TFbQuery::SetText(int index, std::string_view bytes) { FImpl->SetValue(index, std::string(bytes)); }
void TFbQuery::SetDateTime(int index, TDateTime value) { FImpl->SetValue(index, TDateValue{value}); }
void TFbQuery::SetDouble(int index, double value) { FImpl->SetValue(index, value); }
void TFbQuery::SetNull(int index) { FImpl->SetValue(index, {}); }

// ---------------------------------------------------------------------------
// The input message

namespace fb {

// Build can set FMetadata and then throw while sizing the buffer or writing a blob, so the
// metadata reference is released here before rethrowing.
TInputMessage::TInputMessage(TFbQuery::TImpl& query) {
    try {
        Build(query);
    } catch (...) {
        // A constructor that throws gets no destructor call.
        if (FMetadata != nullptr) FMetadata->release();
        throw;
    }
}

TInputMessage::~TInputMessage() {
    if (FMetadata != nullptr) FMetadata->release();
}

// Two passes: first the server's input metadata is copied and retyped per "?" to the bound value's
// own type, then the buffer is laid out with offsets taken from that new metadata.
void TInputMessage::Build(TFbQuery::TImpl& q) {
    TStatus st;
    const unsigned count = static_cast<unsigned>(q.FOccurrences.size());
    if (count > 0) {
        IMetadataBuilder* builder = q.FInputMeta->getBuilder(st.Get());
        st.Check();
        try {
            for (unsigned i = 0; i < count; ++i) {
                const TParamValue& value = q.FValues[static_cast<size_t>(q.FOccurrences[i])];
                // Clearing bit 0 drops the nullable flag, for example SQL_VARYING+1 becomes
                // SQL_VARYING, so the comparisons below see the base type.
                const unsigned described = q.FInputMeta->getType(st.Get(), i) & ~1u;
                st.Check();
                // A nullable scalar of the bound value's own type.
                const auto describe = [&](unsigned type, size_t length) {
                    // The null bit is set on every described slot so that any value can be sent as
                    // NULL.
                    builder->setType(st.Get(), i, type | 1u);
                    builder->setLength(st.Get(), i, static_cast<unsigned>(length));
                    builder->setScale(st.Get(), i, 0);
                    builder->setSubType(st.Get(), i, 0);
                };
                switch (value.index()) {
                    case pkNull:
                        // A NULL keeps the server's described type; only its null indicator
                        // matters.
                        builder->setType(st.Get(), i, described | 1u);
                        break;
                    case pkInteger:
                        describe(SQL_LONG, sizeof(ISC_LONG));
                        break;
                    case pkText: {
                        // Text bound to a BLOB parameter keeps the BLOB type; the second pass
                        // writes the text into a new blob and stores its id.
                        if (described == SQL_BLOB) {
                            builder->setType(st.Get(), i, SQL_BLOB | 1u);
                            break;
                        }
                        const size_t size = std::get<pkText>(value).size();
                        // Longer text fails here with the parameter's name, before anything is
                        // sent to the server.
                        if (size > 32765) {
                            throw EKestError("Text of " + std::to_string(size) + " bytes is too long for parameter \"" +
                                             q.FParamNames[static_cast<size_t>(q.FOccurrences[i])] + "\"");
                        }
                        // For CHAR and VARCHAR targets the character set copied from the server's
                        // metadata stays in place.
                        if (described != SQL_TEXT && described != SQL_VARYING) {
                            builder->setCharSet(st.Get(), i, 0);  // NONE: plain digits etc.
                        }
                        // Declared length is at least 1, so empty text is sent as a VARCHAR(1)
                        // whose length prefix is 0.
                        describe(SQL_VARYING, std::max<size_t>(size, 1));
                        break;
                    }
                    case pkDateTime:
                        describe(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
                        break;
                    case pkDouble:
                        describe(SQL_DOUBLE, sizeof(double));
                        break;
                }
                st.Check();
            }
            FMetadata = builder->getMetadata(st.Get());
            st.Check();
        } catch (...) {
            builder->release();
            throw;
        }
        builder->release();

        // The buffer starts zeroed, so NULL slots hold zero bytes behind their -1 indicator.
        FBuffer.assign(FMetadata->getMessageLength(st.Get()), 0);
        st.Check();
        // Runs once per "?" marker, so a name used three times is written three times, each at its
        // own offset.
        for (unsigned i = 0; i < count; ++i) {
            const TParamValue& value = q.FValues[static_cast<size_t>(q.FOccurrences[i])];
            const unsigned offset = FMetadata->getOffset(st.Get(), i);
            const unsigned nullOffset = FMetadata->getNullOffset(st.Get(), i);
            const unsigned type = FMetadata->getType(st.Get(), i) & ~1u;
            st.Check();
            const short isNull = value.index() == pkNull ? -1 : 0;
            std::memcpy(FBuffer.data() + nullOffset, &isNull, sizeof isNull);
            unsigned char* data = FBuffer.data() + offset;
            switch (value.index()) {
                case pkNull:
                    break;
                case pkInteger: {
                    const ISC_LONG v = std::get<pkInteger>(value);
                    std::memcpy(data, &v, sizeof v);
                    break;
                }
                case pkText: {
                    const std::string& text = std::get<pkText>(value);
                    // The type read back from FMetadata, not the described one, decides between
                    // blob id and inline text.
                    if (type == SQL_BLOB) {
                        const ISC_QUAD id = q.WriteBlob(text);
                        std::memcpy(data, &id, sizeof id);
                    } else {
                        // VARCHAR layout: a 2-byte length, then the bytes. The earlier length
                        // check keeps the size within unsigned short.
                        const auto length = static_cast<unsigned short>(text.size());
                        std::memcpy(data, &length, sizeof length);
                        std::memcpy(data + sizeof length, text.data(), text.size());
                    }
                    break;
                }
                case pkDateTime: {
                    ISC_TIMESTAMP ts;
                    int32_t date = 0;
                    uint32_t time = 0;
                    // ToFirebirdTimestamp splits the TDateTime into Firebird's date and time
                    // parts, which fill the ISC_TIMESTAMP.
                    ToFirebirdTimestamp(std::get<pkDateTime>(value).Value, date, time);
                    ts.timestamp_date = date;
                    ts.timestamp_time = time;
                    std::memcpy(data, &ts, sizeof ts);
                    break;
                }
                case pkDouble: {
                    const double v = std::get<pkDouble>(value);
                    std::memcpy(data, &v, sizeof v);
                    break;
                }
            }
        }
    }
}

}  // namespace fb

}  // namespace kl
