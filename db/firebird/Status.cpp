/*
 * Wraps one Firebird status object for a call sequence. The constructor takes a fresh status from
 * the master interface and wraps it so that calls report into it instead of throwing, and the
 * destructor disposes it. After each call, Check uses Text and ConnectionLost to throw a failure,
 * then resets the wrapper.
 */
#include "db/firebird/Status.h"

#include <ibase.h>

#include <algorithm>

#include "common/KestError.h"
#include "db/firebird/Internal.h"

namespace kl::fb {

using namespace Firebird;

TStatus::TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}

TStatus::~TStatus() { FStatus->dispose(); }

std::string TStatus::Text() {
    char buffer[4096];
    // The copy is capped at the buffer size, so a reported length beyond it cannot read past the
    // buffer.
    const unsigned length = Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, FStatus);
    std::string text(buffer, std::min<size_t>(length, sizeof buffer));
    // Trailing line breaks and spaces are trimmed. A message that is left empty falls back to a
    // fixed text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? std::string("Firebird reported an error without a message") : text;
}

bool TStatus::ConnectionLost() const {
    const intptr_t* v = FStatus->getErrors();
    while (v != nullptr && *v != isc_arg_end) {
        const intptr_t kind = *v++;
        if (kind == isc_arg_gds) {
            switch (*v) {
                case isc_network_error:
                case isc_net_read_err:
                case isc_net_write_err:
                case isc_lost_db_connection:
                case isc_shutdown:
                case isc_att_shutdown:
                    return true;
                default:
                    break;
            }
        }
        // The error vector is a run of kinds, each followed by its value and ended by isc_arg_end.
        // A cstring argument holds a length and a pointer, so it takes two slots after its kind.
        v += kind == isc_arg_cstring ? 2 : 1;
    }
    return false;
}

void TStatus::Check() {
    if (Failed()) {
        std::string text = Text();
        const bool lost = ConnectionLost();
        // Text and the lost flag are captured before init clears the status, so the wrapper is
        // ready for the next call once the exception leaves.
        FWrapper.init();
        if (lost) throw EFbConnectionLost(text);
        throw EKestError(text);
    }
}

}  // namespace kl::fb
